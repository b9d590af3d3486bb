// touchpanel record: keeps what a touch device node delivers, with the time
// each record arrived, as a recording file.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "devices.h"
#include "evdev_source.h"
#include "io.h"
#include "live_reading.h"
#include "options.h"
#include "output_file.h"
#include "process.h"
#include "recording.h"

namespace touchpanel
{

// What has come so far, for the live line and the summary. The records'
// times count from the first one's.
struct record_progress {
    size_t records = 0;
    int64_t last_us = 0;
    timed_record last;
    mapped_record last_shown;
};

static double rate_of(const record_progress &progress)
{
    double seconds = (double)progress.last_us / 1e6;
    return progress.records > 1 && seconds > 0 ? (double)(progress.records - 1) / seconds : 0;
}

// One line on the terminal, written over again as records come: where the
// utility shows the last record first (what the technician looks for), then
// its raw fields and the count and rate, each in a fixed width so that the
// line keeps still and fits the console; cut to a narrower terminal.
static void show_live_line(const record_progress &progress, const std::string &device)
{
    std::string line;
    if (progress.records == 0) {
        line = message_prefix() + ": waiting for records from " + device + " ...";
    } else {
        const touch_sample last = record_sample(progress.last);
        std::string shown =
            progress.last_shown.pressure != 0 ? where_shown(progress.last_shown) : "not pressed";
        char text[160];
        snprintf(text, sizeof text, "%-15s raw %5u,%5u pressure %5u pad %5u %s records %s/s",
                 shown.c_str(), last.x, last.y, last.pressure, last.pad,
                 fitted((double)progress.records, 6).c_str(),
                 fitted(rate_of(progress), 5, 1).c_str());
        line = text;
    }
    // One column short of the width: a line that fills it makes some
    // terminals wrap before the next \r.
    size_t width = console_columns - 1;
    struct winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && size.ws_col <= width)
        width = size.ws_col - 1u;
    if (line.size() > width)
        line.resize(width);
    fprintf(stderr, "\r\033[K%s", line.c_str());
    fflush(stderr);
}

static void clear_live_line()
{
    fprintf(stderr, "\r\033[K");
}

