// touchpanel compare: two recordings' figures side by side with the change of
// each and both verdicts, for a panel before and after a repair, or a unit
// against a good one; an exit status that says whether B is worse.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "figures.h"
#include "findings.h"
#include "options.h"
#include "recording.h"
#include "verdict.h"

namespace touchpanel
{

// B is worse than A (see worse()).
static const int status_worse = 3;

// One recording as worse() and table_of() see it; run_compare fills A first, then B. Levels are
// compared from verdict and notes are counted from judged, and for a guided run the two need not
// agree.
struct compared {
    std::string name;
    recording_stats stats;
    judgement judged;         // the panel's
    standing_verdict verdict; // what stands: a guided run's by its own rules
};

// Adds 1 for every cell whose state equals the one asked for. A cell holds one state, so one
// touched only lightly counts under "cells light only" and not under "cells reached" as well.
static size_t cells(const recording_stats &stats, cell_state state)
{
    size_t count = 0;
    for (int row = 0; row < cell_rows; ++row)
        for (int column = 0; column < cell_columns; ++column)
            count += stats.coverage[row][column] == state;
    return count;
}

// B is worse than A: by the verdict that stands, or, at the same panel's
// verdict short of a pass, by at least twice as many notes of that severity
// and 3 more: a failing unit that a repair made much worse.
static bool worse(const compared &a, const compared &b)
{
    const severity level = a.verdict.level;
    // Levels are compared as numbers, so the severities must be declared from mildest to gravest.
    // A differing level settles it here; notes are counted only between equals.
    if (b.verdict.level != level)
        return b.verdict.level > level;
    // severity_info is the pass level, where more notes do not make B worse. A guided run's level
    // follows other rules than these counts, so they cannot rank it.
    if (level == severity_info || a.verdict.guided || b.verdict.guided)
        return false;
    size_t before = a.judged.notes[level], after = b.judged.notes[level];
    // Both conditions must hold: "3 more" decides for small counts, doubling for larger ones. From
    // 1 note, 3 is not enough and 4 is; from 5, 8 is not enough and 10 is.
    return after >= 2 * before && after >= before + 3;
}

// A row of the table: a figure of stats, where a recording has it.
struct figure_row {
    // At most name_width characters, or the columns after it shift right; "effective rate, Hz"
    // fills all 18.
    const char *name;
    int decimals;
    // Sets v and returns whether the recording has the figure. v is written even when the answer
    // is false, so look at the result first.
    bool (*value)(const compared &c, double &v);
};

// Builds a row around a lambda without captures, since only such a lambda converts to figure_row's
// plain function pointer. VALUE is computed whatever HAS says, so it must be valid to evaluate
// without the figure. The cast to double comes before any subtraction, so an unsigned count
// falling from 5 to 3 gives -2 and does not wrap around.
#define FIGURE(NAME, DECIMALS, HAS, VALUE)                                                         \
    {                                                                                              \
        NAME, DECIMALS, [](const compared &c, double &v) {                                         \
            const recording_stats &s = c.stats;                                                    \
            (void)s;                                                                               \
            v = (double)(VALUE);                                                                   \
            return (bool)(HAS);                                                                    \
        }                                                                                          \
    }

// Rows print in this order. A row with true is shown even at 0, because 0 is a real answer there;
// the others name the condition under which the figure exists.
static const figure_row figure_rows[] = {
    FIGURE("records", 0, true, s.records),
    FIGURE("pressed", 0, true, s.pressed_records),
    FIGURE("holds", 0, true, s.hold_count),
    FIGURE("rate, Hz", 1, s.has_rate_median, s.rate_median_hz),
    FIGURE("effective rate, Hz", 1, s.has_rate, s.rate_hz),
    FIGURE("backlog", 0, s.timed, s.backlog_records),
    FIGURE("longest gap, ms", 1, s.has_gaps, s.longest_gap_ms),
    FIGURE("long gaps", 0, s.has_rate_median, s.long_gaps),
    FIGURE("offset x, px", 0, s.calibrated, s.offset_x),
    FIGURE("offset y, px", 0, s.calibrated, s.offset_y),
    FIGURE("raw x from", 0, s.has_extent, s.x_min),
    FIGURE("raw x to", 0, s.has_extent, s.x_max),
    FIGURE("raw y from", 0, s.has_extent, s.y_min),
    FIGURE("raw y to", 0, s.has_extent, s.y_max),
    FIGURE("left edge, px", 0, s.has_reach, s.left_px),
    FIGURE("right edge, px", 0, s.has_reach, s.right_px),
    FIGURE("top edge, px", 0, s.has_reach, s.top_px),
    FIGURE("bottom edge, px", 0, s.has_reach, s.bottom_px),
    FIGURE("cells reached", 0, true, cells(s, cell_reached)),
    FIGURE("cells light only", 0, true, cells(s, cell_low_pressure)),
    FIGURE("holds with jumps", 0, true, s.jumps.count + s.noisy.count + s.low_pressure_jumps.count),
    FIGURE("release ghosts", 0, true, s.ghosts.count),
    FIGURE("bouncing presses", 0, true, s.bounce.presses),
    FIGURE("worst jitter, px", 1, s.still_holds > 0, s.worst_jitter_px),
    FIGURE("not straight", 0, s.settings.ruler, s.not_straight.count),
    FIGURE("marginal notes", 0, true, c.judged.notes[severity_marginal]),
    FIGURE("failing notes", 0, true, c.judged.notes[severity_fail]),
};

#undef FIGURE

// The columns: the figure's name, A, B and the change, in 80 columns.
static const int name_width = 18, value_width = 14, change_width = 14;

static std::string table_of(const compared &a, const compared &b)
{
    // A row is 65 characters and a newline: an indent of 2, columns of 18, 14, 14 and 14, and 3
    // spaces between them. Wider columns must still fit here, or snprintf cuts off the newline
    // too.
    char line[160];
    std::string text =
        wrapped_under("A is " + escaped_name(a.name) + ", B is " + escaped_name(b.name),
                      console_columns, "  ", "  ");
    snprintf(line, sizeof line, "  %-*s %*s %*s %*s\n", name_width, "", value_width, "A",
             value_width, "B", change_width, "change");
    text += line;
    // worse() is asked first because it can be true at equal levels. "better" needs a milder
    // level: going from 10 marginal notes to 2 still shows "same".
    const char *change = worse(a, b)                         ? "worse"
                         : b.verdict.level < a.verdict.level ? "better"
                                                             : "same";
    snprintf(line, sizeof line, "  %-*s %*s %*s %*s\n", name_width, "verdict", value_width,
             in_capitals(verdict_name(a.verdict.level)).c_str(), value_width,
             in_capitals(verdict_name(b.verdict.level)).c_str(), change_width, change);
    text += line;
    for (const figure_row &row : figure_rows) {
        double va = 0, vb = 0;
        bool has_a = row.value(a, va), has_b = row.value(b, vb);
        if (!has_a && !has_b)
            continue;
        // A missing figure is a dash at the right edge: 13 spaces and the dash make up the
        // column's 14.
        std::string shown_a =
            has_a ? fitted(va, value_width, row.decimals) : std::string(value_width - 1, ' ') + "-";
        std::string shown_b =
            has_b ? fitted(vb, value_width, row.decimals) : std::string(value_width - 1, ' ') + "-";
        std::string difference = std::string(change_width - 1, ' ') + "-";
        if (has_a && has_b) {
            // B minus A, so a plus means that the figure rose, whether or not that is good. With 1
            // decimal, 100.00 against 99.98 differs by 0.02, which is under 0.05 and becomes 0.
            double d = vb - va;
            // A change smaller than the last decimal shown is none.
            if (fabs(d) < 0.5 * pow(10, -row.decimals))
                d = 0;
            difference = fitted(d, change_width, row.decimals);
            // A sign on every rise that shows as one.
            size_t digit = difference.find_first_not_of(' ');
            // The sign overwrites the blank before the first digit, so the column keeps its width;
            // when the number leaves no blank, the sign is left out.
            if (d > 0 && digit > 0 && difference.find_first_not_of(" 0.") != std::string::npos)
                difference[digit - 1] = '+';
        }
        snprintf(line, sizeof line, "  %-*s %s %s %s\n", name_width, row.name, shown_a.c_str(),
                 shown_b.c_str(), difference.c_str());
        text += line;
    }
    text += "\n";
    for (const compared *each : {&a, &b}) {
        std::string said = std::string(each == &a ? "A, " : "B, ") + escaped_name(each->name) +
                           ": " + each->verdict.line;
        // Later lines are indented by 4 and the first by 2, so wrapping at 4 less than the console
        // keeps both within it.
        std::vector<std::string> lines = wrapped(said, console_columns - 4);
        for (size_t i = 0; i < lines.size(); ++i)
            text += (i == 0 ? "  " : "    ") + lines[i] + "\n";
    }
    return text;
}

// Must match the module's touchpanel_plot_comparison: the cast from desktop_function's untyped
// pointer hides a mismatch from the compiler.
typedef int (*comparison_plotter)(const option_values &values);

// Draws first when asked, then reads A and B in turn. A failed drawing or an unreadable recording
// ends the run before any of the table is printed.
static int run_compare(const option_values &values)
{
    // The first recording would use up the input and leave nothing for the second.
    if (values.arguments[0] == "-" && values.arguments[1] == "-")
        usage_error("standard input can be only one of the two recordings");
    // Both recordings are read with the same settings and period, so that a change comes from the
    // recordings and not from how they were measured.
    figure_settings settings;
    settings.outlier_px = number_of(values, opt_outlier_px);
    settings.ruler = flag(values, opt_ruler);
    const int64_t period = plain_period_us(values);
    if (values.given[opt_plot]) {
        // The picture needs libpng and SDL_ttf, which only the desktop
        // module brings; the table needs nothing of them.
        std::string error;
        comparison_plotter plot =
            (comparison_plotter)desktop_function("touchpanel_plot_comparison", error);
        if (plot == nullptr) {
            report("this build cannot draw (" + error +
                   "): leave out --plot, or compare on a desktop");
            return 1;
        }
        if (values.arguments[0] == "-" || values.arguments[1] == "-") {
            report("--plot reads each recording twice: give files, not standard input");
            return 1;
        }
        int status = plot(values);
        if (status != 0)
            return status;
    }
    compared both[2];
    for (int which = 0; which < 2; ++which) {
        const std::string &path = values.arguments[which];
        recording_reader reader;
        std::string error;
        // A guided run is judged as check judges it, as it is read.
        guided_run guided;
        bool opened = open_recording(path, period, reader, error);
        if (opened && reader.guided)
            follow_guided_run(reader, guided);
        // A failed open skips the reading but still goes through close_recording, so the reader is
        // closed on every path before the error is reported.
        bool read = opened && read_figures(reader, settings, both[which].stats, error);
        close_recording(reader);
        if (!read) {
            report(error);
            return 1;
        }
        // name and guided are used after close_recording, which must therefore leave them in
        // place.
        both[which].name = reader.name;
        both[which].judged = judge(both[which].stats);
        both[which].verdict =
            standing_verdict_of(both[which].judged, reader.guided ? &guided : nullptr);
    }
    std::string text = table_of(both[0], both[1]);
    // Flushing here brings out a write error, such as a full disk, while it can still change the
    // exit status.
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
        report("cannot write the comparison to standard output");
        return 1;
    }
    // The same test as in the table's verdict row, so status 3 and the word "worse" go together. A
    // better B gives 0, like an equal one.
    return worse(both[0], both[1]) ? status_worse : 0;
}

