// touchpanel plot: a recording as a PNG picture.
#include <stdio.h>

#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "plot.h"
#include "recording.h"
#include "rgb_image.h"

const char plot_usage[] =
    "usage: touchpanel plot [--scale N] [--font FILE.ttf] [--rate HZ] RECORDING PICTURE.png\n"
    "\n"
    "Draws RECORDING (timed, a plain copy of the node, or text) as the utility maps\n"
    "it: the screen with a margin around it, the pen's path with pen-ups as\n"
    "gaps and pressure as the weight of the line, each record as a dot, and the\n"
    "calibration point (where the first pen-up record lands) as a red cross.\n"
    "\n"
    "  --scale N      picture pixels per screen pixel (default 2)\n"
    "  --font FILE    font for the labels (default " TOUCHPANEL_FONT ")\n"
    "  --rate HZ      records a second of a plain copy (default 100)\n";

int run_plot(int argc, char **argv)
{
    plot_settings settings;
    settings.font_path = TOUCHPANEL_FONT;
    unsigned long rate = 100;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            fputs(plot_usage, stdout);
            return 0;
        } else if (arg == "--scale" && has_value) {
            settings.scale = (int)parse_whole(argv[++i], 8, "scale", plot_usage);
            if (settings.scale == 0)
                fail_usage("the scale must be at least 1", plot_usage);
        } else if (arg == "--font" && has_value) {
            settings.font_path = argv[++i];
        } else if (arg == "--rate" && has_value) {
            rate = parse_whole(argv[++i], 1000000, "rate", plot_usage);
            if (rate == 0)
                fail_usage("the rate must be at least 1", plot_usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg, plot_usage);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        fail_usage("give the recording and the picture to write", plot_usage);

    recording played;
    std::string error, warning;
    if (!load_recording(positional[0], 1000000 / (int64_t)rate, played, error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        return 1;
    }
    rgb_image picture = plot_recording(played, positional[0], settings, warning);
    if (!warning.empty())
        fprintf(stderr, "touchpanel: %s\n", warning.c_str());
    if (!write_png(positional[1], picture, error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
