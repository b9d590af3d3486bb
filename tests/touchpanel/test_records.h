// Records and recordings for the tests: records made up on the spot, and
// the recordings made for the tests (tests/touchpanel/recordings).
#ifndef TOUCHPANEL_TESTS_TEST_RECORDS_H
#define TOUCHPANEL_TESTS_TEST_RECORDS_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "device_events.h"
#include "recording.h"

// The folder of the recordings made for the tests.
const std::string fixtures = TOUCHPANEL_FIXTURES;

// A record that arrived `time_us` after the first, with the given fields.
inline timed_record record_of(int64_t time_us, uint16_t pressure, uint16_t x, uint16_t y,
                              uint16_t pad = 0)
{
    timed_record record;
    record.time_us = time_us;
    encode_record(pressure, x, y, pad, record.bytes);
    return record;
}

// The recording at `path`; a recording that does not load fails the test
// (and gives an empty one).
inline recording load(const std::string &path)
{
    recording loaded;
    std::string error;
    EXPECT_TRUE(load_recording(path, 10000, loaded, error)) << error;
    return loaded;
}

#endif
