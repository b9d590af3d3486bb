// touchpanel watch: a line for each record as it arrives, for a person at a
// terminal on the device (over ssh or a serial console) or at the desk.
#include "watch.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io.h"
#include "options.h"
#include "recording.h"

static const char default_device[] = "/dev/touchscreen/wm97xx";

// Nothing from a device for this long is worth a word.
static const int silence_ms = 5000;

void start_watching(watch_state &state, bool hold_figures, double outlier_px)
{
    state = watch_state();
    state.hold_figures = hold_figures;
    state.outlier_px = outlier_px;
    start_mapping_afresh();
}

static double distance(const hold_reading &a, const hold_reading &b)
{
    double dx = a.x - b.x, dy = a.y - b.y;
    return sqrt(dx * dx + dy * dy);
}

// Whether the record before the latest one leapt away and came back, by
// the rule of the stats (figures.cpp), with the step before it as its
// neighbours' pace: the step after it is not known yet.
static bool previous_jumped(const watch_state &state, double &leap)
{
    const std::vector<hold_reading> &r = state.hold;
    size_t n = r.size();
    if (n < 3)
        return false;
    double before = n >= 4 ? distance(r[n - 3], r[n - 4]) : 0;
    double limit = state.outlier_px + 2 * before;
    double in = distance(r[n - 2], r[n - 3]), out = distance(r[n - 1], r[n - 2]);
    double back = distance(r[n - 1], r[n - 3]);
    leap = in;
    return in > limit && out > limit && back < std::min(in, out) / 2;
}

// "104.2 a second", or "no rate yet" before the second record.
static char *put_rate(char *at, size_t records, double seconds)
{
    if (!(seconds > 0))
        return put_text(at, "no rate yet");
    return put_text(put_fixed(at, (double)(records - 1) / seconds, 1), " a second");
}

// What was written from `start` to `at`, moved right within `width`
// columns, as printf's "%5d" pads.
static char *put_width(char *start, char *at, int width)
{
    long length = at - start;
    if (length >= width)
        return at;
    memmove(start + (width - length), start, (size_t)length);
    memset(start, ' ', (size_t)(width - length));
    return start + width;
}

static char *put_plural(char *at, size_t count, const char *what)
{
    at = put_text(put_unsigned(at, count), what);
    return count == 1 ? at : put_text(at, "s");
}

// "hold 3: 25 records in 0.240 s, 104.2 a second, wander 0.8 px, 0 jumps":
// the wander is the RMS distance from the running mean, kept as each record
// comes.
static char *put_running_summary(char *at, const watch_state &state)
{
    size_t records = state.hold.size();
    double seconds = (double)(state.hold.back().time_us - state.hold.front().time_us) / 1e6;
    at = put_text(put_unsigned(put_text(at, "hold "), state.holds), ": ");
    at = put_plural(at, records, " record");
    if (state.timing_made_up) {
        // A plain copy has no time to tell, and its assumed rate must not
        // be echoed as if it had been measured.
        at = put_text(at, ", no timing, wander ");
    } else {
        at = put_text(put_fixed(put_text(at, " in "), seconds, 3), " s, ");
        at = put_text(put_rate(at, records, seconds), ", wander ");
    }
    at = put_text(put_fixed(at, sqrt(state.squares / (double)records), 1), " px, ");
    return put_plural(at, state.jumps, " jump");
}

// The hold's figures as stats gives them, once it has ended.
static std::string ended_summary(const watch_state &state)
{
    std::vector<char> marks;
    hold_stats hold = hold_figures_of(state.hold, state.outlier_px, marks);
    double seconds = hold.duration_s;
    char how[96];
    if (!hold.moved)
        snprintf(how, sizeof how, "jitter %.1f px", hold.jitter_px);
    else if (hold.has_line)
        snprintf(how, sizeof how, "moved, line %.0f px, off %.1f %%", hold.line.length_px,
                 hold.line.max_percent);
    else
        snprintf(how, sizeof how, "moved");
    char rate[64];
    *put_rate(rate, hold.records, seconds) = '\0';
    char text[240];
    char timing[96] = ", no timing";
    if (!state.timing_made_up)
        snprintf(timing, sizeof timing, " in %.3f s, %s", seconds, rate);
    snprintf(text, sizeof text, "hold %zu ended: %zu record%s%s, %s, %zu jump%s%s", state.holds,
             hold.records, hold.records == 1 ? "" : "s", timing, how, hold.jumps,
             hold.jumps == 1 ? "" : "s", hold.release_ghost ? ", a ghost at the release" : "");
    return text;
}