static int run_record(const option_values &values)
{
    const bool plain = flag(values, opt_plain);
    const double seconds = number_of(values, opt_seconds);
    const size_t limit = (size_t)number_of(values, opt_records);
    // Without a device named, the driver's node, or the only touchscreen.
    const std::string device =
        values.arguments.size() == 2 ? values.arguments[0] : chosen_device("record");
    const std::string &path = values.arguments.back();
    const bool live = !flag(values, opt_quiet) && isatty(STDERR_FILENO);

    std::string error, device_name;
    int fd = open_device_input(device, device_name, error);
    if (fd < 0) {
        report(error);
        return 1;
    }
    std::vector<file_identity> inputs(1);
    identify_fd(fd, device_name, inputs[0]);
    struct stat device_kind;
    const bool known_kind = fstat(fd, &device_kind) == 0;
    output_file output;
    if (!open_output(path, inputs, flag(values, opt_force), output_binary, output, error)) {
        report(error);
        return 1;
    }
    const std::string target_name = output_name(output);
    const recording_format format = plain ? recording_plain : recording_timed;
    // What has gone out whole: what a failure part of the way keeps.
    uint64_t whole_bytes = 0;

    // A signal ends the recording, which is then kept.
    stop_on_signals();

    start_mapping_afresh();
    const int64_t started = now_us();
    const int64_t deadline = seconds > 0 ? started + (int64_t)(seconds * 1e6) : -1;
    record_progress progress;
    live_input input;
    if (!open_live_input(fd, device_name, flag(values, opt_grab), input, error)) {
        abandon_output(output);
        if (fd != STDIN_FILENO)
            close(fd);
        report(error);
        return 1;
    }
    const recording_reader &reader = input.reader;
    if (input.evdev && live)
        report("recording " + device_name + ", " + describe_facts(input.source.facts) +
               (input.source.grabbed ? "; taken for this run (--grab)" : ""));
    int64_t next_show = started;
    bool ended = false, failed = false;
    while (!stop_requested && !ended && (limit == 0 || progress.records < limit)) {
        int64_t now = now_us();
        if (live && now >= next_show) {
            show_live_line(progress, device_name);
            next_show = now + 200000;
        }
        int wait_ms = live ? 200 : -1;
        if (!wait_within(deadline, wait_ms))
            break;
        timed_record record;
        int got = read_live_input(input, wait_ms, record, error);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) // the last writer has gone
            ended = true;
        if (got != 1)
            continue;
        if (progress.records == 0 && !input.evdev && reader.format != recording_plain)
            report(device_name + " is " +
                   (reader.guided ? "a guided recording (touchtargets --output)"
                    : reader.format == recording_timed ? "a timed recording"
                                                       : "a text recording") +
                   ", not a device: its records are copied with the times they were recorded at" +
                   (reader.guided ? " (its marks are not: cp keeps the run whole)" : ""));
        std::string entry = encode_timed_record(record, format);
        // The header goes out with the first record: a recorder that got
        // none leaves nothing that reads as a recording.
        if (progress.records == 0)
            entry = live_recording_header(input, format) + entry;
        if (fwrite(entry.data(), 1, entry.size(), output.stream) != entry.size() ||
            fflush(output.stream) != 0) {
            error = "cannot write " + target_name + ": " + strerror(errno);
            failed = true;
            break;
        }
        whole_bytes += entry.size();
        progress.records++;
        progress.last_us = record.time_us;
        progress.last = record;
        progress.last_shown = map_like_the_utility(record);
    }
    // The grab ends here, whatever ended the recording (and with the
    // descriptor, should the process die).
    const std::string notes = input.evdev ? evdev_source_notes(input.source) : "";
    close_live_input(input);
    if (fd != STDIN_FILENO)
        close(fd);
    if (live)
        clear_live_line();
    if (!notes.empty())
        report(notes);

    if (failed && progress.records == 0) {
        abandon_output(output);
        report(error + "; no record had come, so nothing was saved in " + target_name);
        return 1;
    }
    if (failed) {
        // The records before the fault may be the only ones there are.
        std::string kept_error;
        bool kept = finish_output_cut(output, whole_bytes, kept_error);
        report(error + "\n  The recording was cut at record " +
               std::to_string(progress.records + 1) + ": " +
               (kept ? "the " + std::to_string(progress.records) + " records before it are " +
                           where_saved(output)
                     : kept_error));
        return 1;
    }
    if (cut_record_bytes(reader) != 0)
        report(device_name + " ended inside a record; its " +
               std::to_string(cut_record_bytes(reader)) + " bytes are left out");
    if (progress.records == 0) {
        abandon_output(output);
        // What to look at depends on what stayed silent: nothing writes into
        // a FIFO, but a driver's node that gives not even pen-ups points at
        // the driver and the controller rather than at the panel.
        std::string hint;
        if (input.evdev)
            hint =
                "\n  (nothing touched the panel? touchpanel watch " + device + " shows what comes)";
        else if (known_kind && S_ISFIFO(device_kind.st_mode))
            hint = "\n  (is a writer running on it? e.g. touchpanel write " + device + " SCRIPT)";
        else if (known_kind && S_ISCHR(device_kind.st_mode))
            hint = "\n  (the driver delivers nothing, not even pen-ups: look at the driver and "
                   "the controller, not the panel; touchpanel watch " +
                   device + " shows what comes)";
        report("no record came from " + device_name + ", so " + target_name + " was not written" +
               hint);
        return 1;
    }
    if (!finish_output(output, error)) {
        report(error);
        return 1;
    }
    if (!flag(values, opt_quiet)) {
        char summary[256];
        snprintf(summary, sizeof summary, "%zu records in %.2f s (%.1f a second) %s",
                 progress.records, (double)progress.last_us / 1e6, rate_of(progress),
                 where_saved(output).c_str());
        report(summary);
    }
    return 0;
}

const command record_command = {
    "record",
    "[DEVICE] RECORDING",
    1,
    2,
    "give the recording file to write, after the device to read (none: the driver's node, else "
    "the only touchscreen)",
    "keep what a device delivers, with timing",
    "Reads 16-byte records from DEVICE (the panel's node, the stand-in's FIFO, or -\n"
    "for standard input, e.g. from ssh HOST cat /dev/touchscreen/wm97xx), or the\n"
    "events of an evdev touchscreen (/dev/input/eventN: each frame one record, at\n"
    "its own time, as import makes them), until it\n"
    "ends (EOF: the last writer has gone), a signal arrives (SIGINT, SIGTERM,\n"
    "SIGHUP, SIGQUIT or SIGPIPE), or a limit is reached, and saves them with the\n"
    "time of each one in RECORDING (- for standard output). The file appears under\n"
    "its name only once the recording is complete; until then it grows beside it as\n"
    "RECORDING.partial-XXXXXX. On a terminal a line shows the records so far, their\n"
    "rate and the last one, raw and where the utility shows it; at the end a line\n"
    "sums the recording up. Without DEVICE: the driver's node, or else the only\n"
    "touchscreen (touchpanel devices lists them).",
    {
        {opt_plain, "no timing: the bytes as the node gave them, the same as "
                    "'cat DEVICE > RECORDING' on the device"},
        {opt_seconds, "stop after S seconds (0: no limit)"},
        {opt_records, "stop after N records (0: no limit)"},
        {opt_force, "replace RECORDING if it exists"},
        {opt_quiet, "no live line and no summary"},
        {opt_grab, "an evdev DEVICE: take it for the run, so that\n"
                   "nothing else (a desktop) acts on the touches"},
    },
    run_record,
};

} // namespace touchpanel
