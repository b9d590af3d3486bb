#include "calibration_runs.h"

#include "guided_recording.h"
#include "recording.h"

test_result judged_run(panel_fault fault, int count, double max_error_px)
{
    return judge_run(pressed_run(fault, count, raw_point{200, 200}), max_error_px);
}

std::vector<target_result> results_of(const std::vector<screen_point> &targets,
                                      const std::vector<raw_point> &readings,
                                      const std::vector<bool> &reached)
{
    std::vector<target_outcome> outcomes(targets.size());
    for (size_t t = 0; t < targets.size(); ++t) {
        outcomes[t].reached = reached[t];
        outcomes[t].reading = readings[t];
        outcomes[t].records = reached[t] ? 12 : 0;
    }
    return target_results(targets, outcomes, pen_up_offsets());
}

static std::string entry_of_mark(const guided_mark &mark)
{
    uint8_t entry[guided_entry_size];
    encode_guided_mark(mark, entry);
    return std::string((const char *)entry, sizeof entry);
}

static std::string entry_of_record(long long time_us, uint16_t pressure, raw_point at)
{
    uint8_t entry[guided_entry_size];
    encode_guided_record(time_us, sample_of(pressure, (uint16_t)at.x, (uint16_t)at.y), entry);
    return std::string((const char *)entry, sizeof entry);
}

std::vector<target_result> recorded_results(panel_fault fault, int pressed)
{
    const std::vector<screen_point> targets = target_layout(5);
    std::vector<raw_point> readings(targets.size());
    std::vector<bool> reached(targets.size());
    for (size_t t = 0; t < targets.size(); ++t)
        reached[t] = panel_reading(fault, targets[t], readings[t]) && (int)t < pressed;
    return results_of(targets, readings, reached);
}

std::string guided_recording(panel_fault fault, double max_error_px, int pressed)
{
    const std::vector<screen_point> targets = target_layout(5);
    std::string data(guided_recording_magic, guided_header_size);
    data += entry_of_mark(guided_run_mark(0, 5, 20000, max_error_px));
    data += entry_of_mark(guided_target_mark(0, 1, targets[0].x, targets[0].y));
    const raw_point pen_up = {200, 200};
    long long time = 5000, shown = 0;
    data += entry_of_record(time, 0, pen_up);
    for (size_t t = 0; t < targets.size(); ++t) {
        raw_point raw;
        if (panel_reading(fault, targets[t], raw) && (int)t < pressed) {
            for (int r = 0; r < 12; ++r)
                data += entry_of_record(time += 10000, 400, raw);
            data += entry_of_record(time += 10000, 0, pen_up);
            // The press is judged once its bounce window has closed.
            time += 60000;
        } else {
            // Given up when its 20 s have run out.
            time = shown + 20000 * 1000LL;
        }
        shown = time;
        data += t + 1 < targets.size() ? entry_of_mark(guided_target_mark(
                                             time, (int)t + 2, targets[t + 1].x, targets[t + 1].y))
                                       : entry_of_mark(guided_judged_mark(time, false));
    }
    return data;
}
