// touchpanel watch: a line for each record as it arrives, with where the
// utility shows it; with the hold figures, also the running figures of the
// hold under way (each record at a fixed cost, however long the hold), a
// mark where a record jumped, and a summary when the hold ends.
#ifndef TOUCHPANEL_WATCH_H
#define TOUCHPANEL_WATCH_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "figures.h"
#include "recording.h"

struct watch_state {
    bool hold_figures = false;
    bool timing_made_up = false; // a plain copy: the hold's figures give no time
    double outlier_px = 10;
    size_t holds = 0; // holds begun so far
    // The hold under way: its readings (for its summary at the end), the
    // running mean and sum of squared distances from it (Welford), and
    // the jumps seen so far.
    std::vector<hold_reading> hold;
    double mean_x = 0, mean_y = 0, squares = 0;
    size_t jumps = 0;
};

// Starts a new watch: the utility's mapping as in a new process.
void start_watching(watch_state &state, bool hold_figures, double outlier_px);

// The text (one line, or two when a hold has just ended) for the next record.
// `record.time_us` counts from the first record.
std::string watch_record(watch_state &state, const timed_record &record);

// What watch says when nothing came for a while from `name`, a character
// device (the driver's node) or a FIFO (the stand-in's).
std::string silence_hint(const std::string &name, bool character_device);

#endif
