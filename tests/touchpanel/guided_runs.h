// Guided recordings made up entry by entry as touchtargets writes them, for
// the tests of what touchpanel makes of them.
#ifndef TOUCHPANEL_TEST_GUIDED_RUNS_H
#define TOUCHPANEL_TEST_GUIDED_RUNS_H

#include <string>

#include "guided_recording.h"
#include "recording.h"

inline std::string entry_of_mark(const guided_mark &mark)
{
    uint8_t entry[guided_entry_size];
    encode_guided_mark(mark, entry);
    return std::string((const char *)entry, sizeof entry);
}

inline std::string entry_of_record(long long time_us, uint16_t pressure, uint16_t x, uint16_t y)
{
    uint8_t entry[guided_entry_size];
    encode_guided_record(time_us, sample_of(pressure, x, y), entry);
    return std::string((const char *)entry, sizeof entry);
}

const std::string guided_header(guided_recording_magic, guided_header_size);

inline std::string run_start(int targets = 5, long long target_ms = 20000, double max_error_px = 8)
{
    return guided_header + entry_of_mark(guided_run_mark(0, targets, target_ms, max_error_px)) +
           entry_of_mark(guided_target_mark(0, 1, 20, 20));
}

// A run of 5 targets: a pen-up, a still press of 12 records on the first
// target read as the utility expects it, and its lift.
inline std::string first_target_taken()
{
    std::string data = run_start() + entry_of_record(5000, 0, 200, 200);
    for (int r = 0; r < 12; ++r)
        data += entry_of_record(10000 + r * 10000, 400, 435, 3638);
    // The next target comes once the lift's bounce window has closed.
    return data + entry_of_record(200000, 0, 200, 200) +
           entry_of_mark(guided_target_mark(260000, 2, 299, 20));
}

const int five_targets[5][2] = {{20, 20}, {299, 20}, {299, 219}, {20, 219}, {160, 120}};

// A whole run of 5 targets as touchtargets writes it: a pen-up at raw
// (200, 200) (no offsets), then each target pressed still for 12 records
// `off_px` right of it and lifted, the next target's mark 60 ms after the lift
// (its bounce window closed), and the judged mark so after the last lift, its verdict
// `device_pass`.
inline std::string whole_run(int off_px, bool device_pass)
{
    std::string data = run_start() + entry_of_record(5000, 0, 200, 200);
    long long time = 10000;
    for (int t = 0; t < 5; ++t) {
        for (int r = 0; r < 12; ++r)
            data +=
                entry_of_record(time += 10000, 400, raw_x_of_column(five_targets[t][0] + off_px),
                                raw_y_of_row(five_targets[t][1]));
        data += entry_of_record(time += 10000, 0, 200, 200);
        time += 60000; // the lift's bounce window closes
        data += t < 4 ? entry_of_mark(guided_target_mark(time, t + 2, five_targets[t + 1][0],
                                                         five_targets[t + 1][1]))
                      : entry_of_mark(guided_judged_mark(time, device_pass));
    }
    return data;
}

#endif
