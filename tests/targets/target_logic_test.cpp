// The guided test's rules and judgement as plain functions: the press-taking
// rule, the run from target to target, the findings of panels with one fault
// each, the fit, and the table and JSON they are reported in.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "case_name.h"
#include "panel_model.h"
#include "target_report.h"
#include "target_result.h"
#include "target_test.h"

namespace
{

const raw_point origin_pen_up = {200, 200}; // takes offsets (0, 0)

// The findings' codes, severities and words, for a failure's message.
std::string codes_of(const std::vector<finding> &findings);

std::vector<raw_point> repeated(raw_point raw, int count)
{
    return std::vector<raw_point>((size_t)count, raw);
}

// --- The press-taking rule -------------------------------------------------

struct press_case {
    // Handed to case_name for the test's name, so it has to be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char *what;
    std::vector<raw_point> press;
    press_verdict verdict;
    raw_point reading; // for a taken press
};

// GoogleTest finds this function by its argument's type and calls it to show the parameter;
// without it a failure would print the bytes of the struct.
void PrintTo(const press_case &c, std::ostream *out)
{
    *out << c.what;
}

// Puts two landing records before the middle and two after it, as many as the press rule leaves
// out at each end: ten middle records make a press of 14, of which those ten are judged.
std::vector<raw_point> with_settling(std::vector<raw_point> middle, raw_point landing)
{
    middle.insert(middle.begin(), 2, landing);
    middle.insert(middle.end(), 2, landing);
    return middle;
}

// `index` counts from 0 and must lie inside the press. In a press of 12, indexes 2 to 9 are the
// settled records, so one at index 5 is judged and one at index 1 is not.
std::vector<raw_point> with_one_at(std::vector<raw_point> press, size_t index, raw_point raw)
{
    press[index] = raw;
    return press;
}

// Raw x 2075 is column 160; 2193 is column 170 (10 px off) and 2205 column
// 171 (11 px off).
const press_case press_cases[] = {
    {"nine_records_are_too_short", repeated({2075, 2075}, 9), press_short, {0, 0}},
    {"ten_still_records_are_taken", repeated({2075, 2075}, 10), press_taken, {2075, 2075}},
    {"the_first_and_last_two_are_left_out",
     with_settling(repeated({1000, 3000}, 10), {3900, 300}),
     press_taken,
     {1000, 3000}},
    {"a_settled_record_exactly_10_px_off_is_still",
     with_one_at(repeated({2075, 2075}, 12), 5, {2193, 2075}),
     press_taken,
     {2075, 2075}},
    {"a_settled_record_11_px_off_moved",
     with_one_at(repeated({2075, 2075}, 12), 5, {2205, 2075}),
     press_moved,
     {0, 0}},
    {"a_landing_record_far_off_does_not_count",
     with_one_at(repeated({2075, 2075}, 12), 1, {3900, 300}),
     press_taken,
     {2075, 2075}},
    {"the_reading_is_the_median_of_each_axis",
     {{0, 0},
      {0, 0},
      {2000, 2010},
      {2004, 2002},
      {2001, 2030},
      {2003, 2001},
      {2002, 2000},
      {2010, 2003},
      {2006, 2004},
      {0, 0},
      {0, 0}},
     press_taken,
     {2003, 2003}},
    {"an_even_count_takes_the_mean_of_the_middle_two_rounded_down",
     {{0, 0},
      {0, 0},
      {2000, 2000},
      {2001, 2003},
      {2004, 2000},
      {2007, 2000},
      {2010, 2001},
      {2011, 2002},
      {0, 0},
      {0, 0}},
     press_taken,
     {2005, 2000}},
    // Left of the span the positions are negative: raw x 50 is column -12,
    // 170 is -2 and 180 is -1. The middle two, -2 and -1, give -2 (rounded
    // down, not toward 0), from which -12 lies 10 px: still.
    {"a_median_of_negative_positions_is_rounded_down_too",
     with_settling({{50, 2075}, {50, 2075}, {170, 2075}, {180, 2075}, {180, 2075}, {180, 2075}},
                   {3900, 300}),
     press_taken,
     {175, 2075}},
};

// Carries the table row and nothing else. Its tests run under the suite name presses/press_rule,
// which keeps them apart from the plain TEST(press_rule, ...) below.
class press_rule : public testing::TestWithParam<press_case>
{
};

TEST_P(press_rule, takes_still_presses_only)
{
    const press_case &c = GetParam();
    press_judgement judged = judge_press(c.press);
    EXPECT_EQ(judged.verdict, c.verdict) << "largest distance " << judged.largest_px << " px";
    // The whole press is counted, with the two records at each end that are left out of the
    // reading and the movement.
    EXPECT_EQ(judged.records, (int)c.press.size());
    // A refused press has no reading to compare; the {0, 0} in those rows is a filler.
    if (c.verdict == press_taken) {
        EXPECT_EQ(judged.reading.x, c.reading.x);
        EXPECT_EQ(judged.reading.y, c.reading.y);
    }
}

INSTANTIATE_TEST_SUITE_P(presses, press_rule, testing::ValuesIn(press_cases),
                         case_name<press_case>{&press_case::what});

TEST(press_rule, a_slide_of_30_px_is_measured_and_refused)
{
    std::vector<raw_point> press;
    // judge_press is given pressed readings, so the closing pen-up, which has pressure 0, is
    // dropped here.
    for (const touch_sample &s : sliding_press({1000, 2000}, 30, origin_pen_up))
        if (s.pressure != 0)
            press.push_back(raw_point{s.x, s.y});
    // Twelve settled records remain, moved by 0, 0, 0, 58, 117, 175, 234, 292 and four times 351
    // raw units. The median falls between 175 and 234, about 17 px from the start, well over the
    // 10 px within which a press is still.
    press_judgement judged = judge_press(press);
    EXPECT_EQ(judged.verdict, press_moved);
    EXPECT_GT(judged.largest_px, 14) << "half the slide lies on either side of the median";
}

// --- The run from target to target ----------------------------------------

TEST(target_run, takes_each_target_in_turn_and_the_first_pen_up_sets_the_offsets)
{
    target_run run;
    start_target_run(run, target_layout(5), 20000, 1000);
    // A pen-up sets the offsets even when no press came before it.
    feed(run, {sample_of(0, 0, 0)}, 1100); // offsets (-4, -3)
    std::vector<run_step> steps;
    // This press ends in a pen-up at raw (3000, 3000), far from the first one at (0, 0): if it
    // replaced the offsets, the checks on (-4, -3) below would fail.
    feed(run, still_press({434, 3638}, 12, {3000, 3000}), 1500, &steps);
    ASSERT_EQ(steps, std::vector<run_step>{step_taken});
    EXPECT_EQ(run.current, 1u);
    EXPECT_TRUE(run.outcomes[0].reached);
    EXPECT_EQ(run.outcomes[0].records, 12);
    EXPECT_EQ(run.outcomes[0].ended_ms, 1500) << "the press ends at its pen-up";
    EXPECT_EQ(run.outcomes[1].shown_ms, 1500 + bounce_gap_ms + 1)
        << "the next target comes once the bounce window has closed";
    EXPECT_EQ(run.offsets.raw.x, 0);
    EXPECT_EQ(run.offsets.x, -4);
    EXPECT_EQ(run.offsets.y, -3) << "a later pen-up leaves the first one's offsets";
}

TEST(target_run, asks_again_after_a_short_or_moving_press)
{
    target_run run;
    start_target_run(run, target_layout(5), 20000, 0);
    std::vector<run_step> steps;
    // Four records are too short, a slide of 30 px moves too far, and ten still records are just
    // enough. The presses come 100 ms apart, longer than the bounce window, so they stay three
    // presses instead of joining into one.
    feed(run, still_press({434, 3638}, 4, origin_pen_up), 100, &steps);
    feed(run, sliding_press({434, 3638}, 30, origin_pen_up), 200, &steps);
    feed(run, still_press({434, 3638}, 10, origin_pen_up), 300, &steps);
    EXPECT_EQ(steps, (std::vector<run_step>{step_short, step_moved, step_taken}));
    EXPECT_EQ(run.outcomes[0].presses_refused, 2);
    EXPECT_TRUE(run.outcomes[0].reached);
}

TEST(target_run, gives_a_target_up_when_its_time_runs_out)
{
    target_run run;
    // Shown at 500 with 2000 ms to go, the target is due at 2500: one millisecond before that
    // nothing happens, and at 2500 itself it is given up.
    start_target_run(run, target_layout(5), 2000, 500);
    EXPECT_EQ(check_target_time(run, 2499).step, step_nothing);
    step_report step = check_target_time(run, 2500);
    EXPECT_EQ(step.step, step_not_reached);
    // Steps count targets from 0, while findings and printed lines count them from 1.
    EXPECT_EQ(step.target, 0u);
    EXPECT_FALSE(run.outcomes[0].reached);
    EXPECT_EQ(run.current, 1u);
    EXPECT_EQ(run.outcomes[1].shown_ms, 2500) << "the next target's time starts now";
}

TEST(target_run, a_pen_held_past_the_time_is_asked_again_and_its_press_never_counts)
{
    target_run run;
    start_target_run(run, target_layout(5), 1000, 0);
    // Fourteen pressed records and a pen-up, cut in two after the seventh. The first half ends
    // without a pen-up, so the run still has the pen down when the time runs out at 1000.
    std::vector<touch_sample> press = still_press({434, 3638}, 14, origin_pen_up);
    // The pen lands on the first target and stays past its time.
    feed(run, std::vector<touch_sample>(press.begin(), press.begin() + 7), 100);
    step_report step = check_target_time(run, 1000);
    ASSERT_EQ(step.step, step_held);
    EXPECT_EQ(run.current, 0u) << "the same cross is asked again";
    EXPECT_TRUE(pen_held(run)) << "it waits for the lift";
    std::vector<run_step> steps;
    // Seven more pressed records and the lift. Counted with the first seven they would be long
    // enough to take, and alone they would be a short press, so empty `steps` show that the run
    // skips them either way.
    feed(run, std::vector<touch_sample>(press.begin() + 7, press.end()), 1100, &steps);
    EXPECT_TRUE(steps.empty()) << "the rest of that press was taken";
    EXPECT_FALSE(pen_held(run));
    EXPECT_EQ(run.outcomes[0].due_ms, 1100 + bounce_gap_ms + 1 + 1000)
        << "its time starts over once the pen is lifted";
    // Had the time started over at the held step, at 1000, it would run out here. It starts at the
    // lift instead, so the target still has time for the press that follows.
    EXPECT_EQ(check_target_time(run, 2000).step, step_nothing);
    feed(run, still_press({434, 3638}, 12, origin_pen_up), 2000, &steps);
    EXPECT_EQ(steps, std::vector<run_step>{step_taken});
    EXPECT_EQ(run.outcomes[0].held, 1);
}

TEST(target_run, a_pen_held_again_gives_the_target_up_and_the_next_waits_for_the_lift)
{
    target_run run;
    start_target_run(run, target_layout(5), 1000, 0);
    // Twelve still records would be enough for a press, but a press is judged once the pen has
    // lifted, and no pen-up comes here.
    feed(run, std::vector<touch_sample>(12, sample_of(400, 434, 3638)), 100);
    ASSERT_EQ(check_target_time(run, 1000).step, step_held);
    // The pen is still down, so no lift starts the time over: the second wait runs from the held
    // step at 1000 to 2000.
    feed(run, std::vector<touch_sample>(5, sample_of(400, 434, 3638)), 1500);
    EXPECT_EQ(check_target_time(run, 1999).step, step_nothing);
    EXPECT_EQ(check_target_time(run, 2000).step, step_held_out)
        << "asked again once (held_asks_again), then given up";
    EXPECT_EQ(run.current, 1u);
    EXPECT_TRUE(run.ignoring_press) << "the second cross waits for the pen to lift";
    std::vector<run_step> steps;
    // One more pressed record, now at the second cross, and then the lift. Both still belong to
    // the press begun at the first cross, so it is neither taken nor refused as short.
    feed(run, {sample_of(400, 3706, 3638), sample_of(0, 200, 200)}, 2100, &steps);
    EXPECT_TRUE(steps.empty()) << "a press begun before its cross never counts for it";
    feed(run, still_press({3706, 3638}, 12, origin_pen_up), 2300, &steps);
    EXPECT_EQ(steps, std::vector<run_step>{step_taken});
    // The run is judged unfinished: targets 3 to 5 have had no turn and may bring findings of
    // their own, so the loop below looks at target 1 alone.
    test_result result = judge_run(run, 8);
    ASSERT_FALSE(result.findings.empty());
    bool held_found = false;
    for (const finding &f : result.findings) {
        EXPECT_FALSE(f.code == "not_reached" && f.target == 1) << "the slip is no dead area";
        held_found = held_found || (f.code == "held_too_long" && f.target == 1);
    }
    EXPECT_TRUE(held_found) << codes_of(result.findings);
}

// A pen-up inside a press: a bounce when the next pressed record comes
// within bounce_gap_ms of the last one before it, else a lift.
struct bounce_case {
    const char *what;
    long long gap_ms; // from the first half's last pressed record to the second's first
    std::vector<run_step> steps;
    int records; // of the press taken for the first target
};

void PrintTo(const bounce_case &c, std::ostream *out)
{
    *out << c.what;
}

// Each half has seven records, fewer than the ten needed. Joined by a bounce they make one press
// of 14, which is taken; parted by a lift they are two short presses, and the target stays
// unreached with 0 records.
const bounce_case bounce_cases[] = {
    {"a_gap_of_50_ms_is_a_bounce", 50, {step_taken}, 14},
    {"a_gap_of_51_ms_is_a_lift", 51, {step_short, step_short}, 0},
};

class bounces : public testing::TestWithParam<bounce_case>
{
};

TEST_P(bounces, join_a_press_by_the_panel_tools_window)
{
    const bounce_case &c = GetParam();
    target_run run;
    start_target_run(run, target_layout(5), 20000, 0);
    std::vector<run_step> steps;
    // Each record needs its own time here. feed gives all its records the same time and then looks
    // past the bounce window, which leaves no room for a gap inside a press.
    auto take = [&](const touch_sample &record, long long at_ms) {
        step_report step = take_target_pass(run, &record, at_ms);
        if (step.step != step_nothing)
            steps.push_back(step.step);
    };
    // Two halves of 7 records, 10 ms apart, with a pen-up between them.
    for (int r = 0; r < 7; ++r)
        take(sample_of(400, 435, 3638), 100 + r * 10);
    // The pen-up comes at 170, but the gap is measured from the last pressed record at 160, so the
    // second half starts at 210 in the first row and at 211 in the second.
    take(sample_of(0, 200, 200), 170);
    for (int r = 0; r < 7; ++r)
        take(sample_of(400, 435, 3638), 160 + c.gap_ms + r * 10);
    take(sample_of(0, 200, 200), 160 + c.gap_ms + 70);
    // A null record stands for a pass in which none arrived. Time alone moves on, to just past the
    // bounce window of the last pen-up, which lets the run judge the press that ended there.
    step_report last = take_target_pass(run, nullptr, 160 + c.gap_ms + 70 + bounce_gap_ms + 1);
    if (last.step != step_nothing)
        steps.push_back(last.step);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(run.outcomes[0].records, c.records);
    EXPECT_EQ(run.current, c.records > 0 ? 1u : 0u)
        << "the second half is never taken for the next cross";
}

INSTANTIATE_TEST_SUITE_P(gaps, bounces, testing::ValuesIn(bounce_cases),
                         case_name<bounce_case>{&bounce_case::what});

TEST(target_run, a_run_without_a_record_is_one_finding)
{
    target_run run;
    start_target_run(run, target_layout(5), 1000, 0);
    // Each look falls exactly on the current target's due time, and giving that one up starts the
    // next one's 1000 ms, so five looks finish the run.
    for (int t = 1; t <= 5; ++t)
        check_target_time(run, 1000 * t);
    ASSERT_TRUE(target_run_done(run));
    test_result result = judge_run(run, 8);
    ASSERT_EQ(result.findings.size(), 1u) << codes_of(result.findings);
    EXPECT_EQ(result.findings[0].code, "no_records");
    EXPECT_FALSE(result.pass);
    // One pen-up is a record: then the crosses are the panel's dead areas.
    target_run one;
    start_target_run(one, target_layout(5), 1000, 0);
    // The same run but for this one pen-up, and the judgement changes from one finding for the
    // whole run to one for each of the five targets.
    feed(one, {sample_of(0, 200, 200)}, 10);
    for (int t = 1; t <= 5; ++t)
        check_target_time(one, 1000 * t);
    EXPECT_EQ(judge_run(one, 8).findings.size(), 5u);
}

TEST(target_run, is_done_when_every_target_had_its_turn)
{
    target_run run;
    start_target_run(run, target_layout(9), 1000, 0);
    for (int t = 0; t < 9; ++t) {
        EXPECT_FALSE(target_run_done(run));
        check_target_time(run, 1000 * (t + 1));
    }
    EXPECT_TRUE(target_run_done(run));
    // Every target has had its turn by now. Late records and a late look must still be accepted,
    // and bring no step.
    feed(run, still_press({434, 3638}, 12, origin_pen_up), 9500);
    EXPECT_EQ(check_target_time(run, 20000).step, step_nothing);
}

TEST(target_layouts, five_and_nine_in_their_order)
{
    std::vector<screen_point> five = target_layout(5), nine = target_layout(9);
    ASSERT_EQ(five.size(), 5u);
    // Five go clockwise round the corners from the top left, with the centre last, while nine go
    // row by row. Other tests rely on the order of the five: index 2 is the bottom right corner
    // and index 4 the centre.
    const int five_expected[5][2] = {{20, 20}, {299, 20}, {299, 219}, {20, 219}, {160, 120}};
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(five[t].x, five_expected[t][0]);
        EXPECT_EQ(five[t].y, five_expected[t][1]);
    }
    ASSERT_EQ(nine.size(), 9u);
    EXPECT_EQ(nine[1].x, 160);
    EXPECT_EQ(nine[1].y, 20);
    EXPECT_EQ(nine[3].x, 20);
    EXPECT_EQ(nine[3].y, 120);
    EXPECT_EQ(nine[8].x, 299);
    EXPECT_EQ(nine[8].y, 219);
    // Four targets have no layout, which shows as an empty list.
    EXPECT_TRUE(target_layout(4).empty());
}

