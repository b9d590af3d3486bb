// Recording records made up for the tests.
#ifndef TOUCHPANEL_TESTS_TEST_RECORDS_H
#define TOUCHPANEL_TESTS_TEST_RECORDS_H

#include <stdint.h>

#include "recording.h"
#include "stand_in_events.h"

// A record that arrived `time_us` after the first, with the given fields.
inline timed_record record_of(int64_t time_us, uint16_t pressure, uint16_t x, uint16_t y,
                              uint16_t pad = 0)
{
    timed_record record;
    record.time_us = time_us;
    encode_record(pressure, x, y, pad, record.bytes);
    return record;
}

#endif
