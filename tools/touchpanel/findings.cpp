/*
 * Turns the finished figures of a recording into findings in words, each with a code, a level and
 * a hold or record where there is one, and into one verdict. judge runs the groups of checks one
 * after another on the same judgement; they hand their results to add, which stores a finding,
 * counts it under its level and raises the verdict when the level is graver. The holds come
 * already sorted into lists by kind, so the code here mostly picks levels and wording, and
 * computes the thresholds and debounce times it recommends. verdict_reasons and verdict_line then
 * read the judgement back, so they belong after judge has returned.
 */
#include "findings.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "console_text.h"

namespace touchpanel
{

// verdict_reasons gives an empty string at the info level, so a recording that passes shows the
// bare verdict without a colon.
std::string verdict_line(const judgement &judged)
{
    std::string verdict = in_capitals(verdict_name(judged.verdict));
    std::string reasons = verdict_reasons(judged);
    return reasons.empty() ? verdict : verdict + ": " + reasons;
}

// Offsets of -4,-3 give right = 4 and down = 3, hence "4 px right and 3 px down of where it is
// pressed". The text is meant to follow "the utility shows every press".
std::string shift_of(int offset_x, int offset_y)
{
    // screen = mapped - offset, and screen y counts downwards.
    int right = -offset_x, down = -offset_y;
    // Both parts would be empty here, which would leave a sentence without a distance in it.
    if (right == 0 && down == 0)
        return "right where it is pressed";
    std::string across =
        right == 0 ? "" : format_text("%d px %s", abs(right), right > 0 ? "right" : "left");
    std::string upright =
        down == 0 ? "" : format_text("%d px %s", abs(down), down > 0 ? "down" : "up");
    // The joining word appears only when both directions have a part; offsets of 0,5 give just "5
    // px up of where it is pressed".
    return across + (across.empty() || upright.empty() ? "" : " and ") + upright +
           " of where it is pressed";
}

// The range is inclusive, hence the - 1: a hold of 30 records that starts at record 120 reads
// "records 120 to 149". It needs a hold with at least one record, as the subtraction is unsigned.
static std::string hold_name(const hold_stats &hold)
{
    return format_text("hold %zu (records %zu to %zu)", hold.number, hold.first_record,
                       hold.first_record + hold.records - 1);
}

// Every finding goes in through here, which keeps the list, the counts and the verdict in step. A
// hold of 0 means that the finding belongs to no single hold, since holds count from 1; records
// count from 0, so record 0 is a real one and has_record has to say whether the number means
// anything.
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
    // The level serves as the index into the counts, and the next test compares levels by value,
    // so the severities must keep their ascending order from info to fail. The verdict can only
    // rise, whatever order the findings arrive in.
    ++judged.notes[level];
    if (level > judged.verdict)
        judged.verdict = level;
}

// The holds of a kind beyond those named, in one finding.
static void add_more(judgement &judged, const char *code, severity level, const noted &list,
                     const char *what)
{
    // count is the total while first holds only the leading ones, so an equal size means that each
    // hold has already been named by the caller.
    if (list.count <= list.first.size())
        return;
    size_t more = list.count - list.first.size();
    add(judged, code, level, 0, false, 0, format_text("%zu more holds with %s", more, what),
        format_text("%zu more holds have %s (the JSON and the table's columns show which).", more,
                    what));
    judged.notes[level] += more - 1;
}

// The debounce that covers `us`: whole ms, rounded up, at least 1.
static int debounce_ms_of(int64_t us)
{
    // The division is done in double so that ceil still sees the fraction: 7200 us is 7.2 ms and
    // gives 8, where an integer division would give 7, shorter than the gap it has to cover. A
    // time of 0 gives 1.
    const int ms = (int)ceil((double)us / 1000);
    return ms < 1 ? 1 : ms;
}

// The pressure under which a driver drops the light leaps of a hold: the
// middle of the gap between its firmest leap and its lightest good record
// firmer than that (the firmest leap + 1 when there is none).
static int drop_threshold(const hold_stats &hold)
{
    // 0 is the mark for "no firmer record", not a pressure, so it must not enter the mean below.
    if (hold.pressure_above_jumps == 0)
        return hold.jump_pressure_max + 1;
    // The + 1 rounds the middle up. Leaps up to 20 and good records from 31 give 26; with 20 and
    // 21 the result is 21, while rounding down would give 20 and let the firmest leap through, as
    // only readings lighter than the threshold are dropped. The result never exceeds the lightest
    // firmer record, so that one is kept.
    return (hold.jump_pressure_max + hold.pressure_above_jumps + 1) / 2;
}