// --- Findings of panels with one fault each -------------------------------

struct fault_case {
    const char *what;
    panel_fault fault;
    raw_point pen_up;
    // A multiset, because too_far comes once for each target over the limit: how often a code
    // appears matters, its place in the list does not.
    std::multiset<std::string> codes;
    bool pass;
};

void PrintTo(const fault_case &c, std::ostream *out)
{
    *out << c.what;
}

// The centre reads raw (2075, 2075), which stays the same when the axes are exchanged, reversed or
// shrunk around it, so those rows have no too_far for it and four at most. A shift, whether the
// panel's or the pen-up's, moves all five targets alike and gives five or none.
const fault_case fault_cases[] = {
    {"healthy", healthy, origin_pen_up, {}, true},
    // The top right corner lies near its own mirror across the diagonal:
    // (299, 20) is shown at (293, 16), within the limit.
    {"swapped", swapped, origin_pen_up, {"axes_swapped", "too_far", "too_far", "too_far"}, false},
    {"x_inverted",
     x_reversed,
     origin_pen_up,
     {"x_inverted", "too_far", "too_far", "too_far", "too_far"},
     false},
    {"y_inverted",
     y_reversed,
     origin_pen_up,
     {"y_inverted", "too_far", "too_far", "too_far", "too_far"},
     false},
    {"constant_offset",
     shifted,
     origin_pen_up,
     {"offset", "too_far", "too_far", "too_far", "too_far", "too_far"},
     false},
    {"narrow_range",
     narrow,
     origin_pen_up,
     {"scale", "too_far", "too_far", "too_far", "too_far"},
     false},
    {"dead_corner", dead_corner, origin_pen_up, {"not_reached"}, false},
    // Pen-up at raw (800, 700): offsets (12, 8), every press 14.4 px up and left.
    {"pen_up_far_from_the_origin",
     healthy,
     {800, 700},
     {"large_offset", "pen_up_offset", "too_far", "too_far", "too_far", "too_far", "too_far"},
     false},
    // Pen-up at raw (0, 0): offsets (-4, -3), 5 px, within the limit, and
    // all of it the pen-up's: the panel itself sits right.
    {"pen_up_at_zero_moves_by_5_px", healthy, {0, 0}, {"pen_up_offset"}, true},
    // Offsets (8, 0) from raw (575, 200): every error 8 px, the most that
    // passes; (8, 1) from raw (575, 263): 8.06 px, over it.
    {"pen_up_giving_offsets_8_0", healthy, {575, 200}, {"pen_up_offset"}, true},
    {"pen_up_giving_offsets_8_1",
     healthy,
     {575, 263},
     {"large_offset", "pen_up_offset", "too_far", "too_far", "too_far", "too_far", "too_far"},
     false},
    // A shift of 4 px, half the limit, is no offset; 4.1 px is.
    {"pen_up_giving_offsets_4_0", healthy, {388, 200}, {}, true},
    {"pen_up_giving_offsets_4_1", healthy, {388, 263}, {"pen_up_offset"}, true},
};

