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

#include "devices.h"
#include "evdev_source.h"
#include "io.h"
#include "live_reading.h"
#include "number_text.h"
#include "options.h"
#include "process.h"
#include "recording.h"

namespace touchpanel
{

// Nothing from a device for this long is worth a word.
static const int silence_ms = 5000;

static double distance(const hold_reading &a, const hold_reading &b)
{
    double dx = a.x - b.x, dy = a.y - b.y;
    return sqrt(dx * dx + dy * dy);
}

// Whether the record before the latest one leapt away and came back, by
// the stats' rule, with the step before it as its neighbours' pace: the
// step after it is not known yet.
static bool previous_jumped(const watch_state &state, double &leap)
{
    const std::vector<hold_reading> &r = state.hold;
    size_t n = r.size();
    if (n < 3)
        return false;
    double before = n >= 4 ? distance(r[n - 3], r[n - 4]) : 0;
    leap = distance(r[n - 2], r[n - 3]);
    return leapt_and_came_back(leap, distance(r[n - 1], r[n - 2]), distance(r[n - 1], r[n - 3]),
                               before, state.outlier_px);
}

static std::string rate_of(size_t records, double seconds)
{
    char rate[48] = "no rate yet";
    if (seconds > 0)
        snprintf(rate, sizeof rate, "%.1f a second", (double)(records - 1) / seconds);
    return rate;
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
    // A plain copy has no time to tell, and its assumed rate must not be
    // echoed as if it had been measured.
    char timing[96] = ", no timing";
    if (!state.timing_made_up)
        snprintf(timing, sizeof timing, " in %.3f s, %s", seconds,
                 rate_of(hold.records, seconds).c_str());
    char text[240];
    snprintf(text, sizeof text, "hold %zu ended: %zu record%s%s, %s, %zu jump%s%s", state.holds,
             hold.records, hold.records == 1 ? "" : "s", timing, how, hold.jumps,
             hold.jumps == 1 ? "" : "s", hold.release_ghost ? ", a ghost at the release" : "");
    return text;
}

void start_watching(watch_state &state, bool hold_figures, double outlier_px, watch_shown shown)
{
    state = watch_state();
    state.hold_figures = hold_figures;
    state.outlier_px = outlier_px;
    state.shown = shown;
    start_mapping_afresh();
}

// The columns of a line, right-aligned in fixed widths (numbers too large
// for theirs change unit, see fitted()), so that a record's line fits the
// console with room for where the utility shows it: "X:-5592,Y:-4193" at
// the most. With the hold figures, the running rate and wander follow.
static const int index_width = 7, time_width = 8, field_width = 5, hold_width = 5;
static const size_t shown_column = index_width + time_width + 4 * field_width + hold_width + 7;
static const int shown_width = 15, rate_width = 6, wander_width = 6;

// `text` from column `column` of a line that starts with `left`, wrapped
// under that column so that no line passes console_columns: where it can, at
// the end of a clause ("not pressed;" above "calibrates: offsets -4,-3").
static std::string from_column(const std::string &left, size_t column, const std::string &text)
{
    std::string start = left;
    start.resize(column, ' ');
    if (column + text.size() <= console_columns) // the common case: it fits
        return start + text + "\n";
    std::string result;
    const size_t room = console_columns - column;
    std::vector<std::string> lines;
    size_t clause = text.find("; ");
    if (text.size() > room && clause != std::string::npos && clause + 1 <= room) {
        lines = wrapped(text.substr(clause + 2), room);
        lines.insert(lines.begin(), text.substr(0, clause + 1));
    } else {
        lines = wrapped(text, room);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        result += (i == 0 ? start : std::string(column, ' ')) + lines[i] + "\n";
    return result;
}

std::string watch_heading(const watch_state &state)
{
    char line[160];
    int length =
        snprintf(line, sizeof line, "%*s %*s %*s %*s %*s %*s %*s %-*s", index_width, "record",
                 time_width, "time_s", field_width, "press", field_width, "x", field_width, "y",
                 field_width, "pad", hold_width, "hold", shown_width, "shown at");
    if (state.hold_figures && length > 0)
        snprintf(line + length, sizeof line - (size_t)length, " %*s %*s", rate_width, "rate/s",
                 wander_width, "wander");
    std::string text = line;
    text.erase(text.find_last_not_of(' ') + 1);
    return text + "\n";
}

// The index and time columns of a record's line.
static char *put_numbered(char *at, size_t index, int64_t time_us)
{
    at = put_fitted(at, (double)index, index_width);
    *at++ = ' ';
    return put_fitted(at, (double)time_us / 1e6, time_width, 3);
}

static std::string numbered(size_t index, int64_t time_us)
{
    char text[64];
    return std::string(text, (size_t)(put_numbered(text, index, time_us) - text));
}

// The pen-ups of a run after its first: the line of the one, or one line
// that counts them and their time.
static std::string folded_text(watch_state &state)
{
    std::string text;
    if (state.folded == 1) {
        text = state.folded_line;
    } else if (state.folded > 1) {
        char seconds_text[32];
        snprintf(seconds_text, sizeof seconds_text, "%.3f",
                 (double)(state.folded_last_us - state.folded_first_us) / 1e6);
        text = from_column(numbered(state.folded_first, state.folded_first_us),
                           index_width + time_width + 3,
                           "... " + std::to_string(state.folded) + " pen-ups to record " +
                               std::to_string(state.folded_last) + " in " + seconds_text + " s");
    }
    state.folded = 0;
    state.folded_line.clear();
    return text;
}

std::string watch_record(watch_state &state, const timed_record &record)
{
    const size_t index = state.index++;
    mapped_record shown = map_like_the_utility(record);
    const bool pressed = shown.pressure != 0;
    const touch_sample sample = record_sample(record);
    std::string text = pressed ? folded_text(state) : "";
    if (pressed && !state.pressed) {
        ++state.holds;
        state.mean_x = state.mean_y = state.squares = 0;
        state.jumps = 0;
    }
    char columns_text[256];
    char *at = put_numbered(columns_text, index, record.time_us);
    for (int field : {shown.pressure, (int)sample.x, (int)sample.y, shown.pad}) {
        *at++ = ' ';
        at = put_fitted(at, field, field_width);
    }
    *at++ = ' ';
    if (pressed) {
        at = put_fitted(at, (double)state.holds, hold_width);
    } else {
        memset(at, ' ', hold_width);
        at += hold_width;
    }
    const std::string columns(columns_text, (size_t)(at - columns_text));
    std::string line;
    if (!pressed || !state.hold_figures) {
        // Where the utility shows it, in its column: at once when it fits
        // the line, else wrapped under the column.
        char *end = columns_text + shown_column;
        memset(at, ' ', (size_t)(end - at));
        end = put_where_shown(end, shown);
        if ((size_t)(end - columns_text) <= console_columns) {
            *end++ = '\n';
            line.assign(columns_text, (size_t)(end - columns_text));
        } else {
            line = from_column(columns, shown_column, where_shown(shown));
        }
    } else {
        state.hold.push_back(
            {shown.x, shown.y, sample.x, sample.y, shown.pressure, record.time_us});
        double n = (double)state.hold.size();
        double dx = shown.x - state.mean_x, dy = shown.y - state.mean_y;
        state.mean_x += dx / n;
        state.mean_y += dy / n;
        state.squares += dx * (shown.x - state.mean_x) + dy * (shown.y - state.mean_y);
        double seconds = (double)(state.hold.back().time_us - state.hold.front().time_us) / 1e6;
        std::string rate = seconds > 0 && !state.timing_made_up
                               ? fitted((n - 1) / seconds, rate_width, 1)
                               : std::string(rate_width - 1, ' ') + "-";
        char at[32];
        snprintf(at, sizeof at, "%-*s", shown_width, where_shown(shown).c_str());
        line = columns + " " + at + " " + rate + " " +
               fitted(sqrt(state.squares / n), wander_width, 1) + "\n";
        double leap = 0;
        if (previous_jumped(state, leap)) {
            ++state.jumps;
            char mark[160];
            snprintf(mark, sizeof mark,
                     "<- jump %zu of hold %zu: record %zu leapt %.1f px and came back", state.jumps,
                     state.holds, index - 1, leap);
            line += from_column("", (size_t)index_width + 1, mark);
        }
    }
    std::string summary;
    if (!pressed && state.hold_figures && !state.hold.empty()) {
        summary = from_column("", (size_t)index_width + 1, ended_summary(state));
        state.hold.clear();
    }
    const bool first_pen_up = !pressed && (state.pressed || index == 0);
    state.pressed = pressed;
    if (pressed || state.shown == watch_every)
        return text + line + summary;
    if (state.shown == watch_pressed || first_pen_up)
        return state.shown == watch_pressed ? summary : line + summary;
    // A pen-up after the first of its run: folded.
    if (state.folded++ == 0) {
        state.folded_first = index;
        state.folded_first_us = record.time_us;
        state.folded_line = line;
    }
    state.folded_last = index;
    state.folded_last_us = record.time_us;
    return summary;
}

std::string watch_end(watch_state &state)
{
    return folded_text(state);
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

// The heading waits for the first line under it: an input refused (a
// missing device, a compressed file, a program on standard input) leaves
// standard output empty, as the other commands leave it.
static std::string heading_due;

static bool put_heading()
{
    const bool written =
        fwrite(heading_due.data(), 1, heading_due.size(), stdout) == heading_due.size();
    heading_due.clear();
    return written;
}

static bool print_text(const std::string &text, bool flush)
{
    if (text.empty())
        return !flush || fflush(stdout) == 0;
    if (!heading_due.empty() && !put_heading())
        return false;
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || (flush && fflush(stdout)))
        return false;
    return true;
}

static int output_failed()
{
    report(std::string("cannot write to standard output: ") + strerror(errno));
    return 1;
}

// A watch that ran to its end with no line to show still shows its heading.
static int heading_if_due(int status)
{
    if (status == 0 && !heading_due.empty() && (!put_heading() || fflush(stdout) != 0))
        return output_failed();
    return status;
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
    if (!print_text(watch_end(state), false))
        return output_failed();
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
                        bool grab, watch_state &state, const watch_limits &limits)
{
    const int64_t started = now_us();
    bool hinted = !(character_device || fifo);
    if (character_device)
        report("watching " + name + " (Ctrl-C ends)");
    const int64_t deadline = limits.seconds > 0 ? started + (int64_t)(limits.seconds * 1e6) : -1;
    live_input input;
    std::string error;
    if (!open_live_input(fd, name, grab, input, error)) {
        report(error);
        return 1;
    }
    // An evdev panel is silent until touched: its silence says nothing.
    if (input.evdev) {
        hinted = true;
        report(describe_facts(input.source.facts) +
               (input.source.grabbed ? "; taken for this watch (--grab)" : ""));
    }
    const recording_reader &reader = input.reader;
    unsigned long shown = 0;
    int status = 0;
    for (;;) {
        if (stop_requested || (limits.records && shown >= limits.records))
            break;
        int wait_ms = -1;
        if (!wait_within(deadline, wait_ms))
            break;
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
        int got = read_live_input(input, wait_ms, record, error);
        if (got < 0) {
            report(error);
            status = 1;
            break;
        }
        if (got == 0) // the last writer has gone
            break;
        if (got != 1)
            continue;
        ++shown;
        if (!print_text(watch_record(state, record), true)) {
            status = -1;
            break;
        }
    }
    // The grab ends here, on every way out of the watch.
    const std::string notes = input.evdev ? evdev_source_notes(input.source) : "";
    close_live_input(input);
    if (status < 0)
        return output_failed();
    if (status > 0)
        return status;
    if (!print_text(watch_end(state), true))
        return output_failed();
    if (!notes.empty())
        report(notes);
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
    const int64_t period = plain_period_us(values);
    // Without a device named, the driver's node, or the only touchscreen.
    const std::string input =
        values.arguments.empty() ? chosen_device("watch") : values.arguments[0];

    // A signal ends the watch, as the end of the input does.
    stop_on_signals();

    if (flag(values, opt_changes) + flag(values, opt_pressed) + flag(values, opt_every) > 1)
        usage_error("give at most one of --changes, --pressed and --every");
    watch_shown shown = isatty(STDOUT_FILENO) ? watch_changes : watch_every;
    if (flag(values, opt_changes))
        shown = watch_changes;
    if (flag(values, opt_pressed))
        shown = watch_pressed;
    if (flag(values, opt_every))
        shown = watch_every;
    watch_state state;
    start_watching(state, flag(values, opt_hold), number_of(values, opt_outlier_px), shown);
    heading_due = watch_heading(state);
    // A regular file (also as standard input, from '< FILE') is a recording
    // with its own times; anything else is a stream, timed as it comes.
    struct stat about;
    bool regular = input == "-" ? fstat(STDIN_FILENO, &about) == 0 && S_ISREG(about.st_mode)
                                : stat(input.c_str(), &about) == 0 && S_ISREG(about.st_mode);
    if (regular)
        return heading_if_due(watch_file(input, period, state, limits));
    std::string name, error;
    int fd = open_device_input(input, name, error);
    if (fd < 0) {
        report(error + (values.arguments.empty()
                            ? " (is the panel's driver loaded? or name a device or a recording)"
                            : ""));
        return 1;
    }
    struct stat device;
    const bool known = fstat(fd, &device) == 0;
    bool character_device = known && S_ISCHR(device.st_mode);
    bool fifo = input != "-" && known && S_ISFIFO(device.st_mode);
    int status = watch_stream(fd, name, character_device && input != "-", fifo,
                              flag(values, opt_grab), state, limits);
    if (fd != STDIN_FILENO)
        close(fd);
    return heading_if_due(status);
}

const command watch_command = {
    "watch",
    "[DEVICE|RECORDING|-]",
    0,
    1,
    "give at most one device or recording to watch",
    "each record live, and where the utility shows it",
    "Prints a line for each record of the panel as it arrives: its index (from 0,\n"
    "as touchpanel stats numbers records), the time in seconds since the first\n"
    "record, the raw pressure, x, y and pad, the number of its hold (from 1, as\n"
    "stats numbers holds) when pressed, and where the utility shows it (its own\n"
    "mapping and calibration). Every line fits 80 columns. On a terminal a run of\n"
    "pen-ups after its first is folded into one line that counts them and their\n"
    "time (--changes), printed when the next press comes or the input ends;\n"
    "elsewhere every record has its line (--every). Reads DEVICE (default\n"
    "/dev/touchscreen/wm97xx, else the only touchscreen; the stand-in's FIFO; an\n"
    "evdev node, /dev/input/eventN, each frame a record as import makes them, at\n"
    "its own time), standard input for - (the\n"
    "node's records, e.g. from ssh DEVICE cat NODE, or a timed recording), or a\n"
    "recording file at its own times. On a device it says on standard error that\n"
    "it is watching, and what it means when no record comes for 5 s. Ends at the\n"
    "end of the input, on SIGINT (Ctrl-C) or SIGTERM, or at a limit.",
    {
        {opt_hold, "add the running figures of the hold under way\n"
                   "(rate, wander), mark a jump, and give the hold's\n"
                   "figures at its end"},
        {opt_changes, "fold each run of pen-ups after its first into a\n"
                      "line (the default on a terminal)"},
        {opt_pressed, "show only the pressed records (and, with --hold,\n"
                      "the figures of each hold at its end)"},
        {opt_every, "a line for every record (the default elsewhere)"},
        {opt_records, "stop after N records (0: no limit)"},
        {opt_seconds, "stop after S seconds (0: no limit); for a file,\n"
                      "of the recording's own time"},
        {opt_outlier_px, "for --hold: a leap further than PX is a jump\n"
                         "(default 10)"},
        {opt_rate,
         "records a second of a plain copy, which has no\n"
         "timing (default 100)",
         1},
        {opt_grab, "an evdev DEVICE: take it for the watch, so that\n"
                   "nothing else (a desktop) acts on the touches"},
    },
    run_watch,
};

} // namespace touchpanel
