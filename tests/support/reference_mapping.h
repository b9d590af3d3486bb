// A model of the utility's mapping for the checks that set what it shows
// against what it should show (the soak, the record path's fuzz check). It
// is written out apart from the utility's code: 64-bit arithmetic, and the
// division toward zero spelled out rather than left to the operator it
// checks.
//
// Raw x from 200 to 3950 runs across the 320 columns, raw y from 200 to 3950
// up the 240 rows; the first whole record that reports no touch sets the
// offsets, at a quarter of that scale, which are subtracted from every
// position from then on.
#ifndef TOUCHTEST_SUPPORT_REFERENCE_MAPPING_H
#define TOUCHTEST_SUPPORT_REFERENCE_MAPPING_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "touch_sample.h"

struct reference_mapping {
    bool calibrated = false;
    int64_t offset_x = 0, offset_y = 0;
};

// A whole record has just arrived: the first one with pressure 0 calibrates.
void reference_record_arrived(reference_mapping &mapping, const touch_sample &record);

// Where `record` lands on the screen with the offsets as they are.
int64_t reference_screen_x(const reference_mapping &mapping, const touch_sample &record);
int64_t reference_screen_y(const reference_mapping &mapping, const touch_sample &record);

// The status line the utility shows for `record` with the offsets as they
// are: "Touchscreen not pressed", or "X:..,Y:..,pressure:..,pad:..".
std::string reference_status_line(const reference_mapping &mapping, const touch_sample &record);

// The same line written into `line`, terminated, without allocating (for the
// checks that run it on every pass of millions); returns its length. Room
// for the longest line that 64-bit positions can make.
const size_t reference_line_room = 80;
size_t reference_status_text(const reference_mapping &mapping, const touch_sample &record,
                             char (&line)[reference_line_room]);

#endif