class panel_faults : public testing::TestWithParam<fault_case>
{
};

std::string codes_of(const std::vector<finding> &findings)
{
    std::string codes;
    for (const finding &f : findings)
        codes += f.code + " (" + severity_name(f.level) + "): " + f.message + "\n";
    return codes;
}

TEST_P(panel_faults, are_found_by_their_codes_and_give_the_verdict)
{
    const fault_case &c = GetParam();
    // The rows around the offsets (8, 0) and (4, 0) are worked out for a limit of 8 px, so they
    // hold only while default_max_error_px is 8.
    test_result result = judge_run(pressed_run(c.fault, 5, c.pen_up), default_max_error_px);
    std::multiset<std::string> codes;
    for (const finding &f : result.findings)
        codes.insert(f.code);
    EXPECT_EQ(codes, c.codes) << codes_of(result.findings);
    EXPECT_EQ(result.pass, c.pass) << codes_of(result.findings);
}

INSTANTIATE_TEST_SUITE_P(faults, panel_faults, testing::ValuesIn(fault_cases),
                         case_name<fault_case>{&fault_case::what});

TEST(panel_faults, nine_targets_find_the_same_orientation)
{
    for (panel_fault fault : {swapped, x_reversed, y_reversed}) {
        test_result result = judge_run(pressed_run(fault, 9, origin_pen_up), 8);
        // The orientation finding comes ahead of the too_far ones, so the first is enough. Without
        // findings the string stays empty, which fails the check below instead of reading past the
        // end of the list.
        std::string first = result.findings.empty() ? "" : result.findings[0].code;
        EXPECT_EQ(first, fault == swapped      ? "axes_swapped"
                         : fault == x_reversed ? "x_inverted"
                                               : "y_inverted")
            << codes_of(result.findings);
    }
}

