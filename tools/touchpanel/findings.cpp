#include "findings.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "text_format.h"

namespace touchpanel
{

std::string verdict_line(const judgement &judged)
{
    std::string verdict = in_capitals(verdict_name(judged.verdict));
    std::string reasons = verdict_reasons(judged);
    return reasons.empty() ? verdict : verdict + ": " + reasons;
}

std::string shift_of(int offset_x, int offset_y)
{
    // screen = mapped - offset, and screen y counts downwards.
    int right = -offset_x, down = -offset_y;
    if (right == 0 && down == 0)
        return "right where it is pressed";
    std::string across =
        right == 0 ? "" : format_text("%d px %s", abs(right), right > 0 ? "right" : "left");
    std::string upright =
        down == 0 ? "" : format_text("%d px %s", abs(down), down > 0 ? "down" : "up");
    return across + (across.empty() || upright.empty() ? "" : " and ") + upright +
           " of where it is pressed";
}

static std::string hold_name(const hold_stats &hold)
{
    return format_text("hold %zu (records %zu to %zu)", hold.number, hold.first_record,
                       hold.first_record + hold.records - 1);
}

static void add(judgement &judged, const char *code, severity level, size_t hold, bool has_record,
                size_t record, const std::string &summary, const std::string &message)
{
    finding found;
    found.code = code;
    found.level = level;
    found.hold = hold;
    found.has_record = has_record;
    found.first_record = record;
    found.summary = summary;
    found.message = message;
    judged.findings.push_back(found);
    if (level > judged.verdict)
        judged.verdict = level;
}

// The holds of a kind beyond those named, in one finding.
static void add_more(judgement &judged, const char *code, severity level, const noted &list,
                     const char *what)
{
    if (list.count <= list.first.size())
        return;
    size_t more = list.count - list.first.size();
    add(judged, code, level, 0, false, 0, format_text("%zu more holds with %s", more, what),
        format_text("%zu more holds have %s (the JSON and the table's columns show which).", more,
                    what));
}

static void jump_findings(judgement &judged, const recording_stats &stats)
{
    double px = stats.settings.outlier_px;
    for (const hold_stats &hold : stats.jumps.first) {
        std::string name = hold_name(hold);
        if (hold.noisy)
            add(judged, "jumps", severity_fail, hold.number, true, hold.first_jump_record,
                format_text("noise in hold %zu", hold.number),
                format_text("%s: its positions leap back and forth throughout: %zu of its %zu "
                            "records step more than %g px from the one before (up to %.1f px). "
                            "The pen cannot move like that: a noisy panel, a bad ground or a "
                            "loose contact, which the user sees as touches where there are none.",
                            name.c_str(), hold.jumps, hold.records, px, hold.jump_px_max));
        else
            add(judged, "jumps", severity_fail, hold.number, true, hold.first_jump_record,
                format_text("%zu jump%s in hold %zu", hold.jumps, hold.jumps == 1 ? "" : "s",
                            hold.number),
                format_text("%s: %zu of its %zu records leap away from the path (up to %.1f px) "
                            "and come straight back, first record %zu; not all of them as the "
                            "pressure drops: noise, or a contact that comes and goes.",
                            name.c_str(), hold.jumps, hold.records, hold.jump_px_max,
                            hold.first_jump_record));
    }
    add_more(judged, "jumps", severity_fail, stats.jumps, "jumps");
    for (const hold_stats &hold : stats.low_pressure_jumps.first)
        add(judged, "low_pressure_jumps", severity_fail, hold.number, true, hold.first_jump_record,
            format_text("%zu low-pressure jump%s in hold %zu", hold.jumps,
                        hold.jumps == 1 ? "" : "s", hold.number),
            format_text("%s: %zu of its %zu records leap away from the path (up to %.1f px) and "
                        "come back, all of them pressed lighter than the hold's median of %g: the "
                        "position leaps as the pressure drops, a known fault of resistive panels. "
                        "Dropping records pressed below %d would remove them and lose %zu other "
                        "records of the hold.",
                        hold_name(hold).c_str(), hold.jumps, hold.records, hold.jump_px_max,
                        hold.pressure_median, hold.jump_pressure_max + 1,
                        hold.records_below_jumps));
    add_more(judged, "low_pressure_jumps", severity_fail, stats.low_pressure_jumps,
             "low-pressure jumps");
}

static void press_findings(judgement &judged, const recording_stats &stats)
{
    const bounce_figures &bounce = stats.bounce;
    if (bounce.presses > 0) {
        int debounce_ms = (int)ceil((double)bounce.longest_gap_us / 1000);
        if (debounce_ms < 1)
            debounce_ms = 1;
        add(judged, "bounce", severity_fail, bounce.first_hold, true, bounce.first_record,
            format_text("bounce in %zu press%s", bounce.presses, bounce.presses == 1 ? "" : "es"),
            format_text("%zu press%s break%s into several contacts at one place (%zu holds in all, "
                        "the first from hold %zu), each pen-up between them %d ms or shorter: the "
                        "user gets a double or triple tap. A debounce of %d ms would join them; a "
                        "contact that bounces is worn or dirty.",
                        bounce.presses, bounce.presses == 1 ? "" : "es",
                        bounce.presses == 1 ? "s" : "", bounce.contacts, bounce.first_hold,
                        debounce_ms, debounce_ms));
    }
    if (stats.ghosts.count > 0) {
        const hold_stats &first = stats.ghosts.first[0];
        int highest = 0;
        for (const hold_stats &hold : stats.ghosts.first)
            highest = hold.ghost_pressure > highest ? hold.ghost_pressure : highest;
        add(judged, "release_ghost", severity_marginal, first.number, true,
            first.first_record + first.records - 1,
            format_text("a ghost at the release of %zu hold%s", stats.ghosts.count,
                        stats.ghosts.count == 1 ? "" : "s"),
            format_text("The last record of %zu hold%s (the first: %s) is pressed lightly (%d, "
                        "against a median of %g) and lies %.1f px from the rest: a ghost as the "
                        "pen lifts, which the user sees as a flick at the end of a tap. Dropping a "
                        "hold's last record pressed below %d would remove %s.",
                        stats.ghosts.count, stats.ghosts.count == 1 ? "" : "s",
                        hold_name(first).c_str(), first.ghost_pressure, first.pressure_median,
                        first.ghost_px, highest + 1, stats.ghosts.count == 1 ? "it" : "them"));
    }
}

static void jitter_findings(judgement &judged, const recording_stats &stats)
{
    const noted *grades[2] = {&stats.jitter_fail, &stats.jitter_marginal};
    for (const noted *list : grades) {
        severity level = list == &stats.jitter_fail ? severity_fail : severity_marginal;
        for (const hold_stats &hold : list->first)
            add(judged, "jitter", level, hold.number, true, hold.first_record,
                format_text("jitter %.1f px in hold %zu", hold.jitter_px, hold.number),
                format_text("%s: the pen stayed, and its positions wander %.1f px (RMS) from their "
                            "median point: %s (good up to %g px, marginal up to %g).",
                            hold_name(hold).c_str(), hold.jitter_px,
                            level == severity_fail ? "too much for a 16 px button"
                                                   : "a small button is hit unsteadily",
                            jitter_good_px, jitter_marginal_px));
        add_more(judged, "jitter", level, *list,
                 level == severity_fail ? "jitter over 2 px" : "jitter over 1 px");
    }
    if (stats.still_holds > 0 && stats.jitter_fail.count == 0 && stats.jitter_marginal.count == 0)
        add(judged, "jitter", severity_info, stats.worst_jitter_hold, false, 0,
            format_text("jitter up to %.1f px", stats.worst_jitter_px),
            format_text("The readings keep still while the pen does: %zu hold%s where the pen "
                        "stayed, the largest jitter %.1f px RMS (hold %zu), good up to %g px.",
                        stats.still_holds, stats.still_holds == 1 ? "" : "s", stats.worst_jitter_px,
                        stats.worst_jitter_hold, jitter_good_px));
}

static void line_findings(judgement &judged, const recording_stats &stats)
{
    for (const hold_stats &hold : stats.not_straight.first)
        add(judged, "not_straight", severity_fail, hold.number, true, hold.first_record,
            format_text("hold %zu not straight (%.1f %%)", hold.number, hold.line.max_percent),
            format_text(
                "%s, drawn along a ruler, strays up to %.1f px (%.1f %% of its %.0f px) from "
                "its straight line, RMS %.1f px: over %g %%, the panel's resistive layer is "
                "uneven (or the pen left the ruler).",
                hold_name(hold).c_str(), hold.line.max_px, hold.line.max_percent,
                hold.line.length_px, hold.line.rms_px, ruler_percent));
    add_more(judged, "not_straight", severity_fail, stats.not_straight, "strokes not straight");
}

static const char *edge_names[4] = {"left", "right", "top", "bottom"};

static void edge_findings(judgement &judged, const recording_stats &stats)
{
    if (!stats.has_reach)
        return;
    const int reach[4] = {stats.left_px, stats.right_px, stats.top_px, stats.bottom_px};
    int reached = 0, short_edge = -1, far_edges = 0;
    for (int e = 0; e < 4; ++e) {
        if (reach[e] <= edge_reached_px)
            ++reached;
        if (reach[e] > edge_short_px) {
            short_edge = e;
            ++far_edges;
        }
    }
    if (reached == 0)
        return; // a tap test: no edge was tried
    if (reached == 3 && far_edges == 1) {
        std::string how;
        switch (short_edge) {
        case 0:
            how = format_text("raw x bottoms out at %d, so columns 0 to %d cannot be reached",
                              stats.reach_raw_x_min, stats.reach_x_min - 1);
            break;
        case 1:
            how = format_text("raw x tops out at %d, so columns %d to 319 cannot be reached",
                              stats.reach_raw_x_max, stats.reach_x_max + 1);
            break;
        case 2:
            how = format_text("raw y tops out at %d, so rows 0 to %d cannot be reached",
                              stats.reach_raw_y_max, stats.reach_y_min - 1);
            break;
        default:
            how = format_text("raw y bottoms out at %d, so rows %d to 239 cannot be reached",
                              stats.reach_raw_y_min, stats.reach_y_max + 1);
        }
        add(judged, "edge_short", severity_fail, 0, false, 0,
            format_text("the %s edge cannot be reached", edge_names[short_edge]),
            format_text("The %s edge: %s, while the other three edges are reached within %d px. "
                        "The panel's range there is narrower than the span %d to %d the utility "
                        "assumes: a worn or cracked layer along that edge, or a panel of another "
                        "range.",
                        edge_names[short_edge], how.c_str(), edge_reached_px, panel_raw_low,
                        panel_raw_high));
        return;
    }
    std::string near;
    for (int e = 0; e < 4; ++e)
        near += format_text("%s%s %d px", e == 0 ? "" : ", ", edge_names[e], reach[e]);
    add(judged, "edges", severity_info, 0, false, 0, format_text("%d edges reached", reached),
        format_text("The presses come this near the edges: %s (within %d px counts as reached).",
                    near.c_str(), edge_reached_px));
}

static void span_findings(judgement &judged, const recording_stats &stats)
{
    if (!stats.has_extent)
        return;
    const int span = panel_raw_high - panel_raw_low;
    const char axes[2] = {'x', 'y'};
    const int lows[2] = {stats.x_min, stats.y_min}, highs[2] = {stats.x_max, stats.y_max};
    for (int a = 0; a < 2; ++a) {
        if (highs[a] > panel_raw_high + span / 10)
            add(judged, "out_of_span", severity_fail, 0, false, 0,
                format_text("%c readings reach %d", axes[a], highs[a]),
                format_text("%c readings reach %d, far beyond the assumed span %d to %d: the "
                            "utility shows those presses far off the screen. A working panel does "
                            "not read that; look for a loose contact or a driver that reports "
                            "nonsense as the pen lifts.",
                            axes[a], highs[a], panel_raw_low, panel_raw_high));
        else if (lows[a] < panel_raw_low || highs[a] > panel_raw_high)
            add(judged, "out_of_span", severity_info, 0, false, 0,
                format_text("%c readings just beyond the span", axes[a]),
                format_text("Some %c readings lie beyond the assumed span %d to %d (%d to %d): "
                            "those presses are shown just off the screen.",
                            axes[a], panel_raw_low, panel_raw_high, lows[a], highs[a]));
    }
}

static void calibration_findings(judgement &judged, const recording_stats &stats)
{
    if (!stats.calibrated) {
        add(judged, "no_calibration", severity_marginal, 0, false, 0, "no pen-up record",
            "No record has pressure 0, so the utility never calibrates and never shows "
            "\"Touchscreen not pressed\": its offsets stay 0,0. A panel that reports no pen-up "
            "leaves the last press on the screen.");
        return;
    }
    std::string shift = shift_of(stats.offset_x, stats.offset_y);
    double moved =
        sqrt((double)stats.offset_x * stats.offset_x + (double)stats.offset_y * stats.offset_y);
    if (moved > large_offset_px)
        add(judged, "large_offset", severity_fail, 0, true, stats.calibration_record,
            format_text("offsets %d,%d", stats.offset_x, stats.offset_y),
            format_text("A large offset: the first pen-up record (record %zu) reads raw %d,%d, so "
                        "the utility shows every press %s (%.1f px, over %g). A pen-up that reads "
                        "0,0 gives offsets -4,-3; this one carries a position, as when the pen was "
                        "still on the panel or the driver repeats its last reading.",
                        stats.calibration_record, stats.calibration_raw_x, stats.calibration_raw_y,
                        shift.c_str(), moved, large_offset_px));
    else
        add(judged, "calibration", severity_info, 0, true, stats.calibration_record,
            format_text("offsets %d,%d", stats.offset_x, stats.offset_y),
            format_text(
                "The first pen-up record (record %zu) gives offsets %d,%d: the utility shows "
                "every press %s.",
                stats.calibration_record, stats.offset_x, stats.offset_y, shift.c_str()));
}

static void rate_findings(judgement &judged, const recording_stats &stats)
{
    if (!stats.timed) {
        add(judged, "no_timing", severity_info, 0, false, 0, "no timing",
            "A plain copy has no timing: record with 'touchpanel record' to see the panel's "
            "rate and its gaps.");
        return;
    }
    if (stats.backlog_records > 0)
        add(judged, "backlog", severity_info, 0, true, 0,
            format_text("a backlog of %zu records", stats.backlog_records),
            format_text("The first %zu records came at once: they waited in the driver before the "
                        "recording began. They count as records, not for the rate.",
                        stats.backlog_records));
    if (!stats.has_rate_median) {
        add(judged, "rate", severity_info, 0, false, 0, "no rate",
            stats.records < 2 ? "One record: no rate to tell."
                              : "All records came together: no rate to tell.");
        return;
    }
    if (stats.long_gaps == 0) {
        add(judged, "rate", severity_info, 0, false, 0,
            format_text("%.1f records a second", stats.rate_median_hz),
            format_text("Records come at a steady rate: no interval is over %g times the usual "
                        "%.1f ms (the longest is %.1f ms).",
                        long_gap_factor, stats.interval_median_ms, stats.longest_gap_ms));
        return;
    }
    add(judged, "gaps", stats.longest_gap_pressed ? severity_marginal : severity_info, 0, true,
        stats.longest_gap_record,
        format_text("%zu gap%s in the rate", stats.long_gaps, stats.long_gaps == 1 ? "" : "s"),
        format_text(
            "Gaps in the rate: %zu interval%s over %g times the usual %.1f ms. The longest, "
            "%.1f ms before record %zu, came %s.",
            stats.long_gaps, stats.long_gaps == 1 ? " is" : "s are", long_gap_factor,
            stats.interval_median_ms, stats.longest_gap_ms, stats.longest_gap_record,
            stats.longest_gap_pressed
                ? "while the pen was down: the driver stopped delivering during a press"
                : "with the pen up: a panel that reports only while pressed pauses like "
                  "this, one that reports all the time has stalled"));
}

judgement judge(const recording_stats &stats)
{
    judgement judged;
    if (stats.records == 0) {
        add(judged, "no_records", severity_fail, 0, false, 0, "no records",
            "No records: the driver delivered nothing, not even pen-ups. Look at the driver and "
            "the controller, not the panel.");
        return judged;
    }
    if (stats.pressed_records == 0)
        add(judged, "no_press", severity_fail, 0, false, 0, "no record pressed",
            "Only pen-ups: no record is pressed. If the panel was touched, the panel or its "
            "cable does not reach the controller.");
    jump_findings(judged, stats);
    press_findings(judged, stats);
    jitter_findings(judged, stats);
    line_findings(judged, stats);
    edge_findings(judged, stats);
    span_findings(judged, stats);
    calibration_findings(judged, stats);
    rate_findings(judged, stats);
    return judged;
}

std::string verdict_reasons(const judgement &judged)
{
    std::string reasons;
    if (judged.verdict == severity_info)
        return reasons;
    for (const finding &found : judged.findings)
        if (found.level == judged.verdict)
            reasons += (reasons.empty() ? "" : "; ") + found.summary;
    return reasons;
}

} // namespace touchpanel
