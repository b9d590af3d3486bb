// touchpanel plot: a recording as a PNG picture.

#include <string>
#include <vector>

#include "io.h"
#include "options.h"
#include "plot.h"
#include "recording.h"
#include "rgb_image.h"

// Loads the whole recording, opens the output, draws, then writes, in that order. A failure at any
// of these steps is reported and ends the run with 1; a warning from the drawing does not.
static int run_plot(const option_values &values)
{
    plot_settings settings;
    settings.font_path = text_of(values, opt_font);
    settings.scale = (int)number_of(values, opt_scale);
    settings.outlier_px = number_of(values, opt_outlier_px);
    // Microseconds between the records of a plain copy, which carries no times of its own. The
    // division drops the fraction: 300 records a second give 3333.
    const int64_t period = 1000000 / (int64_t)number_of(values, opt_rate);
    const std::string &path = values.arguments[0], &target = values.arguments[1];

    // Loading comes before the output is opened, so a recording that cannot be read ends the run
    // with the target untouched.
    recording played;
    std::string error, warning;
    if (!load_recording(path, period, played, error)) {
        report(error);
        return 1;
    }
    std::vector<file_identity> inputs;
    file_identity input;
    // Standard input has no path to look up, so it is identified by its descriptor. An input that
    // cannot be identified is left out of the list, and the run goes on.
    if (path == "-" ? identify_fd(0, "standard input", input) : identify_path(path, input))
        inputs.push_back(input);
    output_file output;
    if (!open_output(target, inputs, flag(values, opt_force), output_binary, output, error)) {
        report(error);
        return 1;
    }
    rgb_image picture = plot_recording(played, path, settings, warning);
    // Labels that could not be drawn cost only the labels: the picture is still written and the
    // run can still return 0.
    if (!warning.empty())
        report(warning);
    // An output that took only part of the picture is abandoned; finish_output is reached only
    // after the whole PNG went out.
    if (!write_png_to(output.stream, picture, error)) {
        abandon_output(output);
        report("cannot write the picture " + target + ": " + error);
        return 1;
    }
    if (!finish_output(output, error)) {
        report(error);
        return 1;
    }
    return 0;
}

// The two 2s are the least and the most arguments accepted. run_plot indexes arguments[0] and
// arguments[1] without a check of its own, so it relies on them.
const command plot_command = {
    "plot",
    "RECORDING PICTURE.png",
    2,
    2,
    "give the recording and the picture to write",
    "draw a recording as a PNG picture",
    "Draws RECORDING (timed, a plain copy of the node, or text; - reads standard\n"
    "input) as the utility maps it, a picture to go with a repair report: the\n"
    "screen with a margin around it, axes in screen pixels (top, left) and raw\n"
    "units (bottom, right), the pen's path with pen-ups as gaps and pressure as\n"
    "the weight of the line, each record as a dot, the raw span the utility\n"
    "assumes (dashed) and the raw extent of the pressed records as boxes, the holds\n"
    "numbered and their outliers ringed, the calibration point (where the first\n"
    "pen-up record lands) as a red cross, and beside it the main figures of\n"
    "touchpanel stats. Readings off the picture are cut off at its edge and counted\n"
    "in the caption. PICTURE.png may be - for standard output.",
    {
        {opt_scale, "picture pixels per screen pixel"},
        {opt_font, "font for the labels (default: the font the build gives the "
                   "utility, Liberation Sans)"},
        {opt_rate, "records a second of a plain copy", 1},
        {opt_outlier_px, "as for touchpanel stats"},
        {opt_force, "replace PICTURE.png if it exists"},
    },
    run_plot,
};
