// Panels with one fault each, as the guided test's tests press them: the raw
// reading each gives for a press at a point of the screen, and the records
// of a press as its driver sends them.
#ifndef TOUCHTARGETS_TESTS_PANEL_MODEL_H
#define TOUCHTARGETS_TESTS_PANEL_MODEL_H

#include <vector>

#include "device_events.h"
#include "target_test.h"

enum panel_fault {
    healthy,     // the span 200 to 3950 the utility assumes, the right way round
    swapped,     // x and y exchanged
    x_reversed,  // x runs from 3950 at the left to 200 at the right
    y_reversed,  // y runs from 200 at the top to 3950 at the bottom
    shifted,     // every reading moved by raw (+250, -200): 21 px right, 12 down
    narrow,      // both ranges shrunk to 60 % around the centre
    dead_corner, // nothing from around the bottom right target (299, 219)
};

// The reading a press at `at` gives: false when the panel gives none there.
bool panel_reading(panel_fault fault, screen_point at, raw_point &raw);

// The healthy panel's reading for `at`: the smallest raw x and y that the
// utility maps onto `at` without offsets.
raw_point ideal_reading(screen_point at);

// A press held at `raw` for `records` pressed records, each within a raw
// unit or two of it, then a pen-up at `pen_up`.
std::vector<touch_sample> still_press(raw_point raw, int records, raw_point pen_up);

// A press that starts still at `raw` and slides `slide_px` to the right in
// its middle, then a pen-up at `pen_up`.
std::vector<touch_sample> sliding_press(raw_point raw, int slide_px, raw_point pen_up);

// Takes `records` into `run` as arrived at `at_ms`, then looks at the run
// just after the bounce window (bounce_gap_ms + 1 later), when a press that
// ended is judged; the steps that did something are added to `steps` when
// it is given.
void feed(target_run &run, const std::vector<touch_sample> &records, long long at_ms,
          std::vector<run_step> *steps = nullptr);

// A finished run of `fault` over `count` targets after a first pen-up at
// `pen_up`, each target pressed still for 14 records as the panel reads it,
// or given up where the panel gives nothing.
target_run pressed_run(panel_fault fault, int count, raw_point pen_up);

#endif
