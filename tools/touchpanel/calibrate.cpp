// touchpanel calibrate: a kept guided run (touchtargets --output) made into
// the calibration of one stack, with the error it leaves at every target.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "calibration.h"
#include "guided.h"
#include "options.h"
#include "output_file.h"
#include "recording.h"
#include "target_result.h"

namespace touchpanel
{

// Works in stages that each end the command on failure: options, reading the run, its result, the
// calibration, then the output. The output is opened last, so that a refused run or calibration
// leaves an existing file alone.
static int run_calibrate(const option_values &values)
{
    calibration_format format;
    if (!flag(values, opt_format))
        usage_error("give the form to write with --format (" + calibration_format_list() + ")");
    // The format has no value until this call fills it in, so the code below relies on usage_error
    // not returning.
    if (!find_calibration_format(text_of(values, opt_format), format))
        usage_error("no calibration format '" + text_of(values, opt_format) + "': give " +
                    calibration_format_list());
    device_range range;
    std::string error;
    if (!read_device_range(text_of(values, opt_device_range), range, error))
        usage_error("bad --device-range '" + text_of(values, opt_device_range) + "': " + error);

    // The command table below asks for exactly one argument, so the first one is there.
    const std::string &path = values.arguments[0];
    recording_reader reader;
    if (!open_recording(path, plain_period_us(values), reader, error)) {
        report(error);
        return 1;
    }
    // The input is identified through its open descriptor, so this must come before
    // close_recording. open_output gets the identity later, to tell whether the output is the
    // input itself.
    std::vector<file_identity> inputs(1);
    identify_fd(reader.fd, reader.name, inputs[0]);
    // A copy, because messages still need the name after the reader is closed.
    const std::string name = reader.name;
    if (!reader.guided) {
        close_recording(reader);
        report(name + " is no guided run: a calibration is made from the targets' measured " +
               "presses, which touchtargets --output keeps");
        return 1;
    }
    guided_run run;
    // The run must be attached before the first record is read, since the loop below throws the
    // records away and only what the run has gathered is used.
    follow_guided_run(reader, run);
    timed_record record;
    int got;
    // A positive result is a record, zero the end of the recording and a negative one a failure
    // with its reason in error.
    while ((got = read_record(reader, record, error)) > 0)
        ;
    close_recording(reader);
    if (got < 0) {
        report(error);
        return 1;
    }
    test_result result;
    std::string why;
    // -1 stands for an option that was not given; the run's own limit applies then.
    const double limit = flag(values, opt_max_error_px) ? number_of(values, opt_max_error_px) : -1;
    if (!guided_run_result(run, limit, result, why)) {
        report(name + ": " + why);
        return 1;
    }
    calibration made = make_calibration(format, result.targets, range, result.max_error_px);

    // The check goes where the calibration does not.
    const std::string target = flag(values, opt_output) ? text_of(values, opt_output) : "-";
    // Without --output the target is "-": the calibration goes to standard output and the check to
    // standard error, so a redirected calibration holds nothing else. With --output FILE the check
    // goes to standard output.
    FILE *check_stream = target == "-" ? stderr : stdout;
    const std::string check = calibration_check_text(made);
    // The check is shown even for a refused calibration, if there is one, so the user sees which
    // targets are off. The status from make_calibration becomes the exit status.
    if (made.status != calibration_made) {
        if (!made.checks.empty())
            fprintf(stderr, "%s: %s: the calibration for %s, applied back:\n%s",
                    message_prefix().c_str(), name.c_str(), calibration_format_names[format],
                    check.c_str());
        report(name + ": no calibration for " + calibration_format_names[format] + ": " + made.why);
        return made.status;
    }
    output_file output;
    if (!open_output(target, inputs, flag(values, opt_force), output_text, output, error)) {
        report(error);
        return 1;
    }
    bool written = fwrite(made.text.data(), 1, made.text.size(), output.stream) == made.text.size();
    if (!written)
        error = "cannot write the calibration to " + output_name(output) + ": " + strerror(errno);
    // Called after a failed write too, with written telling the two cases apart.
    if (!end_output(output, written, error)) {
        report(error);
        return 1;
    }
    // Only standard error gets the message prefix. The temporary strings behind the c_str() calls
    // live until the whole call is done.
    fprintf(check_stream, "%s%s: the calibration for %s is %s\n%s",
            check_stream == stderr ? (message_prefix() + ": ").c_str() : "", name.c_str(),
            calibration_format_names[format], where_saved(output).c_str(), check.c_str());
    return 0;
}

const command calibrate_command = {
    "calibrate",
    "RUN",
    1,
    1,
    "give one guided run (touchtargets --output FILE, or - for standard input)",
    "a guided run made into a stack's calibration",
    "Makes the calibration that the guided run RUN measured (each target's screen\n"
    "position and its median raw reading) in the form that --format names: tslib\n"
    "(a pointercal file), libinput (a udev rule with LIBINPUT_CALIBRATION_MATRIX),\n"
    "xorg (an xorg.conf.d file: the libinput driver's CalibrationMatrix and the\n"
    "evdev driver's Calibration, SwapAxes, InvertX and InvertY), devicetree (the\n"
    "touchscreen properties) or touchtest (what a correction in the driver must do\n"
    "for this utility, which cannot be set). It writes it to standard output, or\n"
    "to --output FILE, and then shows each measured press applied back by the\n"
    "consumer's own arithmetic with the error left, on standard error when the\n"
    "calibration went to standard output. It refuses, writing nothing, a run with\n"
    "fewer than 4 targets reached or whose reached targets span less than half\n"
    "the screen either way, or whose readings change by less than a raw unit a\n"
    "pixel (exit 1), and a calibration that would leave a target further off than\n"
    "the limit (exit 3). The libinput and xorg forms are made for the range that\n"
    "the touchscreen's event device announces: --device-range.",
    {
        {opt_format, "tslib, libinput, xorg, devicetree or touchtest"},
        {opt_output, "write the calibration to FILE (- for standard output)"},
        {opt_force, "replace FILE if it exists"},
        {opt_device_range, "the range of ABS_X and ABS_Y that the event device announces"},
        {opt_max_error_px, "the largest error a target may be left with (default: the run's "
                           "own limit, touchtargets --max-error-px)"},
    },
    run_calibrate,
};

} // namespace touchpanel