TEST(panel_faults, swapped_and_mirrored_at_once_are_both_named)
{
    // Exchanged, and then the reading that goes with x falls to the right
    // (raw y = 4150 - ideal x), or the one that goes with y rises downward
    // (raw x = 4150 - ideal y).
    for (const char *mirrored : {"x_inverted", "y_inverted"}) {
        SCOPED_TRACE(mirrored);
        const bool along_x = std::string(mirrored) == "x_inverted";
        target_run run;
        start_target_run(run, target_layout(5), 20000, 0);
        feed(run, {sample_of(0, 200, 200)}, 0);
        while (!target_run_done(run)) {
            raw_point ideal = ideal_reading(run.targets[run.current]);
            // For the top left target, whose ideal reading is (435, 3638), the first way reads
            // (3638, 3715) and the second (512, 435); exchanged alone it would read (3638, 435).
            raw_point read =
                along_x ? raw_point{ideal.y, 4150 - ideal.x} : raw_point{4150 - ideal.y, ideal.x};
            // The presses can share one time, since feed looks past the bounce window and so
            // closes each before the next begins. Each has to be still and long enough to be
            // taken, or the target would stay and the loop would not end.
            feed(run, still_press(read, 12, origin_pen_up), 1);
        }
        test_result result = judge_run(run, 8);
        ASSERT_GE(result.findings.size(), 3u) << codes_of(result.findings);
        EXPECT_EQ(result.findings[0].code, "axes_swapped");
        EXPECT_EQ(result.findings[1].code, mirrored) << codes_of(result.findings);
        EXPECT_EQ(result.findings[2].code, "too_far") << codes_of(result.findings);
    }
}

