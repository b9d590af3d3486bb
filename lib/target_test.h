// The guided test's rules, apart from any screen: where the targets are, how
// a press becomes a target's reading, and how the test moves from target to
// target as records and time come. Pure functions on plain data, so that the
// same rules can judge a recording of a run afterwards.
#ifndef TOUCHTARGETS_TARGET_TEST_H
#define TOUCHTARGETS_TARGET_TEST_H

#include <stdint.h>

#include <vector>

#include "panel_geometry.h"
#include "touch_sample.h"

// The targets in the order they are shown: 5 (the corners clockwise from
// the top left, then the centre) or 9 (the 3 x 3 grid of columns 20, 160,
// 299 and rows 20, 120, 219, row by row). Empty for any other count.
std::vector<screen_point> target_layout(int count);

// A target's cross reaches this far from its pixel each way, 1 px wide.
const int target_cross_arm_px = 8;

// How long a target waits for a press unless told otherwise.
const long long default_target_ms = 20000;
// The shortest wait touchtargets takes: a press of press_min_records at the
// panel's 100 records a second lasts 0.1 s, its pen-up 50 ms more
// (bounce_gap_ms) before it is judged, and a hand needs most of a second to
// see the cross and reach it.
const long long least_target_ms = 1000;

// The indices of the four corner targets of a layout (top left, top right,
// bottom right, bottom left), or false when it has no such four.
bool corner_targets(const std::vector<screen_point> &targets, int corners[4]);

// What makes a press a target's reading.
const int press_min_records = 10;   // pressed records in a row, at least
const int press_settle_records = 2; // left out at each end of a press
const int press_still_px = 10;      // the settled positions' largest distance from their median

// A pen-up followed within this many ms (from the press's last pressed
// record to the next one) by pressed records is a bounce: the press goes on.
const long long bounce_gap_ms = bounce_gap_us / 1000;

// A target whose time runs out with the pen still down is asked again this
// many times (its time starting over once the pen is lifted), then given up.
const int held_asks_again = 1;
// Whether a target `held` that many times has had its last turn: given up.
inline bool held_out(int held)
{
    return held > held_asks_again;
}

struct raw_point {
    int x, y;
};

// How a press that ended with a pen-up was judged.
enum press_verdict {
    press_taken, // held still long enough: the reading stands
    press_short, // fewer than press_min_records pressed records
    press_moved  // a settled position strayed more than press_still_px
};

struct press_judgement {
    press_verdict verdict;
    int records;       // pressed records in the press
    raw_point reading; // the median raw x and y of the settled records
    double largest_px; // the settled positions' largest distance from their median, in px
};

// Judges a press from its pressed records' raw readings, in order. The first
// and last press_settle_records are left out (the panel settles as the pen
// lands and lifts); the rest are the settled records. Their positions on the
// screen (the utility's mapping without offsets) must all lie within
// press_still_px of their median point, and the reading is the median raw x
// and the median raw y of the settled records.
press_judgement judge_press(const std::vector<raw_point> &press);

// The median of `values` (not empty): the middle one, or for an even count
// the mean of the two middle ones rounded down.
int median_of(std::vector<int> values);

// The offsets the utility takes from its first pen-up, and that pen-up.
struct pen_up_offsets {
    bool taken = false;
    raw_point raw = {0, 0};
    int32_t x = 0, y = 0;
};

// One target's turn.
struct target_outcome {
    bool reached = false;
    raw_point reading = {0, 0};
    int records = 0;         // pressed records of the press taken
    int presses_refused = 0; // presses that ended without being taken
    int held = 0;            // times its time ran out with the pen still down
    long long shown_ms = -1; // when the target appeared (-1: not yet)
    long long due_ms = -1;   // when its time runs out
    long long ended_ms = -1; // when it was taken or given up
};

// The whole test as it goes.
struct target_run {
    std::vector<screen_point> targets;
    long long target_ms = default_target_ms; // how long each target waits for a press
    size_t current = 0; // the target shown; targets.size() once all had their turn
    std::vector<target_outcome> outcomes;
    pen_up_offsets offsets;
    std::vector<raw_point> press; // the pressed records of the press under way
    bool ignoring_press = false;  // the press under way began before this target
    // The press under way had a pen-up at lift_ms: it ends there unless
    // pressed records come again within bounce_gap_ms of last_pressed_ms.
    bool lift_pending = false;
    long long lift_ms = 0, last_pressed_ms = 0;
    long records_seen = 0; // records of any kind that came during the run
};

// Whether the pen is down (or its pen-up may yet prove a bounce), so that
// the current target waits for a lift before it can be pressed.
bool pen_held(const target_run &run);

// What one step of the test did, for the screen and the console.
enum run_step {
    step_nothing,
    step_taken,       // the current target was taken; the next one is shown
    step_short,       // a press ended too soon: the target asks again
    step_moved,       // a press moved: the target asks again
    step_not_reached, // the target's time ran out; the next one is shown
    step_held,        // the time ran out with the pen down: the target asks again
    step_held_out,    // ... and did so again: the target is given up
};

struct step_report {
    run_step step = step_nothing;
    size_t target = 0;         // the target it concerns
    press_judgement judgement; // for taken, short and moved
};

// Starts a run over `targets` with the first target shown at `now_ms`.
void start_target_run(target_run &run, const std::vector<screen_point> &targets,
                      long long target_ms, long long now_ms);

// Whether every target has had its turn.
bool target_run_done(const target_run &run);

// Takes one whole record that has arrived at `now_ms`: the first pen-up
// takes the offsets as the utility does; a pressed record adds to the press
// under way; a pen-up ends it, and once no pressed record has followed
// within bounce_gap_ms, the press is judged for the current target. A
// press that began before the current target was shown is let go by, and
// the target's time starts again when it ends.
step_report take_target_record(target_run &run, const touch_sample &record, long long now_ms);

// Judges a press whose pen-up has outlasted the bounce window at `now_ms`;
// otherwise gives the current target up when its time has run out (asks it
// again, held_asks_again times, when the pen is down then).
step_report check_target_time(target_run &run, long long now_ms);

// One pass of the test at `now_ms`: the target's time (and a press whose
// bounce window has closed), then the record that arrived (null: none). touchtargets' loop and
// every replay of its run go through this, so that they step alike.
step_report take_target_pass(target_run &run, const touch_sample *record, long long now_ms);

#endif
