#include "stats.h"

#include <errno.h>
#include <math.h>
#include <string.h>

#include "findings.h"
#include "guided.h"
#include "options.h"
#include "verdict.h"

namespace touchpanel
{

// At most `decimals` decimals, without trailing zeros: 99.5, 10, 0.125.
// Rounded as printf rounds, the same on every machine, so the device
// and the desk print the same object.
static std::string number(double value, int decimals = 3)
{
    std::string result = fixed(value, decimals);
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.')
            result.pop_back();
    }
    if (result == "-0")
        result = "0";
    return result;
}

static std::string whole(size_t value)
{
    return std::to_string(value);
}

static std::string whole(int value)
{
    return std::to_string(value);
}

static std::string quoted(const std::string &text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        if ((unsigned char)c < 0x20)
            result += format_text("\\u%04x", (unsigned char)c);
        else
            result += c;
    }
    return result + "\"";
}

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

// --- JSON ---

static std::string hold_object(const hold_stats &hold, bool timed)
{
    std::string line = "null";
    if (hold.moved && hold.has_line)
        line = "{\"length_px\": " + number(hold.line.length_px) +
               ", \"max_px\": " + number(hold.line.max_px) +
               ", \"rms_px\": " + number(hold.line.rms_px) +
               ", \"max_percent\": " + number(hold.line.max_percent) +
               ", \"chord_max_px\": " + number(hold.line.chord_max_px) +
               ", \"chord_percent\": " + number(hold.line.chord_percent) + "}";
    return "{\"first_record\": " + whole(hold.first_record) +
           ", \"records\": " + whole(hold.records) +
           ", \"duration_s\": " + (timed ? number(hold.duration_s, 6) : "null") +
           ", \"pressure_min\": " + whole(hold.pressure_min) +
           ", \"pressure_max\": " + whole(hold.pressure_max) +
           ", \"pressure_median\": " + number(hold.pressure_median) +
           ", \"raw_x_mean\": " + number(hold.raw_x_mean) +
           ", \"raw_y_mean\": " + number(hold.raw_y_mean) +
           ", \"raw_x_sd\": " + number(hold.raw_x_sd) + ", \"raw_y_sd\": " + number(hold.raw_y_sd) +
           ", \"screen_x_median\": " + number(hold.screen_x_median) +
           ", \"screen_y_median\": " + number(hold.screen_y_median) +
           ", \"spread_px\": " + number(hold.spread_px) +
           ", \"outliers\": " + whole(hold.outliers) +
           ", \"low_pressure_outliers\": " + whole(hold.low_pressure_outliers) +
           ", \"jumps\": " + whole(hold.jumps) +
           ", \"low_pressure_jumps\": " + whole(hold.low_pressure_jumps) +
           ", \"release_ghost\": " + (hold.release_ghost ? "true" : "false") +
           ", \"first_sample_off\": " + (hold.first_off ? "true" : "false") +
           ", \"moved\": " + (hold.moved ? "true" : "false") +
           ", \"jitter_px\": " + (hold.moved ? "null" : number(hold.jitter_px)) +
           ", \"graded\": " + (hold.graded ? "true" : "false") + ", \"line\": " + line + "}";
}

static std::string coverage_rows(const recording_stats &stats, const char *before,
                                 const char *after, const char *between)
{
    std::string text;
    for (int row = 0; row < cell_rows; ++row) {
        text += before;
        for (int column = 0; column < cell_columns; ++column)
            text += "._#"[stats.coverage[row][column]];
        text += after;
        if (row + 1 < cell_rows)
            text += between;
    }
    return text;
}

