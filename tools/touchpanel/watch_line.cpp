/*
 * Turns each record into text for a person: its time, pressure and raw position, and where the
 * mapping puts it. Every record, pressed or not, goes through the same mapping, which
 * start_watching resets. With the hold figures on, pressed records gather in the state until one
 * with pressure 0 comes, and the text of that record carries the closing summary.
 */
#include "watch_line.h"

#include <stdio.h>

#include "recording.h"

void start_watching(watch_state &state, bool hold_figures, double outlier_px)
{
    // This clears timing_made_up too, so a caller sets that flag after this call.
    state = watch_state();
    state.hold_figures = hold_figures;
    state.outlier_px = outlier_px;
    start_mapping_afresh();
}

// "hold 3: 25 records in 0.240 s, 104.2 a second, spread 1.8 px, 0 outliers",
// or "hold 3 ended: ..." once it has.
static std::string hold_summary(const watch_state &state, bool ended)
{
    size_t records = state.hold_points.size();
    spread_figures spread = spread_of(state.hold_points, state.outlier_px);
    double seconds = (double)(state.hold_last_us - state.hold_first_us) / 1e6;
    char rate[48] = "no rate yet";
    // The rate counts the gaps between records: 25 records over 0.240 s give 24 / 0.240 = 100.0 a
    // second. A single record spans no time and keeps the text above.
    if (seconds > 0)
        snprintf(rate, sizeof rate, "%.1f a second", (double)(records - 1) / seconds);
    char text[160];
    if (state.timing_made_up) {
        snprintf(text, sizeof text,
                 "hold %zu%s: %zu record%s, no timing, spread %.1f px, %zu outlier%s", state.holds,
                 ended ? " ended" : "", records, records == 1 ? "" : "s", spread.spread_px,
                 spread.outliers, spread.outliers == 1 ? "" : "s");
        return text;
    }
    snprintf(text, sizeof text,
             "hold %zu%s: %zu record%s in %.3f s, %s, spread %.1f px, %zu outlier%s", state.holds,
             ended ? " ended" : "", records, records == 1 ? "" : "s", seconds, rate,
             spread.spread_px, spread.outliers, spread.outliers == 1 ? "" : "s");
    return text;
}

std::string watch_record(watch_state &state, const timed_record &record)
{
    mapped_record shown = map_like_the_utility(record);
    char line[160];
    snprintf(line, sizeof line, "%9.3f  pressure %5d  x %5u  y %5u  pad %5d  ",
             (double)record.time_us / 1e6, shown.pressure, record_sample(record).x,
             record_sample(record).y, shown.pad);
    std::string text = line + where_shown(shown);
    if (!state.hold_figures)
        return text + "\n";

    if (shown.pressure != 0) {
        if (state.hold_points.empty()) {
            ++state.holds;
            state.hold_first_us = record.time_us;
        }
        state.hold_last_us = record.time_us;
        state.hold_points.push_back({shown.x, shown.y});
        return text + "   " + hold_summary(state, false) + "\n";
    }
    if (!state.hold_points.empty()) {
        text += "\n           " + hold_summary(state, true);
        // Cleared only after the summary has read them. An empty list is what makes the next
        // pressed record begin a new hold.
        state.hold_points.clear();
    }
    return text + "\n";
}