// The corners' order is read only when each way changes some reading by a
// tenth of what the utility's span gives: 326.95 across, 310.94 down. The
// corners read raw (2000, 2000) at the top left, `across` more raw x to the
// right and `down` more raw y lower down.
TEST(panel_faults, corners_that_read_nearly_alike_tell_no_direction)
{
    // The tenths come from the distance between the corner targets: 279 px across is 279 * 3750 /
    // 320 = 3269.5 raw units, and 199 px down is 199 * 3750 / 240 = 3109.4.
    struct corners_case {
        int across, down;
        const char *found; // the orientation finding, or ""
    } cases[] = {
        {-327, -2000, "x_inverted"},
        {-326, -2000, ""},
        {2000, 311, "y_inverted"},
        {2000, 310, ""},
    };
    // On a healthy panel raw x rises to the right and raw y falls downward. So -327 across is
    // reversed while -2000 down is the right way round; in the last two rows 2000 across is right
    // and a positive `down` is reversed.
    for (const corners_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "across " << c.across << ", down " << c.down);
        std::vector<screen_point> targets = target_layout(5);
        std::vector<target_outcome> outcomes(5);
        const raw_point readings[4] = {{2000, 2000},
                                       {2000 + c.across, 2000},
                                       {2000 + c.across, 2000 + c.down},
                                       {2000, 2000 + c.down}};
        // The fifth outcome, the centre, stays unreached, since the direction is read from the
        // corners.
        for (int t = 0; t < 4; ++t) {
            outcomes[t].reached = true;
            outcomes[t].reading = readings[t];
        }
        pen_up_offsets none;
        std::vector<finding> findings =
            find_faults(target_results(targets, outcomes, none), none, 8);
        // Other findings may come with these readings, so the orientation codes are picked out.
        // They are joined into one string, so two of them at once would match no expected name.
        std::string orientation;
        for (const finding &f : findings)
            if (f.code == "axes_swapped" || f.code == "x_inverted" || f.code == "y_inverted")
                orientation += f.code;
        EXPECT_EQ(orientation, c.found) << codes_of(findings);
    }
}