static std::string json_head(const recording_stats &stats, const judgement &judged,
                             const standing_verdict &standing)
{
    std::string text = "{\n";
    auto field = [&text](const char *name, const std::string &value) {
        text += std::string("  \"") + name + "\": " + value + ",\n";
    };
    field("version", "1");
    field("format", std::string("\"") + format_name(stats.format) + "\"");
    field("records", whole(stats.records));
    field("pressed_records", whole(stats.pressed_records));
    field("duration_s", stats.has_duration ? number(stats.duration_s, 6) : "null");
    field("rate_hz", stats.has_rate ? number(stats.rate_hz) : "null");
    field("rate_median_hz", stats.has_rate_median ? number(stats.rate_median_hz) : "null");
    field("backlog_records", stats.timed ? whole(stats.backlog_records) : "null");
    field("longest_gap_ms", stats.has_gaps ? number(stats.longest_gap_ms) : "null");
    field("longest_gap_record", stats.has_gaps ? whole(stats.longest_gap_record) : "null");
    field("interval_median_ms", stats.has_rate_median ? number(stats.interval_median_ms) : "null");
    field("long_gaps", stats.has_rate_median ? whole(stats.long_gaps) : "null");
    field("calibration", stats.calibrated ? "{\"record\": " + whole(stats.calibration_record) +
                                                ", \"raw_x\": " + whole(stats.calibration_raw_x) +
                                                ", \"raw_y\": " + whole(stats.calibration_raw_y) +
                                                ", \"offset_x\": " + whole(stats.offset_x) +
                                                ", \"offset_y\": " + whole(stats.offset_y) + "}"
                                          : "null");
    field("raw_extent", stats.has_extent ? "{\"x_min\": " + whole(stats.x_min) +
                                               ", \"x_max\": " + whole(stats.x_max) +
                                               ", \"y_min\": " + whole(stats.y_min) +
                                               ", \"y_max\": " + whole(stats.y_max) + "}"
                                         : "null");
    field("edges", stats.has_reach ? "{\"left_px\": " + whole(stats.left_px) +
                                         ", \"right_px\": " + whole(stats.right_px) +
                                         ", \"top_px\": " + whole(stats.top_px) +
                                         ", \"bottom_px\": " + whole(stats.bottom_px) + "}"
                                   : "null");
    field("shown_edges", stats.has_reach
                             ? "{\"left_px\": " + whole(stats.shown_left_px) +
                                   ", \"right_px\": " + whole(stats.shown_right_px) +
                                   ", \"top_px\": " + whole(stats.shown_top_px) +
                                   ", \"bottom_px\": " + whole(stats.shown_bottom_px) + "}"
                             : "null");
    field("graded_holds", whole(stats.graded_holds));
    field("rail_records", whole(stats.rail_records));
    field("coverage", "{\"cell_px\": " + whole(cell_px) + ", \"rows\": [" +
                          coverage_rows(stats, "\"", "\"", ", ") + "]}");
    field("outlier_px", number(stats.settings.outlier_px));
    field("ruler", stats.settings.ruler ? "true" : "false");
    field("verdict", std::string("\"") + verdict_name(standing.level) + "\"");
    field("judged_by", std::string("\"") + judged_by(standing) + "\"");
    field("panel_verdict", std::string("\"") + verdict_name(judged.verdict) + "\"");
    text += "  \"findings\": [";
    for (size_t i = 0; i < judged.findings.size(); ++i) {
        const finding &found = judged.findings[i];
        text += std::string(i == 0 ? "\n    " : ",\n    ") + "{\"code\": " + quoted(found.code) +
                ", \"severity\": \"" + severity_name(found.level) +
                "\", \"hold\": " + (found.hold ? whole(found.hold) : "null") +
                ", \"first_record\": " + (found.has_record ? whole(found.first_record) : "null") +
                ", \"summary\": " + quoted(found.summary) +
                ", \"message\": " + quoted(found.message) + "}";
    }
    text += judged.findings.empty() ? "],\n" : "\n  ],\n";
    text += "  \"holds\": [";
    return text;
}

// --- the table ---

