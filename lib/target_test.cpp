#include "target_test.h"

#include <math.h>

#include <algorithm>

std::vector<screen_point> target_layout(int count)
{
    std::vector<screen_point> targets;
    if (count == 5) {
        const screen_point five[] = {{20, 20}, {299, 20}, {299, 219}, {20, 219}, {160, 120}};
        targets.assign(five, five + 5);
    } else if (count == 9) {
        const int columns[] = {20, 160, 299}, rows[] = {20, 120, 219};
        for (int row : rows)
            for (int column : columns)
                targets.push_back(screen_point{column, row});
    }
    return targets;
}

bool corner_targets(const std::vector<screen_point> &targets, int corners[4])
{
    const screen_point wanted[4] = {{20, 20}, {299, 20}, {299, 219}, {20, 219}};
    for (int c = 0; c < 4; ++c) {
        corners[c] = -1;
        for (size_t t = 0; t < targets.size(); ++t)
            if (targets[t].x == wanted[c].x && targets[t].y == wanted[c].y)
                corners[c] = (int)t;
        if (corners[c] < 0)
            return false;
    }
    return true;
}

int median_of(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    // Readings and positions are small enough that the sum cannot overflow.
    int sum = values[middle - 1] + values[middle];
    return sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
}

press_judgement judge_press(const std::vector<raw_point> &press)
{
    press_judgement judged;
    judged.records = (int)press.size();
    judged.reading = raw_point{0, 0};
    judged.largest_px = 0;
    if (judged.records < press_min_records) {
        judged.verdict = press_short;
        return judged;
    }
    std::vector<int> raw_x, raw_y, shown_x, shown_y;
    for (size_t r = press_settle_records; r + press_settle_records < press.size(); ++r) {
        raw_x.push_back(press[r].x);
        raw_y.push_back(press[r].y);
        shown_x.push_back(touch_screen_x((uint16_t)press[r].x, 0));
        shown_y.push_back(touch_screen_y((uint16_t)press[r].y, 0));
    }
    judged.reading = raw_point{median_of(raw_x), median_of(raw_y)};
    int centre_x = median_of(shown_x), centre_y = median_of(shown_y);
    for (size_t r = 0; r < shown_x.size(); ++r)
        judged.largest_px =
            std::max(judged.largest_px, hypot(shown_x[r] - centre_x, shown_y[r] - centre_y));
    judged.verdict = judged.largest_px <= press_still_px ? press_taken : press_moved;
    return judged;
}

bool pen_held(const target_run &run)
{
    return run.ignoring_press || !run.press.empty();
}

static void show_target(target_run &run, size_t target, long long now_ms)
{
    run.current = target;
    if (target < run.outcomes.size()) {
        run.outcomes[target].shown_ms = now_ms;
        run.outcomes[target].due_ms = now_ms + run.target_ms;
    }
    // A pen already down belongs to the target before: its press is let go
    // by, and the new target waits for a press of its own.
    run.ignoring_press = pen_held(run);
    run.press.clear();
}

void start_target_run(target_run &run, const std::vector<screen_point> &targets,
                      long long target_ms, long long now_ms)
{
    run = target_run();
    run.targets = targets;
    run.target_ms = target_ms;
    run.outcomes.assign(targets.size(), target_outcome());
    show_target(run, 0, now_ms);
}

bool target_run_done(const target_run &run)
{
    return run.current >= run.targets.size();
}

// Ends the press under way once its pen-up has outlasted the bounce window:
// a press let go by frees the target, whose time then starts over from the
// window's close (a time that any replay of the records finds alike); any
// other is judged for the current target.
static step_report settle_lift(target_run &run, long long now_ms)
{
    step_report report;
    report.target = run.current;
    if (!run.lift_pending || now_ms - run.last_pressed_ms <= bounce_gap_ms)
        return report;
    run.lift_pending = false;
    if (run.ignoring_press || target_run_done(run) || run.press.empty()) {
        if (run.ignoring_press && !target_run_done(run))
            run.outcomes[run.current].due_ms =
                run.last_pressed_ms + bounce_gap_ms + 1 + run.target_ms;
        run.ignoring_press = false;
        run.press.clear();
        return report;
    }
    report.judgement = judge_press(run.press);
    run.press.clear();
    target_outcome &outcome = run.outcomes[run.current];
    if (report.judgement.verdict != press_taken) {
        ++outcome.presses_refused;
        report.step = report.judgement.verdict == press_short ? step_short : step_moved;
        return report;
    }
    outcome.reached = true;
    outcome.reading = report.judgement.reading;
    outcome.records = report.judgement.records;
    outcome.ended_ms = run.lift_ms;
    report.step = step_taken;
    show_target(run, run.current + 1, now_ms);
    return report;
}

step_report take_target_record(target_run &run, const touch_sample &record, long long now_ms)
{
    ++run.records_seen;
    step_report report = settle_lift(run, now_ms);
    if (record.pressure != 0) {
        // Within the bounce window the pen-up was a bounce: the press goes on.
        run.lift_pending = false;
        if (!run.ignoring_press)
            run.press.push_back(raw_point{record.x, record.y});
        run.last_pressed_ms = now_ms;
        return report;
    }
    if (!run.offsets.taken) {
        run.offsets.taken = true;
        run.offsets.raw = raw_point{record.x, record.y};
        run.offsets.x = touch_offset_x(record.x);
        run.offsets.y = touch_offset_y(record.y);
    }
    if (!run.lift_pending && pen_held(run)) {
        run.lift_pending = true;
        run.lift_ms = now_ms;
    }
    return report;
}

step_report check_target_time(target_run &run, long long now_ms)
{
    step_report report = settle_lift(run, now_ms);
    if (report.step != step_nothing || run.lift_pending || target_run_done(run))
        return report;
    target_outcome &outcome = run.outcomes[run.current];
    if (now_ms < outcome.due_ms)
        return report;
    if (pen_held(run)) {
        // The user's slip, not the panel's: asked again, with the press
        // let go by and the time starting over once the pen is lifted.
        ++outcome.held;
        if (!held_out(outcome.held)) {
            run.ignoring_press = true;
            run.press.clear();
            outcome.due_ms += run.target_ms;
            report.step = step_held;
            return report;
        }
        report.step = step_held_out;
    } else {
        report.step = step_not_reached;
    }
    outcome.ended_ms = now_ms;
    show_target(run, run.current + 1, now_ms);
    return report;
}

step_report take_target_pass(target_run &run, const touch_sample *record, long long now_ms)
{
    // The time first: a record that comes after the target's time is
    // taken for what the target became then, as it would be a moment later.
    // A record's own step is only a settled press, which the time check
    // has just settled.
    step_report step = check_target_time(run, now_ms);
    if (record != NULL) {
        step_report taken = take_target_record(run, *record, now_ms);
        if (taken.step != step_nothing)
            step = taken;
    }
    return step;
}