// Works through four lists of holds, naming each listed hold in its own finding and handing the
// surplus to add_more. The three kinds of leaping fail the panel; a first or last record that is
// off is only marginal, because the readings between have settled.
static void jump_findings(judgement &judged, const recording_stats &stats)
{
    double px = stats.settings.outlier_px;
    for (const hold_stats &hold : stats.noisy.first)
        add(judged, "noise", severity_fail, hold.number, true, hold.first_jump_record,
            format_text("noise in hold %zu", hold.number),
            format_text("%s: its positions leap back and forth throughout: %zu of its %zu "
                        "records step more than %g px from the one before (up to %.1f px). "
                        "The pen cannot move like that: a noisy panel, a bad ground or a "
                        "loose contact, which the user sees as touches where there are none. "
                        "Check the panel's ground and shield and its connector.",
                        hold_name(hold).c_str(), hold.jumps, hold.records, px, hold.jump_px_max));
    add_more(judged, "noise", severity_fail, stats.noisy, "noise");
    for (const hold_stats &hold : stats.jumps.first)
        add(judged, "jumps", severity_fail, hold.number, true, hold.first_jump_record,
            format_text("%zu jump%s in hold %zu", hold.jumps, hold.jumps == 1 ? "" : "s",
                        hold.number),
            format_text("%s: %zu of its %zu records leap away from the path (up to %.1f px, in "
                        "runs of up to %zu records) and come straight back, first record %zu; "
                        "not all of them as the pressure drops: noise, or a contact that comes "
                        "and goes. Check the panel's ground, shield and connector.",
                        hold_name(hold).c_str(), hold.jumps, hold.records, hold.jump_px_max,
                        max_jump_run, hold.first_jump_record));
    add_more(judged, "jumps", severity_fail, stats.jumps, "jumps");
    // These leaps are kept apart from the ones above because a driver can filter them by pressure,
    // so the finding carries a threshold and a time worked out from this very hold.
    for (const hold_stats &hold : stats.low_pressure_jumps.first) {
        int threshold = drop_threshold(hold);
        std::string gap =
            hold.pressure_above_jumps == 0
                ? format_text("no other record is firmer than the firmest leap (%d)",
                              hold.jump_pressure_max)
                : format_text("the leaps are pressed %d or lighter, the other records from %d "
                              "up",
                              hold.jump_pressure_max, hold.pressure_above_jumps);
        // Readings under the threshold are the leaps plus records_below_jumps, the good ones
        // pressed no firmer than the firmest leap, so that count is the price of the filter. The
        // debounce comes from the longest time between the good records around a leap, since a
        // driver that releases there sees the pen up for about that long: 24300 us gives 25 ms.
        add(judged, "low_pressure_jumps", severity_fail, hold.number, true, hold.first_jump_record,
            format_text("%zu low-pressure jump%s in hold %zu", hold.jumps,
                        hold.jumps == 1 ? "" : "s", hold.number),
            format_text("%s: %zu of its %zu records leap away from the path (up to %.1f px) and "
                        "come back, all of them pressed lighter than the hold's median of %g: the "
                        "position leaps as the pressure drops, a known fault of resistive panels. "
                        "%s: drop, not release, readings lighter than %d (it loses %zu other "
                        "records of the hold). A driver that releases the pen at its threshold "
                        "splits the press in two instead, a bounce: pair it with a debounce of "
                        "%d ms.",
                        hold_name(hold).c_str(), hold.jumps, hold.records, hold.jump_px_max,
                        hold.pressure_median, gap.c_str(), threshold, hold.records_below_jumps,
                        debounce_ms_of(hold.jump_span_us)));
    }
    add_more(judged, "low_pressure_jumps", severity_fail, stats.low_pressure_jumps,
             "low-pressure jumps");
    for (const hold_stats &hold : stats.first_off.first) {
        // Three cases, tried from the most specific: both ends off, only the first, and otherwise
        // the last. The final branch tests nothing and relies on the list holding only holds with
        // at least one end off.
        std::string which =
            hold.first_off && hold.last_off
                ? format_text("its first record lies %.1f px from the second and its last %.1f "
                              "px from the one before",
                              hold.first_off_px, hold.last_off_px)
            : hold.first_off
                ? format_text("its first record lies %.1f px from the second", hold.first_off_px)
                : format_text("its last record lies %.1f px from the one before", hold.last_off_px);
        // The finding can point at one record only: the first one when it is off, even if the last
        // is off too, and otherwise the hold's last record.
        add(judged, "first_sample", severity_marginal, hold.number, true,
            hold.first_off ? hold.first_record : hold.first_record + hold.records - 1,
            format_text("the %s off in hold %zu",
                        hold.first_off && hold.last_off ? "first and last records"
                        : hold.first_off                ? "first record"
                                                        : "last record",
                        hold.number),
            format_text("%s: %s, while the others have settled: a conversion taken before the "
                        "layers settled as the pen pressed or after they parted as it lifted, "
                        "which the user sees as a flick at the start or the end of a tap. Let the "
                        "driver drop each press's first and last readings, or settle longer "
                        "before it converts.",
                        hold_name(hold).c_str(), which.c_str()));
    }
    add_more(judged, "first_sample", severity_marginal, stats.first_off,
             "the first or last record off");
}