// One key figure: its name in a column, then its value, wrapped under
// itself so that the line fits the console.
static std::string key_line(const char *name, const std::string &value)
{
    const size_t column = 19;
    std::string text;
    std::vector<std::string> lines = wrapped(value, console_columns - column);
    for (size_t i = 0; i < lines.size(); ++i)
        text += i == 0 ? format_text("  %-16s %s\n", name, lines[i].c_str())
                       : std::string(column, ' ') + lines[i] + "\n";
    return text;
}

// A note, wrapped under its dash so that it fits the console.
static std::string note(const std::string &text)
{
    std::string result;
    std::vector<std::string> lines = wrapped(text, console_columns - 4);
    for (size_t i = 0; i < lines.size(); ++i)
        result += (i == 0 ? "  - " : "    ") + lines[i] + "\n";
    return result;
}

// The holds in two tables, each a line a hold that fits the console: where
// and how long the pen was down, then how its readings lay. Numbers keep
// their columns however large (fitted() changes their unit).
// A median position as printf's "%g" writes it. A median is a whole number
// or a half, and such a one within 6 digits is written by hand: "%g" was
// most of the cost of a hold's row.
static std::string median_text(double value)
{
    const double twice = value * 2;
    if (!(fabs(value) < 1e5) || twice != floor(twice) || (value == 0 && signbit(value)))
        return format_text("%g", value);
    const long halves = (long)fabs(twice);
    return (value < 0 ? "-" : "") + std::to_string(halves / 2) + (halves % 2 != 0 ? ".5" : "");
}

// `text` right-aligned in `width` columns, as printf's "%*s" puts it.
static std::string padded(const std::string &text, size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

static std::string holds_heading()
{
    return "  hold   first records  time_s    pressure       screen at spread outliers jumps\n";
}

static std::string hold_row(const hold_stats &hold, bool timed)
{
    std::string time = timed ? fitted(hold.duration_s, 7, 3) : "      -";
    // Put together by hand where printf did nothing but pad: a row is
    // written for every hold of what may be a recording of hours.
    std::string pressure = whole(hold.pressure_min) + "-" + whole(hold.pressure_max);
    std::string at = median_text(hold.screen_x_median) + "," + median_text(hold.screen_y_median);
    return "  " + fitted((double)hold.number, 4) + " " + fitted((double)hold.first_record, 7) +
           " " + fitted((double)hold.records, 7) + " " + time + " " + padded(pressure, 11) + " " +
           padded(at, 15) + " " + fitted(hold.spread_px, 6, 1) + " " +
           // Distance from the median point says nothing of a stroke.
           (hold.moved ? std::string("       -") : fitted((double)hold.outliers, 8)) + " " +
           fitted((double)hold.jumps, 5) + "\n";
}

static std::string lay_heading()
{
    return "  hold    raw x   x sd    raw y   y sd  still or moved\n";
}

static std::string lay_row(const hold_stats &hold)
{
    std::string how = !hold.moved     ? "jitter " + fixed(hold.jitter_px, 1) + " px"
                      : hold.has_line ? "moved, line " + fixed(hold.line.length_px, 0) +
                                            " px, off " + fixed(hold.line.max_percent, 1) + " %"
                                      : std::string("moved");
    if (hold.release_ghost)
        how += ", ghost";
    return "  " + fitted((double)hold.number, 4) + " " + fitted(hold.raw_x_mean, 8, 1) + " " +
           fitted(hold.raw_x_sd, 6, 1) + " " + fitted(hold.raw_y_mean, 8, 1) + " " +
           fitted(hold.raw_y_sd, 6, 1) + "  " + how + "\n";
}

static std::string table_head(const recording_stats &stats, const judgement &judged,
                              const standing_verdict &standing, bool guided,
                              const std::string &name)
{
    const char *format = guided                            ? "a guided run (touchtargets --output)"
                         : stats.format == recording_plain ? "a plain copy of the node"
                         : stats.format == recording_timed ? "a timed recording"
                                                           : "a recording as text";
    std::string text;
    for (const std::string &line : wrapped(name + ": " + format, console_columns))
        text += line + "\n";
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
    }
    if (stats.calibrated)
        text += key_line("calibration",
                         format_text("record %zu, a pen-up at raw %d,%d: offsets %d,%d",
                                     stats.calibration_record, stats.calibration_raw_x,
                                     stats.calibration_raw_y, stats.offset_x, stats.offset_y));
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
    if (stats.has_reach)
        text += key_line("edges",
                         format_text("left %d px, right %d px, top %d px, bottom %d px away",
                                     stats.left_px, stats.right_px, stats.top_px, stats.bottom_px));
    if (stats.hold_count > 0)
        text += "\n" + holds_heading();
    return text;
}

