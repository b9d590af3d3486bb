/*
 * Runs records one at a time through the utility's mapping, whose shared state carries over
 * between calls, so a recording is mapped in order after one reset.
 */
#include "utility_mapping.h"

#include <string.h>

#include "touch_sample.h"

void start_mapping_afresh()
{
    reset_touch_state();
}

mapped_record map_like_the_utility(const timed_record &record)
{
    touch_sample sample;
    static_assert(sizeof sample == sizeof record.bytes, "one record");
    memcpy(&sample, record.bytes, sizeof sample);
    // Decided before the mapping call, while calibration_pending still tells the state this record
    // meets.
    bool calibrates = calibration_pending && sample.pressure == 0;
    map_touch_sample(&sample, 1);
    mapped_record mapped;
    mapped.x = screen_x;
    mapped.y = screen_y;
    mapped.pressure = sample.pressure;
    mapped.pad = sample.pad;
    mapped.calibrates = calibrates;
    mapped.offset_x = offset_x;
    mapped.offset_y = offset_y;
    return mapped;
}
