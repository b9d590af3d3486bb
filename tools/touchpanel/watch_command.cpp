// touchpanel watch: a line for each record as it arrives, for a person at a
// terminal on the device (over ssh or a serial console) or at the desk.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "io.h"
#include "options.h"
#include "recording.h"
#include "watch_line.h"

static const char default_device[] = "/dev/touchscreen/wm97xx";

struct watch_limits {
    unsigned long records = 0; // 0: no limit
    double seconds = 0;        // 0: no limit
};

static bool print_text(const std::string &text, bool flush)
{
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || (flush && fflush(stdout)))
        return false;
    return true;
}

static int output_failed()
{
    report(std::string("cannot write to standard output: ") + strerror(errno));
    return 1;
}

// A recording file: its records at their own times, as fast as they print.
static int watch_file(const std::string &path, int64_t plain_period_us, watch_state &state,
                      const watch_limits &limits)
{
    recording_reader reader;
    std::string error;
    if (!open_recording(path, plain_period_us, reader, error)) {
        report(error);
        return 1;
    }
    state.timing_made_up = timing_made_up(reader);
    size_t shown = 0;
    timed_record record;
    int got = 0;
    while (!stop_requested && (limits.records == 0 || shown < limits.records) &&
           (got = read_record(reader, record, error)) > 0) {
        if (limits.seconds > 0 && (double)record.time_us / 1e6 > limits.seconds)
            break;
        if (!print_text(watch_record(state, record), false)) {
            close_recording(reader);
            return output_failed();
        }
        ++shown;
    }
    close_recording(reader);
    if (got < 0) {
        report(error);
        return 1;
    }
    if (fflush(stdout) != 0)
        return output_failed();
    return 0;
}

// A stream (the device node, a FIFO, standard input): records as they
// arrive. The recording library tells what comes apart from its first bytes,
// as it does for a file: a timed recording or text coming through a pipe
// keeps its own times.
static int watch_stream(int fd, const std::string &name, watch_state &state,
                        const watch_limits &limits)
{
    const int64_t started = now_us();
    const int64_t deadline = limits.seconds > 0 ? started + (int64_t)(limits.seconds * 1e6) : -1;
    recording_reader reader;
    open_live_recording(fd, name, reader);
    unsigned long shown = 0;
    std::string error;
    for (;;) {
        if (stop_requested || (limits.records && shown >= limits.records))
            break;
        int wait_ms = -1;
        if (deadline >= 0) {
            int64_t left = deadline - now_us();
            if (left <= 0)
                break;
            wait_ms = (int)((left + 999) / 1000);
        }
        timed_record record;
        int got = read_live_record(reader, wait_ms, record, error);
        if (got < 0) {
            report(error);
            return 1;
        }
        if (got == 0) // the last writer has gone
            break;
        if (got != 1)
            continue;
        ++shown;
        if (!print_text(watch_record(state, record), true))
            return output_failed();
    }
    size_t left_over = cut_record_bytes(reader);
    if (left_over != 0 && reader.at_end)
        report(name + " ended inside a record; its " + std::to_string(left_over) +
               " bytes are left out");
    return 0;
}

static int run_watch(const option_values &values)
{
    watch_limits limits;
    limits.records = (unsigned long)number_of(values, opt_records);
    limits.seconds = number_of(values, opt_seconds);
    const int64_t period = 1000000 / (int64_t)number_of(values, opt_rate);
    const std::string input = values.arguments.empty() ? default_device : values.arguments[0];

    // A signal ends the watch, as the end of the input does.
    stop_on_signals();

    watch_state state;
    start_watching(state, flag(values, opt_hold), number_of(values, opt_outlier_px));
    // A regular file (also as standard input, from '< FILE') is a recording
    // with its own times; anything else is a stream, timed as it comes.
    struct stat about;
    bool regular = input == "-" ? fstat(STDIN_FILENO, &about) == 0 && S_ISREG(about.st_mode)
                                : stat(input.c_str(), &about) == 0 && S_ISREG(about.st_mode);
    if (regular)
        return watch_file(input, period, state, limits);
    std::string name, error;
    int fd = open_device_input(input, name, error);
    if (fd < 0) {
        report(error + (values.arguments.empty()
                            ? " (is the panel's driver loaded? or name a device or a recording)"
                            : ""));
        return 1;
    }
    int status = watch_stream(fd, name, state, limits);
    if (fd != STDIN_FILENO)
        close(fd);
    return status;
}

const command watch_command = {
    "watch",
    "[DEVICE|RECORDING|-]",
    0,
    1,
    "give at most one device or recording to watch",
    "each record live, and where the utility shows it",
    "Prints a line for each record of the panel as it arrives: the time in seconds\n"
    "since the first record, the raw pressure, x, y and pad, and where the utility\n"
    "shows it (its own mapping and calibration). Reads DEVICE (default\n"
    "/dev/touchscreen/wm97xx, or the stand-in's FIFO), standard input for - (the\n"
    "node's records, e.g. from ssh DEVICE cat NODE, or a timed recording), or a\n"
    "recording file at its own times. Ends at the end of the input, on SIGINT\n"
    "(Ctrl-C) or SIGTERM, or at a limit.",
    {
        {opt_hold, "add the running figures of the hold under way\n"
                   "(records, rate, spread, outliers) and a line at its end"},
        {opt_records, "stop after N records (0: no limit)"},
        {opt_seconds, "stop after S seconds (0: no limit); for a file,\n"
                      "of the recording's own time"},
        {opt_outlier_px, "for --hold: a position further than PX from its\n"
                         "hold's median is an outlier"},
        {opt_rate,
         "records a second of a plain copy, which has no\n"
         "timing",
         1},
    },
    run_watch,
};
