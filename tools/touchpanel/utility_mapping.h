// Where the utility shows a record: its own mapping (touchtest_core), run
// over a recording from the state of a new process, so that the first pen-up
// record calibrates exactly as it does on the device.
#ifndef TOUCHPANEL_UTILITY_MAPPING_H
#define TOUCHPANEL_UTILITY_MAPPING_H

#include "recording.h"

struct mapped_record {
    int x, y;               // screen position (shown only when pressed)
    int pressure, pad;      // raw
    bool calibrates;        // this record set the offsets
    int offset_x, offset_y; // the offsets after this record
};

// Puts the utility's mapping state back to that of a new process.
void start_mapping_afresh();

// Maps the next record of a recording, as the utility would on its arrival.
mapped_record map_like_the_utility(const timed_record &record);

#endif
