// The lines of touchpanel watch: one a record, with its time, its raw fields
// and where the utility shows it; with the hold figures, also the running
// spread and rate of the hold the record belongs to, and a summary when the
// hold ends.
#ifndef TOUCHPANEL_WATCH_LINE_H
#define TOUCHPANEL_WATCH_LINE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "recording.h"
#include "stats.h"

struct watch_state {
    bool hold_figures = false;
    bool timing_made_up = false; // a plain copy: the hold's figures give no time
    double outlier_px = 10;
    // The hold under way (pressed records since the last pen-up).
    size_t holds = 0; // holds begun so far
    int64_t hold_first_us = 0, hold_last_us = 0;
    std::vector<screen_point> hold_points;
};

// Starts a new watch: the utility's mapping as in a new process.
void start_watching(watch_state &state, bool hold_figures, double outlier_px);

// The text (one line, or two when a hold has just ended) for the next record.
// `record.time_us` counts from the first record.
std::string watch_record(watch_state &state, const timed_record &record);

#endif