// With 2 as both the fewest and the most arguments, run_compare uses arguments[0] and arguments[1]
// without checking the count.
const command compare_command = {
    "compare",
    "A B",
    2,
    2,
    "give two recordings: A (before, or the good unit) and B",
    "two recordings' figures side by side, and whether B is worse",
    "Judges recordings A and B as touchpanel stats does and prints their figures\n"
    "side by side with the change of each (B minus A; - where a recording has no\n"
    "such figure), then both verdicts with their reasons: a panel before (A) and\n"
    "after (B) a repair, or a unit (B) against a good one (A). With --plot, also\n"
    "draws both on one screen, A in blue and B in red (a desktop build only).\n"
    "Exits 0, or 3 when B is worse: its verdict worse than A's (pass, marginal,\n"
    "fail), or the same short of a pass with at least twice as many notes of that\n"
    "severity and 3 more; 1 when a recording cannot be read, 2 on a bad command\n"
    "line. One of A and B may be - for standard input, but not with --plot.",
    {
        {opt_plot, "also draw both recordings over each other\n"
                   "into PICTURE.png"},
        {opt_force, "replace PICTURE.png if it exists"},
        {opt_ruler, "as for touchpanel stats"},
        {opt_outlier_px, "as for touchpanel stats (default 10)"},
        {opt_rate, "records a second of a plain copy (default 100)", 1},
        {opt_scale, "for --plot: picture pixels per screen pixel\n"
                    "(default 2)"},
        {opt_font, "for --plot: font for the labels"},
    },
    run_compare,
};

} // namespace touchpanel
