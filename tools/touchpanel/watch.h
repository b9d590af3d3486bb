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

namespace touchpanel
{

// Which records get a line: every one; every pressed one and the first
// pen-up of each run, the rest of the run folded into one line that counts
// them (the default on a terminal, where a panel's stream of pen-ups would
// scroll the presses away); or only the pressed ones.
enum watch_shown { watch_every, watch_changes, watch_pressed };

struct watch_state {
    bool hold_figures = false;
    bool timing_made_up = false; // a plain copy: the hold's figures give no time
    double outlier_px = 10;
    watch_shown shown = watch_every;
    // Numbered as stats numbers them: records from 0, holds from 1.
    size_t index = 0;     // of the next record
    size_t holds = 0;     // holds begun so far
    bool pressed = false; // the record before was pressed
    // The pen-ups of the run under way left unshown so far.
    size_t folded = 0, folded_first = 0, folded_last = 0;
    int64_t folded_first_us = 0, folded_last_us = 0;
    std::string folded_line; // the line of the first of them
    // The hold under way: its readings (for its summary at the end), the
    // running mean and sum of squared distances from it (Welford), and
    // the jumps seen so far.
    std::vector<hold_reading> hold;
    double mean_x = 0, mean_y = 0, squares = 0;
    size_t jumps = 0;
};

// Starts a new watch: the utility's mapping as in a new process.
void start_watching(watch_state &state, bool hold_figures, double outlier_px,
                    watch_shown shown = watch_every);

// The line that names the columns, printed first.
std::string watch_heading(const watch_state &state);

// The text for the next record (its line, and the hold's figures when a
// hold has just ended, or the line of the pen-ups folded before it; nothing
// for a record that is folded or not shown). `record.time_us` counts from
// the first record. Every line fits console_columns.
std::string watch_record(watch_state &state, const timed_record &record);

// What is still to say when the input ends: the pen-ups folded at its end.
std::string watch_end(watch_state &state);

// What watch says when nothing came for a while from `name`, a character
// device (the driver's node) or a FIFO (the stand-in's).
std::string silence_hint(const std::string &name, bool character_device);

} // namespace touchpanel

#endif
