/*
 * Turns a point of the screen into the raw reading a healthy or faulty panel gives, wraps readings
 * into pressed records with a closing pen-up, and drives a target_run with them. pressed_run joins
 * these steps: one pen-up comes first and sets the offsets, then each target goes through
 * panel_reading and still_press into feed. The times are made up by the callers.
 */
#include "panel_model.h"

// The target at (20, 20) gives raw (435, 3638): 75000 / 320 = 234.4 becomes 235, while raw x 434
// would come back as column 19.
raw_point ideal_reading(screen_point at)
{
    // Rounded up, so that the utility's division (which truncates) lands
    // on the point itself.
    return raw_point{200 + (at.x * 3750 + 319) / 320, 200 + ((240 - at.y) * 3750 + 239) / 240};
}

bool panel_reading(panel_fault fault, screen_point at, raw_point &raw)
{
    raw_point ideal = ideal_reading(at);
    raw = ideal;
    switch (fault) {
    case healthy:
        break;
    case swapped:
        raw = raw_point{ideal.y, ideal.x};
        break;
    case x_reversed:
        raw.x = 4150 - ideal.x;
        break;
    case y_reversed:
        raw.y = 4150 - ideal.y;
        break;
    case shifted:
        raw = raw_point{ideal.x + 250, ideal.y - 200};
        break;
    case narrow:
        raw = raw_point{2075 + (ideal.x - 2075) * 6 / 10, 2075 + (ideal.y - 2075) * 6 / 10};
        break;
    case dead_corner:
        return !(at.x > 250 && at.y > 180);
    }
    return true;
}

std::vector<touch_sample> still_press(raw_point raw, int records, raw_point pen_up)
{
    // A small wander, as a real pen held still gives.
    const int wander[] = {0, 1, -1, 2, 0, -2, 1, 0};
    // For the 10, 12 and 14 records the tests use, the records left after dropping two at each end
    // have a median of exactly `raw` on both axes, so readings can be compared for equality.
    std::vector<touch_sample> press;
    for (int r = 0; r < records; ++r)
        press.push_back(sample_of(400, (uint16_t)(raw.x + wander[r % 8]),
                                  (uint16_t)(raw.y - wander[(r + 3) % 8])));
    press.push_back(sample_of(0, (uint16_t)pen_up.x, (uint16_t)pen_up.y));
    return press;
}

std::vector<touch_sample> sliding_press(raw_point raw, int slide_px, raw_point pen_up)
{
    std::vector<touch_sample> press;
    int slide_raw = slide_px * 3750 / 320;
    for (int r = 0; r < 16; ++r) {
        // Five records rest, six slide and five rest again: 30 px is 351 raw units, reached as 58,
        // 117, 175, 234, 292 and 351.
        int along = r < 5 ? 0 : r < 11 ? slide_raw * (r - 4) / 6 : slide_raw;
        press.push_back(sample_of(400, (uint16_t)(raw.x + along), (uint16_t)raw.y));
    }
    press.push_back(sample_of(0, (uint16_t)pen_up.x, (uint16_t)pen_up.y));
    return press;
}

void feed(target_run &run, const std::vector<touch_sample> &records, long long at_ms,
          std::vector<run_step> *steps)
{
    for (const touch_sample &record : records) {
        step_report step = take_target_record(run, record, at_ms);
        if (steps != nullptr && step.step != step_nothing)
            steps->push_back(step.step);
    }
    // The press is judged once its pen-up has outlasted the bounce window.
    step_report step = check_target_time(run, at_ms + bounce_gap_ms + 1);
    if (steps != nullptr && step.step != step_nothing)
        steps->push_back(step.step);
}

target_run pressed_run(panel_fault fault, int count, raw_point pen_up)
{
    target_run run;
    start_target_run(run, target_layout(count), 20000, 0);
    feed(run, {sample_of(0, (uint16_t)pen_up.x, (uint16_t)pen_up.y)}, 0);
    long long now = 0;
    // The loop ends only if each still press is taken, and 14 records are more than the ten
    // needed. A target without a reading is given up by a look past its 20000 ms.
    while (!target_run_done(run)) {
        raw_point raw;
        now += 1000;
        if (panel_reading(fault, run.targets[run.current], raw))
            feed(run, still_press(raw, 14, pen_up), now);
        else
            check_target_time(run, now + 20000);
    }
    return run;
}
