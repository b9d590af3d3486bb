// Puts the utility's mapping state back to that of a fresh process.
#ifndef TOUCHTEST_TESTS_TOUCH_STATE_H
#define TOUCHTEST_TESTS_TOUCH_STATE_H

#include "stand_in_events.h" // sample_of
#include "touch_sample.h"

inline void reset_mapping_state()
{
    calibration_pending = 1;
    offset_x = offset_y = screen_x = screen_y = 0;
    reset_touch_reader();
}

#endif