// Covers what happens as the pen lands and lifts. Each condition gets a single finding for the
// whole recording, however many holds show it, unlike the findings made hold by hold above.
static void press_findings(judgement &judged, const recording_stats &stats)
{
    const bounce_figures &bounce = stats.bounce;
    // A driver that sends each packet as a press and a release in one frame
    // makes every packet a tap: that is its habit, not the panel bouncing.
    const bool one_frame_habit =
        stats.one_frame_holds >= 2 && 2 * stats.one_frame_holds >= stats.hold_count;
    if (one_frame_habit)
        add(judged, "press_release_together", severity_marginal, 0, false, 0,
            format_text("press and release in one frame in %zu of %zu holds", stats.one_frame_holds,
                        stats.hold_count),
            format_text("%zu of the %zu holds are a single record whose pen-up came with it (less "
                        "than %d ms later): the driver reports each packet as a press and a "
                        "release at once, so the user gets a tap for every packet and no drag. "
                        "That is the driver's or the controller's mode, not the panel: set it to "
                        "report while the panel is touched and to release when it is lifted.",
                        stats.one_frame_holds, stats.hold_count, (int)(together_us / 1000)));
    if (bounce.presses > 0 && !one_frame_habit) {
        // Taken from the longest pen-up inside any of the bouncing presses, so that one setting
        // joins the contacts of them all.
        const int debounce_ms = debounce_ms_of(bounce.longest_gap_us);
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
        // Needs a list that is not empty, which the count above vouches for as long as both are
        // filled together. This hold stands as the example in the message.
        const hold_stats &first = stats.ghosts.first[0];
        // The advice says "below", so the limit must lie one above the firmest ghost listed:
        // ghosts pressed 6, 9 and 7 give highest = 9 and a limit of 10.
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

// The cell where most of the graded holds over good lie, when at least two
// and half of them do.
struct gathering {
    // Set only at the end of the search; the cell and its counts are filled in even when too few
    // holds lie there to call it a gathering.
    bool found = false;
    int row = 0, column = 0;
    size_t outlying = 0, graded = 0; // in that cell
};

// outlying is the number of holds over good on the whole panel, failing and marginal together,
// against which the fullest cell is weighed.
static gathering gathering_of(const recording_stats &stats, size_t outlying)
{
    gathering at;
    // The comparison is strict and starts from 0, so an empty cell is never taken, and of two
    // equally full cells the first one in row order wins.
    for (int row = 0; row < cell_rows; ++row)
        for (int column = 0; column < cell_columns; ++column)
            if (stats.jitter_cells[row][column] > at.outlying) {
                at.outlying = stats.jitter_cells[row][column];
                at.graded = stats.graded_cells[row][column];
                at.row = row;
                at.column = column;
            }
    // With 5 holds over good in all, a cell with 3 of them is a gathering (6 >= 5) and one with 2
    // is not (4 >= 5 fails). The minimum of two keeps a single bad hold from counting as a region.
    at.found = at.outlying >= 2 && 2 * at.outlying >= outlying;
    return at;
}

// A fault in one region: the holds over good gather in a cell and are most
// of the graded holds there, however many good ones lie elsewhere.
static bool regional(const gathering &at)
{
    // A strict majority: 3 over good among 5 graded holds in the cell is regional (6 > 5), 3 among
    // 6 is not.
    return at.found && 2 * at.outlying > at.graded;
}

static std::string gathering_text(const gathering &at)
{
    // The caller puts the result in the middle of a sentence, so an empty string simply leaves the
    // addition out.
    if (!at.found)
        return "";
    // The last pixel is inclusive: column 3 of 40 px cells reads "columns 120 to 159". The text
    // begins with a semicolon because it continues the caller's sentence.
    return format_text("; %zu of them lie in the cell at columns %d to %d, rows %d to %d (of %zu "
                       "graded holds there)%s",
                       at.outlying, at.column * cell_px, at.column * cell_px + cell_px - 1,
                       at.row * cell_px, at.row * cell_px + cell_px - 1, at.graded,
                       regional(at) ? ": most of that cell jitters, a fault of the panel there"
                                    : "");
}

// The levels are settled first, from shares of the graded holds and from where the bad ones lie,
// and only then given to the single holds. A hold over the marginal limit therefore does not fail
// the panel by itself; in a long recording it may be no more than a note.
static void jitter_findings(judgement &judged, const recording_stats &stats)
{
    const size_t graded = stats.graded_holds;
    const size_t failing = stats.jitter_fail.count, marginal = stats.jitter_marginal.count;
    const size_t outlying = failing + marginal;
    // Pass while no more than the share allowed is over good; fail when more
    // than that is over marginal.
    const double allowed = (1 - jitter_pass_share) * (double)graded;
    severity fail_level = (double)failing > allowed    ? severity_fail
                          : (double)outlying > allowed ? severity_marginal
                                                       : severity_info;
    const gathering at = gathering_of(stats, outlying);
    // A regional fault lifts info to marginal, so that many good holds elsewhere cannot hide a bad
    // spot. A level that is already marginal or fail is left as it is.
    if (fail_level == severity_info && regional(at))
        fail_level = severity_marginal;
    // Holds between the two limits never bring a fail, however many there are.
    severity marginal_level =
        (double)outlying > allowed || regional(at) ? severity_marginal : severity_info;
    // Failing holds come first, so they lead the findings. The address of the list tells the two
    // passes apart, so both entries must stay pointers to the members of stats and not to copies.
    const noted *grades[2] = {&stats.jitter_fail, &stats.jitter_marginal};
    for (const noted *list : grades) {
        bool over_marginal = list == &stats.jitter_fail;
        severity level = over_marginal ? fail_level : marginal_level;
        for (const hold_stats &hold : list->first)
            add(judged, "jitter", level, hold.number, true, hold.first_record,
                format_text("jitter %.1f px in hold %zu", hold.jitter_px, hold.number),
                format_text("%s: the pen stayed, and its positions wander %.1f px (RMS) about "
                            "their drift: %s (good up to %g px, marginal up to %g).",
                            hold_name(hold).c_str(), hold.jitter_px,
                            over_marginal ? "too much for a 16 px button"
                                          : "a small button is hit unsteadily",
                            jitter_good_px, jitter_marginal_px));
        add_more(judged, "jitter", level, *list,
                 over_marginal ? "jitter over 2 px" : "jitter over 1 px");
    }
    // Built once because three of the messages below quote the rule; its numbers come from the
    // constants, so the text follows when they change.
    const std::string grading = format_text(
        "a hold is graded when the pen stayed for %zu records or more over %d ms or more",
        jitter_min_records, (int)(jitter_min_us / 1000));
    if (graded == 0) {
        // Still holds that were all too short deserve a hint on how to record; without any still
        // hold, say with strokes only, jitter is not mentioned at all.
        if (stats.still_holds > 0)
            add(judged, "jitter", severity_info, 0, false, 0, "no hold long enough for jitter",
                format_text("No hold where the pen stayed is long enough to tell its jitter (%s): "
                            "hold the pen still for longer.",
                            grading.c_str()));
        return;
    }
    // The good case gets a note as well, so that the reader sees jitter was measured and how near
    // the limit its worst hold came.
    if (outlying == 0) {
        add(judged, "jitter", severity_info, stats.worst_jitter_hold, false, 0,
            format_text("jitter up to %.1f px", stats.worst_jitter_px),
            format_text("The readings keep still while the pen does: %zu graded hold%s (%s), the "
                        "largest jitter %.1f px RMS (hold %zu), good up to %g px.",
                        graded, graded == 1 ? "" : "s", grading.c_str(), stats.worst_jitter_px,
                        stats.worst_jitter_hold, jitter_good_px));
        return;
    }
    // Stays at info even when the panel fails: the verdict and its reasons come from the findings
    // on single holds, and this one only shows the arithmetic behind their level.
    add(judged, "jitter_share", severity_info, 0, false, 0,
        format_text("%zu of %zu graded holds over %g px jitter", outlying, graded, jitter_good_px),
        format_text("%zu of the %zu graded holds (%s) jitter over %g px, %zu of them over %g px; "
                    "the panel passes when %.0f %% of them are good, fails when more than %.0f %% "
                    "are over %g px, and is marginal when most of the graded holds of one cell "
                    "are over %g px%s.",
                    outlying, graded, grading.c_str(), jitter_good_px, failing, jitter_marginal_px,
                    100 * jitter_pass_share, 100 * (1 - jitter_pass_share), jitter_marginal_px,
                    jitter_good_px, gathering_text(at).c_str()));
}

// The holds arrive already picked as not straight; no threshold is tested here, and ruler_percent
// appears only in the text.
static void line_findings(judgement &judged, const recording_stats &stats)
{
    for (const hold_stats &hold : stats.not_straight.first) {
        // A stroke can break the limit by either measure, so the summary takes the larger: 1.4 %
        // from the fitted line and 2.6 % from the line through the ends reads 2.6 %. Quoting the
        // fitted one alone could show a figure under the limit.
        double worst = std::max(hold.line.max_percent, hold.line.chord_percent);
        add(judged, "not_straight", severity_fail, hold.number, true, hold.first_record,
            format_text("hold %zu not straight (%.1f %%)", hold.number, worst),
            format_text(
                "%s, drawn along a ruler, strays up to %.1f px (%.1f %% of its %.0f px) from "
                "its fitted line, RMS %.1f px, and up to %.1f px (%.1f %%) from the line through "
                "its settled ends: over %g %%, the panel's resistive layer is uneven (or the pen "
                "left the ruler).",
                hold_name(hold).c_str(), hold.line.max_px, hold.line.max_percent,
                hold.line.length_px, hold.line.rms_px, hold.line.chord_max_px,
                hold.line.chord_percent, ruler_percent));
    }
    add_more(judged, "not_straight", severity_fail, stats.not_straight, "strokes not straight");
}

// This order is shared by the four-element arrays of distances in the functions below, which use
// one index for both, so a change here has to be made in all of them.
static const char *edge_names[4] = {"left", "right", "top", "bottom"};

// A raw reading as the driver may have meant it: a value past 32767 in the
// record's 16 bits is a negative one sent as unsigned.
static std::string raw_text(int raw)
{
    // Subtracting 65536 undoes the wrap of 16 bits: 65530 is shown as "65530 (-6 as a signed
    // reading)".
    return raw > 32767 ? format_text("%d (%d as a signed reading)", raw, raw - 65536)
                       : format_text("%d", raw);
}

// Gives at most one finding: a short edge, or else a list of how near the presses came. It works
// on the raw distances, so an offset cannot make an edge look short here; offset_edges deals with
// that case.
static void edge_findings(judgement &judged, const recording_stats &stats)
{
    if (!stats.has_reach)
        return;
    const int reach[4] = {stats.left_px, stats.right_px, stats.top_px, stats.bottom_px};
    int reached = 0, short_edge = -1, far_edges = 0;
    // An edge 16 to 30 px away counts neither as reached nor as far, so a recording with one such
    // edge gets the plain list and not a failure.
    for (int e = 0; e < 4; ++e) {
        if (reach[e] <= edge_reached_px)
            ++reached;
        if (reach[e] > edge_short_px) {
            // Holds the last far edge found, which is the right one only while far_edges is 1; the
            // test below requires that before it uses the index.
            short_edge = e;
            ++far_edges;
        }
    }
    if (reached == 0)
        return; // a tap test: no edge was tried
    // Distances of 4, 9, 42 and 12 make the top edge short. With 75 in place of 42 the edge counts
    // as not tried, and only the list is given.
    if (reached == 3 && far_edges == 1 && reach[short_edge] <= edge_tried_px) {
        std::string how;
        // Raw y grows upwards while screen rows count downwards, so the top edge goes with the
        // highest raw y and the bottom edge with the lowest. Raw x runs the same way as the
        // columns.
        switch (short_edge) {
        case 0:
            how = format_text("raw x bottoms out at %d, so columns 0 to %d cannot be reached",
                              stats.reach_raw_x_min, reach[0] - 1);
            break;
        case 1:
            // 42 px short on a screen 320 wide gives 320 - 42 = 278, so columns 278 to 319 are
            // lost: 42 of them, as the distance says.
            how = format_text("raw x tops out at %d, so columns %d to 319 cannot be reached",
                              stats.reach_raw_x_max, panel_width - reach[1]);
            break;
        case 2:
            how = format_text("raw y tops out at %d, so rows 0 to %d cannot be reached",
                              stats.reach_raw_y_max, reach[2] - 1);
            break;
        default:
            how = format_text("raw y bottoms out at %d, so rows %d to 239 cannot be reached",
                              stats.reach_raw_y_min, panel_height - reach[3]);
        }
        add(judged, "edge_short", severity_fail, 0, false, 0,
            format_text("the %s edge cannot be reached", edge_names[short_edge]),
            format_text("The %s edge: %s, while the other three edges are reached within %d px "
                        "(the raw readings, apart from the offsets). The panel's range there is "
                        "narrower than the span %d to %d the utility assumes: a worn or cracked "
                        "layer along that edge, or a panel of another range.",
                        edge_names[short_edge], how.c_str(), edge_reached_px, panel_raw_low,
                        panel_raw_high));
        return;
    }
    std::string near;
    for (int e = 0; e < 4; ++e)
        near += format_text("%s%s %d px", e == 0 ? "" : ", ", edge_names[e], reach[e]);
    add(judged, "edges", severity_info, 0, false, 0, format_text("%d edges reached", reached),
        format_text("The raw readings come this near the edges: %s (within %d px counts as "
                    "reached; an edge is short when the presses stop %d to %d px from it while "
                    "the other three are reached, and not tried beyond that).",
                    near.c_str(), edge_reached_px, edge_short_px + 1, edge_tried_px));
}

// Looks at the readings twice: first at the extent of all pressed records, where a wild value
// shows, then at the reach without jumps and ghosts, which tells the panel's true range. The check
// for the converter's ends comes last.
static void span_findings(judgement &judged, const recording_stats &stats)
{
    if (!stats.has_extent)
        return;
    const int span = panel_raw_high - panel_raw_low;
    const char axes[2] = {'x', 'y'};
    const int highs[2] = {stats.x_max, stats.y_max};
    bool nonsense[2] = {false, false};
    for (int a = 0; a < 2; ++a) {
        // The margin is a tenth of the span, in raw units: 375 for a span of 3750. Readings
        // between the top of the span and this limit are left to the second loop.
        if (highs[a] <= panel_raw_high + span / 10)
            continue;
        // Remembered so that the second loop skips this axis: a range stretched by nonsense should
        // not also bring the advice to calibrate for a wider panel.
        nonsense[a] = true;
        add(judged, "out_of_span", severity_fail, 0, false, 0,
            format_text("%c readings reach %d", axes[a], highs[a]),
            format_text("%c readings reach %s, far beyond the assumed span %d to %d: the "
                        "utility shows those presses far off the screen. A working panel does "
                        "not read that; look for a loose contact or a driver that reports "
                        "nonsense as the pen lifts.",
                        axes[a], raw_text(highs[a]).c_str(), panel_raw_low, panel_raw_high));
    }
    if (!stats.has_reach)
        return;
    // How far the raw readings (without jumps and ghosts) run past each edge
    // of the screen, in px: a panel of a wider range shows the presses near
    // its edges off the screen.
    const int beyond[4] = {-stats.left_px, -stats.right_px, -stats.top_px, -stats.bottom_px};
    const int reach_lows[2] = {stats.reach_raw_x_min, stats.reach_raw_y_min};
    const int reach_highs[2] = {stats.reach_raw_x_max, stats.reach_raw_y_max};
    for (int a = 0; a < 2; ++a) {
        if (nonsense[a])
            continue;
        // Low and high are meant in raw units. For x they are left and right; for y the low
        // readings lie at the bottom edge (3) and the high ones at the top (2).
        int low_edge = a == 0 ? 0 : 3, high_edge = a == 0 ? 1 : 2;
        std::string which;
        for (int e : {low_edge, high_edge})
            if (beyond[e] > beyond_screen_px)
                which +=
                    format_text("%s%d %s nearest the %s edge", which.empty() ? "" : " and the ",
                                beyond[e], a == 0 ? "columns" : "rows", edge_names[e]);
        // which is filled only by an edge overrun by more than beyond_screen_px. A smaller overrun
        // falls to the branch after it and is merely noted, as it moves presses by a few pixels at
        // most.
        if (!which.empty())
            add(judged, "wide_range", severity_marginal, 0, false, 0,
                format_text("%c range wider than the span", axes[a]),
                format_text("%c readings run from %d to %d, beyond the span %d to %d the utility "
                            "assumes: presses in the %s of the panel are shown off the screen, "
                            "and a control at the screen's edge is hit that far in. Calibrate the "
                            "range the panel has in the driver (or the utility's span).",
                            axes[a], reach_lows[a], reach_highs[a], panel_raw_low, panel_raw_high,
                            which.c_str()));
        else if (reach_lows[a] < panel_raw_low || reach_highs[a] > panel_raw_high)
            add(judged, "out_of_span", severity_info, 0, false, 0,
                format_text("%c readings just beyond the span", axes[a]),
                format_text("Some %c readings lie beyond the assumed span %d to %d (%d to %d): "
                            "those presses are shown just off the screen.",
                            axes[a], panel_raw_low, panel_raw_high, reach_lows[a], reach_highs[a]));
    }
    // Both limits must be met: 3 rail readings among 30 pressed records are enough (30 >= 30), 3
    // among 31 are not. The minimum of 3 keeps a stray reading in a short recording from failing
    // the panel.
    if (stats.rail_records >= 3 && 10 * stats.rail_records >= stats.pressed_records)
        add(judged, "rail", severity_fail, 0, false, 0,
            format_text("%zu readings at the converter's rail", stats.rail_records),
            format_text("%zu of the %zu pressed records read raw x or y within %d of 0 or %d, the "
                        "ends of the converter: no press reads there, an open layer or a floating "
                        "line does. Check the panel's flex and connector, and that the "
                        "controller's lines are driven.",
                        stats.rail_records, stats.pressed_records, rail_counts, converter_max));
}

// The edges that the offsets, not the panel's range, keep the presses from:
// reached by the raw readings, short as shown.
static std::string offset_edges(const recording_stats &stats)
{
    if (!stats.has_reach)
        return "";
    // The same edges measured twice, without and with the offsets; only the difference between the
    // two can put the blame on the offset.
    const int raw[4] = {stats.left_px, stats.right_px, stats.top_px, stats.bottom_px};
    const int shown[4] = {stats.shown_left_px, stats.shown_right_px, stats.shown_top_px,
                          stats.shown_bottom_px};
    std::string edges;
    // A left edge reached within 6 px raw but shown 44 px short is listed. Each entry brings its
    // own leading space, and a comma goes before the later ones only.
    for (int e = 0; e < 4; ++e)
        if (raw[e] <= edge_reached_px && shown[e] > edge_short_px)
            edges += format_text("%s the %s edge %d px short", edges.empty() ? "" : ",",
                                 edge_names[e], shown[e]);
    if (edges.empty())
        return "";
    // Starts with a space because the caller appends it to a finished sentence, where "it" refers
    // to the offset just described.
    return " With it the utility shows" + edges +
           ", though the panel's readings reach it: the offset, not the range, is the cause.";
}

static void calibration_findings(judgement &judged, const recording_stats &stats)
{
    // Without a pen-up there are no offsets to judge, so the two findings further down, which
    // quote the calibration record, must not be reached.
    if (!stats.calibrated) {
        add(judged, "no_calibration", severity_marginal, 0, false, 0, "no pen-up record",
            "No record has pressure 0, so the utility never calibrates and never shows "
            "\"Touchscreen not pressed\": its offsets stay 0,0. A panel that reports no pen-up "
            "leaves the last press on the screen.");
        return;
    }
    std::string shift = shift_of(stats.offset_x, stats.offset_y);
    // The length of the shift on the screen: offsets of -4,-3 give 5 px. The factors are made
    // double before they are multiplied, since the square of a wild 16-bit reading would not fit
    // an int.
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
                        shift.c_str(), moved, large_offset_px) +
                offset_edges(stats));
    else
        add(judged, "calibration", severity_info, 0, true, stats.calibration_record,
            format_text("offsets %d,%d", stats.offset_x, stats.offset_y),
            format_text(
                "The first pen-up record (record %zu) gives offsets %d,%d: the utility shows "
                "every press %s.",
                stats.calibration_record, stats.offset_x, stats.offset_y, shift.c_str()));
}

