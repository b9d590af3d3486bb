// Records for the tests of the utility's mapping and status line.
#ifndef TOUCHTEST_TESTS_TOUCH_STATE_H
#define TOUCHTEST_TESTS_TOUCH_STATE_H

#include "touch_sample.h"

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