// By hand into one buffer, as dump's lines are: a record's line through
// snprintf and a few strings cost several times what dump's does.
std::string watch_record(watch_state &state, const timed_record &record)
{
    mapped_record shown = map_like_the_utility(record);
    const touch_sample sample = record_sample(record);
    char line[640];
    char *at = put_width(line, put_fixed(line, (double)record.time_us / 1e6, 3), 9);
    at = put_text(at, "  pressure ");
    at = put_width(at, put_unsigned(at, (uint64_t)shown.pressure), 5);
    at = put_text(at, "  x ");
    at = put_width(at, put_unsigned(at, sample.x), 5);
    at = put_text(at, "  y ");
    at = put_width(at, put_unsigned(at, sample.y), 5);
    at = put_text(at, "  pad ");
    at = put_width(at, put_unsigned(at, (uint64_t)shown.pad), 5);
    at = put_where_shown(put_text(at, "  "), shown);
    if (!state.hold_figures) {
        *at++ = '\n';
        return std::string(line, (size_t)(at - line));
    }

    if (shown.pressure != 0) {
        if (state.hold.empty()) {
            ++state.holds;
            state.mean_x = state.mean_y = state.squares = 0;
            state.jumps = 0;
        }
        state.hold.push_back(
            {shown.x, shown.y, sample.x, sample.y, shown.pressure, record.time_us});
        double n = (double)state.hold.size();
        double dx = shown.x - state.mean_x, dy = shown.y - state.mean_y;
        state.mean_x += dx / n;
        state.mean_y += dy / n;
        state.squares += dx * (shown.x - state.mean_x) + dy * (shown.y - state.mean_y);
        double leap = 0;
        bool jumped = previous_jumped(state, leap);
        if (jumped)
            ++state.jumps;
        at = put_running_summary(put_text(at, "   "), state);
        if (jumped) {
            at = put_fixed(put_text(at, "  <- jump: the record before leapt "), leap, 1);
            at = put_text(at, " px and came back");
        }
        *at++ = '\n';
        return std::string(line, (size_t)(at - line));
    }
    std::string text(line, (size_t)(at - line));
    if (!state.hold.empty()) {
        text += "\n           " + ended_summary(state);
        state.hold.clear();
    }
    return text + "\n";
}

std::string silence_hint(const std::string &name, bool character_device)
{
    if (character_device)
        return "no record in 5 s: the driver delivers nothing, not even pen-ups: look at the "
               "driver and the controller, not the panel";
    return "no record in 5 s from " + name +
           ": nothing writes into it (is the stand-in running? e.g. touchpanel write " + name + ")";
}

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
// keeps its own times. On a device or a FIFO a silence of a few seconds is
// said, with what it means.
static int watch_stream(int fd, const std::string &name, bool character_device, bool fifo,
                        watch_state &state, const watch_limits &limits)
{
    const int64_t started = now_us();
    bool hinted = !(character_device || fifo);
    if (character_device)
        report("watching " + name + " (Ctrl-C ends)");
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
        if (!hinted && shown == 0) {
            int64_t quiet_ms = (now_us() - started) / 1000;
            if (quiet_ms >= silence_ms) {
                report(silence_hint(name, character_device));
                hinted = true;
            } else if (wait_ms < 0 || wait_ms > silence_ms - quiet_ms) {
                wait_ms = (int)(silence_ms - quiet_ms);
            }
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
    struct stat device;
    bool character_device = fstat(fd, &device) == 0 && S_ISCHR(device.st_mode);
    bool fifo = input != "-" && fstat(fd, &device) == 0 && S_ISFIFO(device.st_mode);
    int status = watch_stream(fd, name, character_device && input != "-", fifo, state, limits);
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
    "recording file at its own times. On a device it says on standard error that\n"
    "it is watching, and what it means when no record comes for 5 s. Ends at the\n"
    "end of the input, on SIGINT (Ctrl-C) or SIGTERM, or at a limit.",
    {
        {opt_hold, "add the running figures of the hold under way\n"
                   "(records, rate, wander, jumps), mark a jump, and\n"
                   "give the hold's figures at its end"},
        {opt_records, "stop after N records (0: no limit)"},
        {opt_seconds, "stop after S seconds (0: no limit); for a file,\n"
                      "of the recording's own time"},
        {opt_outlier_px, "for --hold: a leap further than PX is a jump"},
        {opt_rate,
         "records a second of a plain copy, which has no\n"
         "timing",
         1},
    },
    run_watch,
};