TEST(panel_faults, an_offset_is_marginal_up_to_the_limit_and_fails_over_it)
{
    for (raw_point pen_up : {raw_point{575, 200}, raw_point{575, 263}}) {
        test_result result = judge_run(pressed_run(healthy, 5, pen_up), 8);
        auto offset = std::find_if(result.findings.begin(), result.findings.end(),
                                   [](const finding &f) { return f.code == "pen_up_offset"; });
        ASSERT_NE(offset, result.findings.end()) << codes_of(result.findings);
        // The pen-up's y tells the two runs apart: 200 gives offsets (8, 0) and an error of 8 px,
        // which still passes, while 263 gives (8, 1) and 8.06 px, which fails.
        EXPECT_EQ(offset->level, pen_up.y == 200 ? severity_marginal : severity_fail)
            << offset->message;
    }
}

// A shift that is the pen-up's: every press read where the panel alone
// shows it `plain` px off, then the first pen-up's offsets move it 2 px
// further the same way, 6 px in all, within the limit of 8. The pen-up takes
// the blame while the panel alone is off by half the limit at most, to
// either side.
TEST(panel_faults, a_shift_is_the_pen_ups_while_the_panel_alone_is_off_by_half_the_limit)
{
    struct row {
        screen_point plain;
        int offset_x; // the utility shows x this much further left
        const char *code;
    } rows[] = {
        {{-4, 0}, 2, "pen_up_offset"}, // 4 px: half the limit
        {{-4, 1}, 2, "offset"},        // 4.12 px
        {{4, 0}, -2, "pen_up_offset"},
        {{4, 1}, -2, "offset"},
    };
    for (const row &r : rows) {
        std::vector<screen_point> targets = target_layout(5);
        std::vector<target_outcome> outcomes(targets.size());
        for (size_t t = 0; t < targets.size(); ++t) {
            outcomes[t].reached = true;
            // The press is read as if made at the moved point: with plain (-4, 0) the centre
            // target gets the ideal reading of (156, 120).
            outcomes[t].reading =
                ideal_reading({targets[t].x + r.plain.x, targets[t].y + r.plain.y});
        }
        // Filled in by hand and not worked out from a pen-up: `raw` is the same in every row,
        // while `x` changes with the row and moves the shown point.
        pen_up_offsets offsets;
        offsets.taken = true;
        offsets.raw = {340, 200};
        offsets.x = r.offset_x;
        std::vector<target_result> results = target_results(targets, outcomes, offsets);
        // The offset is subtracted: -4 with offset 2 is shown at -6, and 4 with offset -2 at 6.
        // With the opposite sign the two would partly cancel to 2 px, and the rows would no longer
        // test a shift made larger by the pen-up.
        ASSERT_EQ(results[4].shown.x - results[4].target.x, r.plain.x - r.offset_x);
        std::vector<finding> findings = find_faults(results, offsets, 8);
        // The errors are 6 and 6.08 px, within the limit of 8, so no too_far joins the one finding
        // about the shift.
        ASSERT_EQ(findings.size(), 1u) << codes_of(findings);
        EXPECT_EQ(findings[0].code, r.code) << codes_of(findings);
        EXPECT_EQ(findings[0].level, severity_marginal) << codes_of(findings);
    }
}

TEST(panel_faults, errors_are_the_distance_to_where_the_utility_shows_the_press)
{
    test_result result = judge_run(pressed_run(shifted, 5, {0, 0}), 8);
    const target_result &centre = result.targets[4];
    // Raw (2325, 1875) with offsets (-4, -3): the utility shows
    // (2325 * 320 - 64000) / 3750 + 4 = 185 and 240 - (1875 * 240 - 48000) / 3750 + 3 = 136.
    EXPECT_EQ(centre.raw.x, 2325);
    EXPECT_EQ(centre.raw.y, 1875);
    EXPECT_EQ(centre.shown.x, 185);
    EXPECT_EQ(centre.shown.y, 136);
    // From (160, 120) to (185, 136) is 25 px across and 16 down, 29.7 px in all. Without the
    // offsets it is 21 and 13, or 24.7 px, so here the pen-up adds to the panel's own error.
    EXPECT_DOUBLE_EQ(centre.error_px, hypot(25, 16));
    EXPECT_EQ(centre.shown_without_offsets.x, 181);
    EXPECT_EQ(centre.shown_without_offsets.y, 133);
    EXPECT_DOUBLE_EQ(centre.error_px_without_offsets, hypot(21, 13));
}

TEST(panel_faults, the_scale_finding_says_where_the_raw_range_runs)
{
    // The left and right targets, 279 px apart, read raw x 1091 and 3052 on this panel, about 7.03
    // units a pixel. The range in the message is drawn out from there to the edge of the screen:
    // 1091 - 20 * 7.03 is about 950.
    test_result result = judge_run(pressed_run(narrow, 5, origin_pen_up), 8);
    auto scale = std::find_if(result.findings.begin(), result.findings.end(),
                              [](const finding &f) { return f.code == "scale"; });
    ASSERT_NE(scale, result.findings.end()) << codes_of(result.findings);
    // 60 % around 2075: 200 becomes 950 and 3950 becomes 3200.
    EXPECT_NE(scale->message.find("raw x runs from about 950 at the left to 3200 at the right"),
              std::string::npos)
        << scale->message;
    EXPECT_EQ(scale->level, severity_fail);
}

// --- The fit ----------------------------------------------------------------