static std::string table_tail(const recording_stats &stats, const judgement &judged)
{
    if (stats.records == 0)
        return "";
    std::string text;
    if (stats.pressed_records > 0)
        text += "\n  coverage, 40 px cells (# reached, _ only at low pressure, . never):\n" +
                coverage_rows(stats, "    ", "\n", "");
    text += "\nWhat it means for the panel\n";
    for (const finding &found : judged.findings) {
        std::string level =
            found.level == severity_info ? "" : in_capitals(severity_name(found.level));
        text += note((level.empty() ? "" : level + " (" + found.code + "): ") + found.message);
    }
    return text;
}

// --- the report, in one pass ---

static bool copy_rows(FILE *rows, FILE *out)
{
    if (fflush(rows) != 0 || fseek(rows, 0, SEEK_SET) != 0)
        return false;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, rows)) > 0)
        if (fwrite(buffer, 1, got, out) != got)
            return false;
    return !ferror(rows);
}

static bool put(FILE *out, const std::string &text)
{
    return fwrite(text.data(), 1, text.size(), out) == text.size();
}

bool write_stats(recording_reader &reader, const figure_settings &settings, bool json,
                 const std::string &name, FILE *out, std::string &error)
{
    // The holds' lines wait in a temporary file while the recording is
    // read: the verdict, which comes first, is known only at its end.
    FILE *rows = tmpfile(), *lay = json ? nullptr : tmpfile();
    if (rows == nullptr || (!json && lay == nullptr)) {
        if (rows != nullptr)
            fclose(rows);
        error = std::string("cannot make a temporary file for the holds: ") + strerror(errno) +
                " (set TMPDIR to a folder that can be written)";
        return false;
    }
    // A guided run is judged as check judges it, as it is read.
    guided_run guided;
    if (reader.guided)
        follow_guided_run(reader, guided);
    figures_state state;
    start_figures(state, reader.format, settings);
    timed_record record;
    int got;
    bool first = true, written = true;
    auto row = [&]() {
        const hold_stats &hold = state.ended;
        std::string text =
            json ? (first ? "\n    " : ",\n    ") + hold_object(hold, state.stats.timed)
                 : hold_row(hold, state.stats.timed);
        first = false;
        written = written && put(rows, text) && (json || put(lay, lay_row(hold)));
    };
    while ((got = read_record(reader, record, error)) > 0)
        if (add_record(state, record))
            row();
    if (got < 0) {
        fclose(rows);
        if (lay != nullptr)
            fclose(lay);
        return false;
    }
    if (finish_figures(state))
        row();
    const recording_stats &stats = state.stats;
    judgement judged = judge(stats);
    const standing_verdict standing =
        standing_verdict_of(judged, reader.guided ? &guided : nullptr);
    written = written && put(out, json ? json_head(stats, judged, standing)
                                       : table_head(stats, judged, standing, reader.guided, name));
    written = written && copy_rows(rows, out);
    fclose(rows);
    if (lay != nullptr) {
        if (stats.hold_count > 0)
            written = written && put(out, "\n" + lay_heading()) && copy_rows(lay, out);
        fclose(lay);
    }
    written = written && put(out, json ? (stats.hold_count ? "\n  ]\n}\n" : "]\n}\n")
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
    if (!open_recording(path, plain_period_us(values), reader, error)) {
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
    },
    run_stats,
};

} // namespace touchpanel