// Goes from the cases with no rate to tell, which return early, to the findings that quote the
// median interval. That figure means something only once has_rate_median has been checked.
static void rate_findings(judgement &judged, const recording_stats &stats)
{
    if (!stats.timed) {
        add(judged, "no_timing", severity_info, 0, false, 0, "no timing",
            "A plain copy has no timing: record with 'touchpanel record' to see the panel's "
            "rate and its gaps.");
        return;
    }
    // Does not return: records that waited in the driver say nothing about the pace, but those
    // after them still do.
    if (stats.backlog_records > 0)
        add(judged, "backlog", severity_info, 0, true, 0,
            format_text("a backlog of %zu records", stats.backlog_records),
            format_text("The first %zu records came at once: they waited in the driver before the "
                        "recording began. They count as records, not for the rate.",
                        stats.backlog_records));
    // The median needs at least one interval that was not delivered together, so a single record,
    // or a recording that came in one burst, ends here.
    if (!stats.has_rate_median) {
        add(judged, "rate", severity_info, 0, false, 0, "no rate",
            stats.records < 2 ? "One record: no rate to tell."
                              : "All records came together: no rate to tell.");
        return;
    }
    // Reported apart from the gaps and without returning, so a recording can have both this note
    // and real gaps, or this note and a steady rate.
    if (stats.still_pauses > 0)
        add(judged, "still_finger", severity_info, 0, true, stats.longest_still_record,
            format_text("%zu still-finger pause%s", stats.still_pauses,
                        stats.still_pauses == 1 ? "" : "s"),
            format_text("%zu interval%s over %g times the usual %.1f ms came within a press with "
                        "the position and pressure the same on both sides (the longest, %.1f ms "
                        "before record %zu): the evdev device sends only what changed, so a still "
                        "finger sends nothing. They are no gaps.",
                        stats.still_pauses, stats.still_pauses == 1 ? "" : "s", long_gap_factor,
                        stats.interval_median_ms, stats.longest_still_ms,
                        stats.longest_still_record));
    if (stats.long_gaps == 0) {
        add(judged, "rate", severity_info, 0, false, 0,
            format_text("%.1f records a second", stats.rate_median_hz),
            format_text("Records come at a steady rate: no interval is over %g times the usual "
                        "%.1f ms (the longest is %.1f ms).",
                        long_gap_factor, stats.interval_median_ms, stats.longest_gap_ms));
        return;
    }
    // The longest gap alone sets the level: marginal when the pen was down on both sides of it,
    // info otherwise, because a pause with the pen up may be the normal habit of a panel that
    // reports only presses.
    add(judged, "gaps", stats.longest_gap_pressed ? severity_marginal : severity_info, 0, true,
        stats.longest_gap_record,
        format_text("%zu gap%s in the rate", stats.long_gaps, stats.long_gaps == 1 ? "" : "s"),
        format_text(
            "Gaps in the rate: %zu interval%s over %g times the usual %.1f ms. The longest, "
            "%.1f ms before record %zu, came %s.",
            stats.long_gaps, stats.long_gaps == 1 ? " is" : "s are", long_gap_factor,
            stats.interval_median_ms, stats.longest_gap_ms, stats.longest_gap_record,
            stats.longest_gap_pressed
                ? "while the pen was down: the driver stopped delivering during a press (or, "
                  "in a recording imported from evdev events, which come only when a value "
                  "changes, the pen was held quite still)"
                : "with the pen up: a panel that reports only while pressed pauses like "
                  "this, one that reports all the time has stalled"));
}

// The order of the calls is the order of the findings, and so also the order of the reasons in the
// verdict line. Each group reads only stats and appends to judged, so none depends on what another
// has found.
judgement judge(const recording_stats &stats)
{
    judgement judged;
    // Nothing else can be said without records, and the checks below would add misleading notes,
    // such as a missing pen-up, to a recording that is simply empty.
    if (stats.records == 0) {
        add(judged, "no_records", severity_fail, 0, false, 0, "no records",
            "No records: the driver delivered nothing, not even pen-ups. Look at the driver and "
            "the controller, not the panel.");
        return judged;
    }
    // Goes on after this finding: the pen-ups still tell the calibration and, in a timed
    // recording, the rate, while the checks that need presses find empty lists or unset flags and
    // add nothing.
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
    // Only findings as grave as the verdict count as reasons: with two fails and a marginal note,
    // the two fail summaries are joined by a semicolon and the note is left out.
    for (const finding &found : judged.findings)
        if (found.level == judged.verdict)
            reasons += (reasons.empty() ? "" : "; ") + found.summary;
    return reasons;
}

} // namespace touchpanel
