// Puts the utility's mapping state back to that of a fresh process.
#ifndef TOUCHTEST_TESTS_TOUCH_STATE_H
#define TOUCHTEST_TESTS_TOUCH_STATE_H

#include "touch_sample.h"

inline void reset_mapping_state()
{
    calibration_pending = 1;
    offset_x = offset_y = screen_x = screen_y = 0;
    reset_touch_reader();
}

inline touch_sample sample_of(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad = 0)
{
    touch_sample sample = {};
    sample.pressure = pressure;
    sample.x = x;
    sample.y = y;
    sample.pad = pad;
    return sample;
}

#endif
