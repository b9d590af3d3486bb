#include "stats.h"

#include "live_reading.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "findings.h"
#include "guided.h"
#include "number_text.h"
#include "options.h"
#include "verdict.h"

namespace touchpanel
{

typedef nlohmann::ordered_json json;

static const char *format_name(recording_format format)
{
    switch (format) {
    case recording_plain:
        return "plain";
    case recording_timed:
        return "timed";
    case recording_text:
        return "text";
    }
    return "";
}

// One coverage row: a character a cell.
static std::string coverage_row(const recording_stats &stats, int row)
{
    std::string text;
    for (int column = 0; column < cell_columns; ++column)
        text += "._#"[stats.coverage[row][column]];
    return text;
}

// --- JSON ---

// At most `decimals` decimals, rounded as printf rounds (the same on every
// machine, so that the device and the desk print the same object), and a
// whole number without a point: 99.5, 10, 0.125, never -0.
static json number(double value, int decimals = 3)
{
    const double shown = rounded(value, decimals);
    if (shown == floor(shown) && fabs(shown) < 1e15)
        return (int64_t)shown;
    return shown;
}

static json number_or_null(bool known, double value, int decimals = 3)
{
    return known ? number(value, decimals) : json();
}

// The object's text. A byte that is not UTF-8 (in no figure, but a finding's
// words are text) becomes U+FFFD rather than ending the report.
static std::string dumped(const json &value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// An evdev recording's mm a px (figures.h), for the holds' lines: a
// jitter, over both axes, is turned with the mean of the two; 0 where the
// device declares no resolution.
static double hold_mm_per_px = 0;

static json hold_object(const hold_stats &hold, bool timed)
{
    json line;
    if (hold.moved && hold.has_line) {
        line["length_px"] = number(hold.line.length_px);
        line["max_px"] = number(hold.line.max_px);
        line["rms_px"] = number(hold.line.rms_px);
        line["max_percent"] = number(hold.line.max_percent);
        line["chord_max_px"] = number(hold.line.chord_max_px);
        line["chord_percent"] = number(hold.line.chord_percent);
    }
    // Its members put in order without looking each name up first: a long
    // recording has tens of thousands of holds.
    json object = json::object();
    json::object_t &members = object.get_ref<json::object_t &>();
    members.reserve(23);
    members.emplace_back("first_record", hold.first_record);
    members.emplace_back("records", hold.records);
    members.emplace_back("duration_s", number_or_null(timed, hold.duration_s, 6));
    members.emplace_back("pressure_min", hold.pressure_min);
    members.emplace_back("pressure_max", hold.pressure_max);
    members.emplace_back("pressure_median", number(hold.pressure_median));
    members.emplace_back("raw_x_mean", number(hold.raw_x_mean));
    members.emplace_back("raw_y_mean", number(hold.raw_y_mean));
    members.emplace_back("raw_x_sd", number(hold.raw_x_sd));
    members.emplace_back("raw_y_sd", number(hold.raw_y_sd));
    members.emplace_back("screen_x_median", number(hold.screen_x_median));
    members.emplace_back("screen_y_median", number(hold.screen_y_median));
    members.emplace_back("spread_px", number(hold.spread_px));
    members.emplace_back("outliers", hold.outliers);
    members.emplace_back("low_pressure_outliers", hold.low_pressure_outliers);
    members.emplace_back("jumps", hold.jumps);
    members.emplace_back("low_pressure_jumps", hold.low_pressure_jumps);
    members.emplace_back("release_ghost", hold.release_ghost);
    members.emplace_back("first_sample_off", hold.first_off);
    members.emplace_back("moved", hold.moved);
    members.emplace_back("jitter_px", number_or_null(!hold.moved, hold.jitter_px));
    if (hold_mm_per_px > 0)
        members.emplace_back("jitter_mm",
                             number_or_null(!hold.moved, hold.jitter_px * hold_mm_per_px));
    members.emplace_back("graded", hold.graded);
    members.emplace_back("line", std::move(line));
    return object;
}

static json finding_object(const finding &found)
{
    json object;
    object["code"] = found.code;
    object["severity"] = severity_name(found.level);
    object["hold"] = found.hold ? json(found.hold) : json();
    object["first_record"] = found.has_record ? json(found.first_record) : json();
    object["summary"] = found.summary;
    object["message"] = found.message;
    return object;
}

// The object is written a member a line, and the findings and the holds an
// element a line. The holds' lines are written as each hold ends, while the
// verdict that comes before them is known only at the end: so the object is
// never whole in memory, and its punctuation is put between the parts here.

// "  "NAME": ", a member's start.
static std::string member_start(const char *name)
{
    return "  " + dumped(name) + ": ";
}

// An element of a list of the object: `first` or one after another.
static std::string element_line(const json &element, bool first)
{
    return (first ? "\n    " : ",\n    ") + dumped(element);
}

// How far the presses stay from each edge, in px; null when unknown.
static json edges_object(bool known, int left, int right, int top, int bottom)
{
    json edges;
    if (known) {
        edges["left_px"] = left;
        edges["right_px"] = right;
        edges["top_px"] = top;
        edges["bottom_px"] = bottom;
    }
    return edges;
}

static std::string json_head(const recording_stats &stats, const judgement &judged,
                             const standing_verdict &standing)
{
    json head;
    head["version"] = 1;
    head["format"] = format_name(stats.format);
    head["records"] = stats.records;
    head["pressed_records"] = stats.pressed_records;
    head["duration_s"] = number_or_null(stats.has_duration, stats.duration_s, 6);
    head["rate_hz"] = number_or_null(stats.has_rate, stats.rate_hz);
    head["rate_median_hz"] = number_or_null(stats.has_rate_median, stats.rate_median_hz);
    head["backlog_records"] = stats.timed ? json(stats.backlog_records) : json();
    head["longest_gap_ms"] = number_or_null(stats.has_gaps, stats.longest_gap_ms);
    head["longest_gap_record"] = stats.has_gaps ? json(stats.longest_gap_record) : json();
    head["interval_median_ms"] = number_or_null(stats.has_rate_median, stats.interval_median_ms);
    head["long_gaps"] = stats.has_rate_median ? json(stats.long_gaps) : json();
    json calibration;
    if (stats.calibrated) {
        calibration["record"] = stats.calibration_record;
        calibration["raw_x"] = stats.calibration_raw_x;
        calibration["raw_y"] = stats.calibration_raw_y;
        calibration["offset_x"] = stats.offset_x;
        calibration["offset_y"] = stats.offset_y;
    }
    head["calibration"] = calibration;
    json extent;
    if (stats.has_extent) {
        extent["x_min"] = stats.x_min;
        extent["x_max"] = stats.x_max;
        extent["y_min"] = stats.y_min;
        extent["y_max"] = stats.y_max;
    }
    head["raw_extent"] = extent;
    head["edges"] =
        edges_object(stats.has_reach, stats.left_px, stats.right_px, stats.top_px, stats.bottom_px);
    head["shown_edges"] = edges_object(stats.has_reach, stats.shown_left_px, stats.shown_right_px,
                                       stats.shown_top_px, stats.shown_bottom_px);
    // An evdev recording: the device, its still fingers and the figures in mm.
    const recording_device &device = stats.settings.device;
    if (device.evdev) {
        json described;
        described["name"] = device.name;
        for (const auto &[key, axis] :
             {std::pair<const char *, const recording_axis *>{"x", &device.x},
              {"y", &device.y},
              {"pressure", &device.pressure}}) {
            json range;
            if (axis->present) {
                range["minimum"] = axis->minimum;
                range["maximum"] = axis->maximum;
                range["fuzz"] = axis->fuzz;
                range["resolution"] = axis->resolution;
            }
            described[key] = range;
        }
        described["drops_unchanged"] = true;
        head["device"] = described;
        head["still_pauses"] = stats.has_rate_median ? json(stats.still_pauses) : json();
        head["longest_still_ms"] = number_or_null(stats.still_pauses > 0, stats.longest_still_ms);
        double x_mm, y_mm;
        json mm;
        if (mm_per_px(device, x_mm, y_mm)) {
            mm["x_mm_per_px"] = number(x_mm, 4);
            mm["y_mm_per_px"] = number(y_mm, 4);
            if (stats.calibrated) {
                mm["offset_x_mm"] = number(stats.offset_x * x_mm);
                mm["offset_y_mm"] = number(stats.offset_y * y_mm);
            }
            if (stats.has_reach) {
                mm["left_mm"] = number(stats.left_px * x_mm);
                mm["right_mm"] = number(stats.right_px * x_mm);
                mm["top_mm"] = number(stats.top_px * y_mm);
                mm["bottom_mm"] = number(stats.bottom_px * y_mm);
            }
            mm["worst_jitter_mm"] =
                number_or_null(stats.graded_holds > 0, stats.worst_jitter_px * (x_mm + y_mm) / 2);
        }
        head["mm"] = mm;
    }
    head["graded_holds"] = stats.graded_holds;
    head["rail_records"] = stats.rail_records;
    json coverage;
    coverage["cell_px"] = cell_px;
    coverage["rows"] = json::array();
    for (int row = 0; row < cell_rows; ++row)
        coverage["rows"].push_back(coverage_row(stats, row));
    head["coverage"] = coverage;
    head["outlier_px"] = number(stats.settings.outlier_px);
    head["ruler"] = stats.settings.ruler;
    head["verdict"] = verdict_name(standing.level);
    head["judged_by"] = judged_by(standing);
    head["panel_verdict"] = verdict_name(judged.verdict);

    std::string text = "{\n";
    for (const auto &member : head.items())
        text += member_start(member.key().c_str()) + dumped(member.value()) + ",\n";
    text += member_start("findings") + "[";
    for (size_t i = 0; i < judged.findings.size(); ++i)
        text += element_line(finding_object(judged.findings[i]), i == 0);
    text += judged.findings.empty() ? "],\n" : "\n  ],\n";
    return text + member_start("holds") + "[";
}

// --- the table ---

// One key figure: its name in a column, then its value, wrapped under
// itself so that the line fits the console.
static std::string key_line(const char *name, const std::string &value)
{
    return wrapped_under(value, console_columns, format_text("  %-16s ", name),
                         std::string(19, ' '));
}

// A note, wrapped under its dash so that it fits the console.
static std::string note(const std::string &text)
{
    return wrapped_under(text, console_columns, "  - ", "    ");
}

// The holds in two tables, each a line a hold that fits the console: where
// and how long the pen was down, then how its readings lay. Numbers keep
// their columns however large (fitted() changes their unit).

static std::string holds_heading()
{
    return "  hold   first records  time_s    pressure       screen at spread outliers jumps\n";
}

// `text` (`size` characters) at `at`, right-aligned in `width` (or longer):
// the end of what it wrote.
static char *put_padded(char *at, const char *text, size_t size, size_t width)
{
    for (size_t i = size; i < width; ++i)
        *at++ = ' ';
    memcpy(at, text, size);
    return at + size;
}

// A median position as "%.6g" writes it. A median of screen pixels is a
// whole or a half pixel, which below 10^5 is its digits and ".5" at most;
// anything else (-0 too, which "%.6g" writes "-0") goes the long way.
static char *put_median(char *at, double value)
{
    const double twice = value * 2;
    if (!signbit(value) && value < 100000 && twice == floor(twice)) {
        const uint64_t halves = (uint64_t)twice;
        at = put_unsigned(at, halves / 2);
        return halves % 2 != 0 ? put_text(at, ".5") : at;
    }
    const std::string text = significant(value, 6);
    return put_padded(at, text.data(), text.size(), 0);
}

// The rows of the holds are put together by hand into one buffer, each
// field written in place: a row is written for every hold of what may be a
// recording of hours, and a string a field cost as much as the hold's
// figures.
static std::string hold_row(const hold_stats &hold, bool timed)
{
    char line[256], pressure[48];
    char *at = put_text(line, "  ");
    at = put_text(put_fitted(at, (double)hold.number, 4), " ");
    at = put_text(put_fitted(at, (double)hold.first_record, 7), " ");
    at = put_text(put_fitted(at, (double)hold.records, 7), " ");
    at = put_text(timed ? put_fitted(at, hold.duration_s, 7, 3) : put_text(at, "      -"), " ");
    char *end = put_signed(pressure, hold.pressure_min);
    end = put_signed(put_text(end, "-"), hold.pressure_max);
    at = put_text(put_padded(at, pressure, (size_t)(end - pressure), 11), " ");
    char where[64];
    end = put_median(put_text(put_median(where, hold.screen_x_median), ","), hold.screen_y_median);
    at = put_text(put_padded(at, where, (size_t)(end - where), 15), " ");
    at = put_text(put_fitted(at, hold.spread_px, 6, 1), " ");
    // Distance from the median point says nothing of a stroke.
    at = put_text(hold.moved ? put_text(at, "       -") : put_fitted(at, (double)hold.outliers, 8),
                  " ");
    at = put_text(put_fitted(at, (double)hold.jumps, 5), "\n");
    return std::string(line, at);
}

static std::string lay_heading()
{
    return "  hold    raw x   x sd    raw y   y sd  still or moved\n";
}

// `value` with `decimals` decimals at `at`, which has room for the longest
// (312 characters: the largest double has 309 digits before the point).
static char *put_decimals(char *at, double value, int decimals)
{
    if (char *end = put_fixed(at, at + 64, value, decimals))
        return end;
    const std::string text = fixed(value, decimals);
    return put_padded(at, text.data(), text.size(), 0);
}

// Written in place as hold_row is: no string a field.
static std::string lay_row(const hold_stats &hold)
{
    char line[1024]; // two figures of any size, at most
    char *at = put_text(line, "  ");
    at = put_text(put_fitted(at, (double)hold.number, 4), " ");
    at = put_text(put_fitted(at, hold.raw_x_mean, 8, 1), " ");
    at = put_text(put_fitted(at, hold.raw_x_sd, 6, 1), " ");
    at = put_text(put_fitted(at, hold.raw_y_mean, 8, 1), " ");
    at = put_text(put_fitted(at, hold.raw_y_sd, 6, 1), "  ");
    if (!hold.moved) {
        at = put_text(put_decimals(put_text(at, "jitter "), hold.jitter_px, 1), " px");
        if (hold_mm_per_px > 0)
            at = put_text(put_decimals(put_text(at, " ("), hold.jitter_px * hold_mm_per_px, 2),
                          " mm)");
    } else if (hold.has_line) {
        at = put_decimals(put_text(at, "moved, line "), hold.line.length_px, 0);
        at = put_text(put_decimals(put_text(at, " px, off "), hold.line.max_percent, 1), " %");
    } else {
        at = put_text(at, "moved");
    }
    if (hold.release_ghost)
        at = put_text(at, ", ghost");
    return std::string(line, at) + "\n";
}

static std::string table_head(const recording_stats &stats, const judgement &judged,
                              const standing_verdict &standing, bool guided,
                              const std::string &name)
{
    const char *format = guided                            ? "a guided run (touchtargets --output)"
                         : stats.format == recording_plain ? "a plain copy of the node"
                         : stats.format == recording_timed ? "a timed recording"
                                                           : "a recording as text";
    std::string text = wrapped_under(escaped_name(name) + ": " + format, console_columns, "", "");
    if (stats.settings.device.evdev)
        text += key_line("device", escaped_name(stats.settings.device.name) +
                                       ", evdev: sends only what changed");
    text += key_line("verdict", standing.line);
    if (standing.guided)
        text += key_line("panel verdict", verdict_line(judged));
    if (!standing.guided_none.empty())
        text += key_line("guided test", standing.guided_none);
    if (stats.records == 0)
        return text + "  no records: nothing to tell\n";
    text += key_line("records", format_text("%zu, %zu pressed, in %zu hold%s", stats.records,
                                            stats.pressed_records, stats.hold_count,
                                            stats.hold_count == 1 ? "" : "s"));
    if (!stats.timed) {
        text += key_line("timing", "none: a plain copy of the node");
    } else {
        if (stats.has_duration)
            text += key_line("duration", format_text("%.3f s", stats.duration_s));
        if (stats.has_rate_median)
            text +=
                key_line("rate", format_text("%.1f records a second, the median interval %.1f ms",
                                             stats.rate_median_hz, stats.interval_median_ms));
        if (stats.has_rate)
            text += key_line("effective rate",
                             format_text(stats.rate_hz >= 0.05 ? "%.1f records a second over the "
                                                                 "recording"
                                                               : "%.2g records a second over the "
                                                                 "recording",
                                         stats.rate_hz));
        if (stats.backlog_records > 0)
            text += key_line("backlog", format_text("%zu records at the start came at once",
                                                    stats.backlog_records));
        if (stats.has_gaps)
            text += key_line("longest gap",
                             format_text("%.1f ms, before record %zu; %zu over %g times the median",
                                         stats.longest_gap_ms, stats.longest_gap_record,
                                         stats.long_gaps, long_gap_factor));
        if (stats.still_pauses > 0)
            text += key_line("still finger",
                             format_text("%zu pause%s within a press, the longest %.1f ms before "
                                         "record %zu: no gaps (evdev sends only what changed)",
                                         stats.still_pauses, stats.still_pauses == 1 ? "" : "s",
                                         stats.longest_still_ms, stats.longest_still_record));
    }
    const recording_device &device = stats.settings.device;
    double x_mm = 0, y_mm = 0;
    const bool in_mm = mm_per_px(device, x_mm, y_mm);
    if (stats.calibrated)
        text += key_line("calibration",
                         format_text("record %zu, a pen-up at raw %d,%d: offsets %d,%d",
                                     stats.calibration_record, stats.calibration_raw_x,
                                     stats.calibration_raw_y, stats.offset_x, stats.offset_y) +
                             (in_mm ? format_text(" (%.1f,%.1f mm)", stats.offset_x * x_mm,
                                                  stats.offset_y * y_mm)
                                    : ""));
    else
        text += key_line("calibration", "none: no record has pressure 0");
    if (stats.has_extent) {
        const double span = panel_raw_high - panel_raw_low;
        text += key_line("raw x, pressed",
                         format_text("%d to %d, %.0f %% of the assumed span %d to %d", stats.x_min,
                                     stats.x_max, 100 * (stats.x_max - stats.x_min) / span,
                                     panel_raw_low, panel_raw_high));
        text += key_line("raw y, pressed",
                         format_text("%d to %d, %.0f %% of it", stats.y_min, stats.y_max,
                                     100 * (stats.y_max - stats.y_min) / span));
    }
    if (stats.has_reach && !in_mm)
        text += key_line("edges",
                         format_text("left %d px, right %d px, top %d px, bottom %d px away",
                                     stats.left_px, stats.right_px, stats.top_px, stats.bottom_px));
    if (stats.has_reach && in_mm)
        text +=
            key_line("edges", format_text("left %d px (%.1f mm), right %d px (%.1f mm), top %d "
                                          "px (%.1f mm), bottom %d px (%.1f mm) away",
                                          stats.left_px, stats.left_px * x_mm, stats.right_px,
                                          stats.right_px * x_mm, stats.top_px, stats.top_px * y_mm,
                                          stats.bottom_px, stats.bottom_px * y_mm));
    if (in_mm && stats.graded_holds > 0)
        text += key_line("worst jitter",
                         format_text("%.1f px (%.2f mm), hold %zu", stats.worst_jitter_px,
                                     stats.worst_jitter_px * (x_mm + y_mm) / 2,
                                     stats.worst_jitter_hold));
    if (stats.hold_count > 0)
        text += "\n" + holds_heading();
    return text;
}

static std::string table_tail(const recording_stats &stats, const judgement &judged)
{
    if (stats.records == 0)
        return "";
    std::string text;
    if (stats.pressed_records > 0) {
        text += "\n  coverage, 40 px cells (# reached, _ only at low pressure, . never):\n";
        for (int row = 0; row < cell_rows; ++row)
            text += "    " + coverage_row(stats, row) + "\n";
    }
    text += "\nWhat it means for the panel\n";
    for (const finding &found : judged.findings) {
        std::string level =
            found.level == severity_info ? "" : in_capitals(severity_name(found.level));
        text += note((level.empty() ? "" : level + " (" + found.code + "): ") + found.message);
    }
    return text;
}

// --- the report, in one pass ---

// The holds' lines wait while the recording is read: the verdict, which
// comes first, is known only at its end. They are kept in memory up to a
// bound (a recording of 10^7 records has some 3 MB of them) and only past
// it go on to a temporary file, so that a recording of days still takes
// little memory.
static const size_t spool_bound = 8 << 20;

struct spool {
    std::string text;
    FILE *file = nullptr;
};

// Written in large pieces: in stdio's 4 kB ones a long recording's rows took
// a system call for every 40 or so holds.
// The file is made in TMPDIR (tmpfile() would take /tmp whatever TMPDIR
// says) and unlinked at once, so that nothing is left behind however the
// run ends.
static FILE *scratch_file(std::string &error)
{
    const char *tmpdir = getenv("TMPDIR");
    const std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    std::string name = folder + "/touchpanel-holds-XXXXXX";
    const int fd = mkstemp(&name[0]);
    FILE *file = fd < 0 ? nullptr : fdopen(fd, "w+");
    if (file == nullptr) {
        error = "cannot make a temporary file for the holds in " + folder + ": " + strerror(errno) +
                " (set TMPDIR to a folder that can be written)";
        if (fd >= 0) {
            close(fd);
            unlink(name.c_str());
        }
        return nullptr;
    }
    unlink(name.c_str());
    return file;
}

static bool spill(spool &rows, char *buffer, size_t size, std::string &error)
{
    rows.file = scratch_file(error);
    if (rows.file == nullptr)
        return false;
    setvbuf(rows.file, buffer, _IOFBF, size);
    const bool written =
        fwrite(rows.text.data(), 1, rows.text.size(), rows.file) == rows.text.size();
    rows.text = std::string();
    if (!written)
        error = std::string("cannot write the holds to a temporary file: ") + strerror(errno);
    return written;
}

static bool put_row(spool &rows, const std::string &text, char *buffer, size_t size,
                    std::string &error)
{
    if (rows.file == nullptr && rows.text.size() + text.size() <= spool_bound) {
        rows.text += text;
        return true;
    }
    if (rows.file == nullptr && !spill(rows, buffer, size, error))
        return false;
    if (fwrite(text.data(), 1, text.size(), rows.file) == text.size())
        return true;
    error = std::string("cannot write the holds to a temporary file: ") + strerror(errno);
    return false;
}

static bool put(FILE *out, const std::string &text)
{
    return fwrite(text.data(), 1, text.size(), out) == text.size();
}

// The rows to `out`, in the buffer's large pieces; the file closed.
static bool copy_rows(spool &rows, FILE *out, char *buffer, size_t size)
{
    if (rows.file == nullptr)
        return put(out, rows.text);
    bool copied = fflush(rows.file) == 0 && fseek(rows.file, 0, SEEK_SET) == 0;
    size_t got;
    while (copied && (got = fread(buffer, 1, size, rows.file)) > 0)
        copied = fwrite(buffer, 1, got, out) == got;
    copied = copied && !ferror(rows.file);
    fclose(rows.file);
    rows.file = nullptr;
    return copied;
}

static void close_rows(spool &rows)
{
    if (rows.file != nullptr)
        fclose(rows.file);
    rows.file = nullptr;
}

bool write_stats(recording_reader &reader, const figure_settings &settings, bool as_json,
                 const std::string &name, FILE *out, std::string &error)
{
    // (A file is closed before this returns, so that one buffer a file
    // serves every recording in turn.)
    static char rows_buffer[1 << 16], lay_buffer[1 << 16];
    spool rows, lay;
    // A guided run is judged as check judges it, as it is read.
    guided_run guided;
    if (reader.guided)
        follow_guided_run(reader, guided);
    figures_state state;
    double x_mm, y_mm;
    hold_mm_per_px = mm_per_px(reader.device, x_mm, y_mm) ? (x_mm + y_mm) / 2 : 0;
    bool first = true, written = true;
    std::string row_error;
    auto row = [&]() {
        const hold_stats &hold = state.ended;
        std::string text = as_json ? element_line(hold_object(hold, state.stats.timed), first)
                                   : hold_row(hold, state.stats.timed);
        first = false;
        written =
            put_row(rows, text, rows_buffer, sizeof rows_buffer, row_error) &&
            (as_json || put_row(lay, lay_row(hold), lay_buffer, sizeof lay_buffer, row_error));
        return written;
    };
    if (!read_holds(reader, settings, state, row, error)) {
        close_rows(rows);
        close_rows(lay);
        if (!written)
            error = row_error;
        return false;
    }
    const recording_stats &stats = state.stats;
    judgement judged = judge(stats);
    const standing_verdict standing =
        standing_verdict_of(judged, reader.guided ? &guided : nullptr);
    written =
        written && put(out, as_json ? json_head(stats, judged, standing)
                                    : table_head(stats, judged, standing, reader.guided, name));
    written = written && copy_rows(rows, out, rows_buffer, sizeof rows_buffer);
    if (!as_json && stats.hold_count > 0)
        written = written && put(out, "\n" + lay_heading()) &&
                  copy_rows(lay, out, lay_buffer, sizeof lay_buffer);
    close_rows(rows);
    close_rows(lay);
    written = written && put(out, as_json ? (stats.hold_count ? "\n  ]\n}\n" : "]\n}\n")
                                          : table_tail(stats, judged));
    if (!written || fflush(out) != 0) {
        error = std::string("cannot write the report: ") + strerror(errno);
        return false;
    }
    return true;
}

// --- the command ---

static int run_stats(const option_values &values)
{
    const std::string &path = values.arguments[0];
    figure_settings settings;
    settings.outlier_px = number_of(values, opt_outlier_px);
    settings.ruler = flag(values, opt_ruler);
    recording_reader reader;
    std::string error;
    // --seconds: a device read live for that long, judged as its recording.
    std::string data;
    if (!open_judged_recording(path, flag(values, opt_seconds), number_of(values, opt_seconds),
                               plain_period_us(values), data, reader, error)) {
        report(error);
        return 1;
    }
    bool done = write_stats(reader, settings, flag(values, opt_json), reader.name, stdout, error);
    close_recording(reader);
    if (!done) {
        report(error);
        return 1;
    }
    if (reader.format == recording_text && !reader.text_recording)
        report(reader.name + " is text that touchpanel dump did not write (its first line is not "
                             "a dump's): if it is a script for touchpanel write, its delays are "
                             "what the script asks for, and its rate and gaps say nothing of a "
                             "panel");
    return 0;
}

const command stats_command = {
    "stats",
    "RECORDING",
    1,
    1,
    "give one recording (or - for standard input)",
    "the panel's rate, range, offsets, jitter and verdict in a recording",
    "Reports how the panel behaved in RECORDING (timed, a plain copy of the node,\n"
    "text, or - for standard input): a verdict (pass, marginal or fail) from the\n"
    "worst finding, the number of records, the panel's own rate (from the median\n"
    "interval) and its gaps, the raw range against the span 200 to 3950 the\n"
    "utility assumes, how near the presses come to each edge, the offsets of its\n"
    "calibration, a line for each hold (a run of pressed records): pressure, raw\n"
    "mean and standard deviation, median position, jumps, and its jitter where the\n"
    "pen stayed or its straight line where it moved; the coverage of the screen in\n"
    "40 px cells; and the findings in a technician's words. Positions are the\n"
    "utility's own, with the calibration in force at each record. --json gives it\n"
    "all to a script. The rules are in docs/panel-judgement.md. A guided run\n"
    "(touchtargets --output) has the verdict check gives it, by the guided test's\n"
    "rules, with the panel's beside it.",
    {
        {opt_json, "one JSON object instead of the table"},
        {opt_outlier_px, "a position further than PX screen pixels from\n"
                         "its hold's median is an outlier, and a leap\n"
                         "further than PX a jump"},
        {opt_ruler, "the strokes were drawn along a straight edge:\n"
                    "one that strays over 2 % of its length fails"},
        {opt_seconds, "RECORDING is a device (as for touchpanel record):\n"
                      "read it for S seconds (0: until it ends or\n"
                      "Ctrl-C), then report what came"},
    },
    run_stats,
};

} // namespace touchpanel