TEST(fit, recovers_the_utilitys_own_mapping_on_a_healthy_panel)
{
    affine_fit fit = judge_run(pressed_run(healthy, 9, origin_pen_up), 8).fit;
    ASSERT_TRUE(fit.found);
    EXPECT_EQ(fit.targets, 9);
    // The fit gives a target's x as x[0] * raw x + x[1] * raw y + x[2], and its y likewise from y.
    // On a healthy panel this has to come out as the utility's own sum, with 320 / 3750 px for
    // each unit of raw x and nothing from raw y.
    EXPECT_NEAR(fit.x[0], 320.0 / 3750, 1e-3);
    EXPECT_NEAR(fit.x[1], 0, 1e-3);
    // The constant is the position at raw 0, outside the readings, so a small error in a slope
    // adds up there. The readings are also rounded up to whole units, hence a margin of 1 px where
    // the slopes get 0.001.
    EXPECT_NEAR(fit.x[2], -64000.0 / 3750, 1);
    EXPECT_NEAR(fit.y[0], 0, 1e-3);
    EXPECT_NEAR(fit.y[1], -240.0 / 3750, 1e-3);
    EXPECT_NEAR(fit.y[2], 240 + 48000.0 / 3750, 1);
    EXPECT_LT(fit.largest_residual_px, 1.5);
}

TEST(fit, puts_swapped_readings_on_the_other_coefficient)
{
    affine_fit fit = judge_run(pressed_run(swapped, 5, origin_pen_up), 8).fit;
    ASSERT_TRUE(fit.found);
    // With the axes exchanged, raw y carries the screen's x and raw x its y, so each slope moves
    // to the other place: the -0.064 px per unit that belongs to y is now found at raw x, in y[0].
    EXPECT_NEAR(fit.x[0], 0, 1e-3);
    EXPECT_NEAR(fit.x[1], 320.0 / 3750, 1e-3);
    EXPECT_NEAR(fit.y[0], -240.0 / 3750, 1e-3);
    EXPECT_NEAR(fit.y[1], 0, 1e-3);
}

TEST(fit, needs_three_reached_targets_off_one_line)
{
    std::vector<screen_point> targets = target_layout(5);
    std::vector<target_outcome> outcomes(5);
    // Top left, bottom right and the centre lie on one diagonal.
    for (int t : {0, 2, 4}) {
        outcomes[t].reached = true;
        // Rounded to whole pixels and raw units, the three readings are not exactly in line: the
        // centre lies a few raw units off the line through the other two. The fit has to refuse
        // such a near line too, not just an exact one.
        outcomes[t].reading = ideal_reading(targets[t]);
    }
    pen_up_offsets none;
    EXPECT_FALSE(fit_raw_to_targets(target_results(targets, outcomes, none)).found);
    // The top right corner lies far off that diagonal, and adding it is enough for a fit.
    outcomes[1].reached = true;
    outcomes[1].reading = ideal_reading(targets[1]);
    EXPECT_TRUE(fit_raw_to_targets(target_results(targets, outcomes, none)).found);
}

// Four readings at raw (2000 +- 1000, 2000 +- spread): across their
// thinnest direction they spread `spread` raw units (RMS), and the fit
// needs more than 20.
TEST(fit, needs_readings_spread_more_than_20_raw_units_across_their_thinnest_direction)
{
    // Each reading lies exactly `spread` from the middle in raw y, so the RMS is `spread` itself:
    // 20 is refused and 21 is enough.
    for (int spread : {20, 21}) {
        std::vector<screen_point> targets = target_layout(5);
        std::vector<target_outcome> outcomes(5);
        const raw_point readings[4] = {{1000, 2000 - spread},
                                       {3000, 2000 - spread},
                                       {3000, 2000 + spread},
                                       {1000, 2000 + spread}};
        for (int t = 0; t < 4; ++t) {
            outcomes[t].reached = true;
            outcomes[t].reading = readings[t];
        }
        pen_up_offsets none;
        EXPECT_EQ(fit_raw_to_targets(target_results(targets, outcomes, none)).found, spread > 20)
            << "spread " << spread;
    }
}

// --- The reports ------------------------------------------------------------

TEST(reports, the_table_keeps_to_80_columns_and_ends_with_the_verdict)
{
    // The far pen-up gives every one of these panels large offsets, so the table also carries
    // findings with their messages, and those have to keep to the width as well.
    for (panel_fault fault : {healthy, swapped, narrow, dead_corner}) {
        test_result result = judge_run(pressed_run(fault, 9, {800, 700}), 8);
        std::string table = result_table(result);
        std::istringstream lines(table);
        std::string line, last;
        while (std::getline(lines, line)) {
            EXPECT_LE(line.size(), console_columns) << line;
            last = line;
        }
        // The loop leaves the final line in `last`. A single line end after the verdict adds no
        // line, but a blank line or more text after it would show up here.
        EXPECT_EQ(last, result.pass ? "verdict: PASS" : "verdict: FAIL");
        for (const finding &f : result.findings)
            EXPECT_NE(table.find(f.code + ":"), std::string::npos) << table;
    }
}

TEST(reports, the_table_row_of_a_target_has_its_figures)
{
    test_result result = judge_run(pressed_run(shifted, 5, {0, 0}), 8);
    std::string table = result_table(result);
    // The text fixes the spacing as well as the figures, so a change to a column's width has to be
    // made here too. After the target come its raw reading, the shown point and its distance, the
    // same two without offsets, and the records.
    EXPECT_NE(table.find(
                  " 5  (160, 120)   2325  1875  ( 185, 136)   29.7  ( 181, 133)   24.7       14\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("offsets from the first pen-up at raw (0, 0): (-4, -3)\n"),
              std::string::npos)
        << table;
}

TEST(reports, progress_lines_say_what_each_step_did)
{
    target_run run;
    start_target_run(run, target_layout(5), 3000, 0);
    // Each press is judged once its pen-up's bounce window has closed.
    std::vector<touch_sample> press = still_press({435, 3638}, 4, origin_pen_up);
    // The records go in without feed, because step_line needs the whole step_report and feed keeps
    // just the kind of step.
    for (const touch_sample &s : press)
        take_target_record(run, s, 100);
    step_report step = check_target_time(run, 100 + bounce_gap_ms + 1);
    EXPECT_EQ(step_line(run, step, 3),
              "target 1 of 5 at (20, 20): the press had 4 records (10 needed), asking again");
    for (const touch_sample &s : still_press({435, 3638}, 12, origin_pen_up))
        take_target_record(run, s, 200);
    step = check_target_time(run, 200 + bounce_gap_ms + 1);
    EXPECT_EQ(step_line(run, step, 3),
              "target 1 of 5 at (20, 20): raw (435, 3638), shown at (20, 20), 0.0 px off");
    // The second target was shown just after 250, so its 3000 ms are over by 3300. The third is
    // shown at that moment, which makes it due at 6300 and, as its pen never lifts, ends its
    // second wait at 9300.
    EXPECT_EQ(step_line(run, check_target_time(run, 3300), 3),
              "target 2 of 5 at (299, 20): not reached in 3 s");
    feed(run, std::vector<touch_sample>(3, sample_of(400, 2075, 2075)), 3400);
    EXPECT_EQ(step_line(run, check_target_time(run, 6300), 3),
              "target 3 of 5 at (299, 219): the pen was still down after 3 s: lift it, then touch "
              "the cross again (asking again)");
    EXPECT_EQ(step_line(run, check_target_time(run, 9300), 3),
              "target 3 of 5 at (299, 219): the pen was still down after 3 s again: given up, not "
              "measured");
}

// --- Slips of the run told from the panel's faults -------------------------

// Each target after the first pressed where the target before it was.
target_run run_one_cross_behind(int reached_behind)
{
    target_run run;
    start_target_run(run, target_layout(5), 20000, 0);
    feed(run, {sample_of(0, 200, 200)}, 0);
    long long now = 0;
    while (!target_run_done(run)) {
        // Giving a target up at now + 20000 starts the next one's 20000 ms at that later time. A
        // second one in a row therefore takes 20 turns of the loop until `now` has caught up, and
        // the looks in between do nothing.
        now += 1000;
        size_t t = run.current;
        // `t` counts from 0, so this many targets after the first are pressed at the cross before,
        // and the rest are given up. With 2, targets 1 and 2 are pressed at crosses 0 and 1, while
        // 3 and 4 get no press.
        if (t == 0 || (int)t <= reached_behind)
            feed(run, still_press(ideal_reading(run.targets[t == 0 ? 0 : t - 1]), 14, {200, 200}),
                 now);
        else
            check_target_time(run, now + 20000);
    }
    return run;
}

TEST(run_slips, presses_on_the_cross_before_are_named_lagging_not_wiring)
{
    struct row {
        int behind;
        bool lagging;
    } rows[] = {{1, false}, {2, true}, {4, true}};
    for (const row &r : rows) {
        test_result result = judge_run(run_one_cross_behind(r.behind), default_max_error_px);
        std::set<std::string> codes;
        for (const finding &f : result.findings)
            codes.insert(f.code);
        EXPECT_EQ(codes.count("lagging"), r.lagging ? 1u : 0u)
            << r.behind << " behind: " << codes_of(result.findings);
        // These presses lie far from their crosses, but they tell of the order of pressing and not
        // of the panel, so neither a wiring code nor too_far may stand beside lagging.
        if (r.lagging) {
            for (const char *wiring : {"axes_swapped", "x_inverted", "y_inverted", "too_far"})
                EXPECT_EQ(codes.count(wiring), 0u) << wiring << ": " << codes_of(result.findings);
        }
        // No row passes. With one or two presses behind, some targets are never reached; with
        // four, every target is reached and no too_far is given, and the run has to fail all the
        // same.
        EXPECT_FALSE(result.pass);
    }
}

TEST(run_slips, an_offset_all_the_pen_ups_is_not_the_panels_mounting)
{
    // (0, 0) gives offsets (-4, -3): the panel itself is exact.
    test_result by_pen_up = judge_run(pressed_run(healthy, 5, {0, 0}), default_max_error_px);
    ASSERT_EQ(by_pen_up.findings.size(), 1u) << codes_of(by_pen_up.findings);
    EXPECT_EQ(by_pen_up.findings[0].code, "pen_up_offset");
    // The message has to name the pen-up and its raw reading as the cause, and must not tell the
    // reader that the panel sits shifted.
    EXPECT_EQ(by_pen_up.findings[0].message.find("sits shifted"), std::string::npos);
    EXPECT_NE(by_pen_up.findings[0].message.find("pen-up at raw (0, 0)"), std::string::npos);
    // A panel shifted itself keeps the finding of its mounting.
    test_result shifted_panel = judge_run(pressed_run(shifted, 5, origin_pen_up), 8);
    EXPECT_EQ(shifted_panel.findings[0].code, "offset") << codes_of(shifted_panel.findings);
}

TEST(run_slips, the_swap_message_has_no_negative_zero)
{
    test_result result = judge_run(pressed_run(swapped, 5, origin_pen_up), default_max_error_px);
    ASSERT_FALSE(result.findings.empty());
    EXPECT_EQ(result.findings[0].code, "axes_swapped");
    // The search finds any figure that begins with -0, such as -0, -0.0 or -0.06, so the message
    // may not print a small negative fraction either.
    EXPECT_EQ(result.findings[0].message.find("-0"), std::string::npos)
        << result.findings[0].message;
}

} // namespace
