// The figures of recordings with known ones: a still hold with a known
// spread, a low-pressure ghost, a gap in the rate, a plain copy, no pen-up,
// one record and none; the timing behind the panel's own rate; jumps,
// jitter, lines and coverage; and the findings of a recording made to show
// each fault.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <array>
#include <optional>

#include "fault_recordings.h"
#include "figures.h"
#include "findings.h"
#include "recording.h"
#include "test_records.h"

using namespace touchpanel;

namespace
{

// Goes through the recording's own format, so a plain copy is figured without times. Settings
// other than the outlier distance and the ruler keep their defaults.
recording_stats stats_of(const recording &played, double outlier_px, bool ruler = false)
{
    figure_settings settings;
    settings.outlier_px = outlier_px;
    settings.ruler = ruler;
    return figures_of(played.records, played.format, settings);
}

// The rows below fill this by position, so a field added or moved here shifts the numbers of the
// rows without a compile error where the types still convert.
struct expected_hold {
    size_t first_record, records;
    double duration_s; // not checked for a plain copy
    int pressure_min, pressure_max;
    double raw_x_mean, raw_y_mean, raw_x_sd, raw_y_sd;
    // The median is taken per axis, and the spread is the distance of the farthest record from
    // that point: with the median at (100,100), a record at (103,104) gives sqrt(9 + 16) = 5.
    double screen_x_median, screen_y_median, spread_px;
    // Outliers lie more than the outlier distance from the median point. The light ones among them
    // are counted again in the second figure, as the ghost at pressure 40 is in a hold pressed at
    // about 400.
    size_t outliers, low_pressure_outliers;
};

// An empty optional is itself an expectation: the matching has_ flag, or `calibrated`, must then
// be false.
struct figures_case {
    const char *name;
    const char *file; // under recordings/; nullptr: a recording without records
    bool as_plain_copy;
    size_t records, pressed_records;
    // The duration runs from the first record to the last, pen-ups included, and the rate is
    // intervals over duration, not records: 7 records in 0.06 s are 6 / 0.06 = 100 Hz.
    std::optional<double> duration_s, rate_hz, longest_gap_ms;
    std::optional<std::array<int, 3>> calibration; // record, offset_x, offset_y
    // Covers pressed records alone. In gap.txt the extent is the single point 2075,2075, although
    // a pen-up lying there would have calibrated to offsets other than 0,0.
    std::optional<std::array<int, 4>> raw_extent;  // x_min, x_max, y_min, y_max
    std::vector<expected_hold> holds;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// figures_case. Without it a failure would show the parameter as raw bytes.
void PrintTo(const figures_case &c, std::ostream *out)
{
    *out << c.name;
}

// Returns a value, so it can use EXPECT but not ASSERT, which needs a void function. After a
// failed load the test goes on with whatever `played` then holds.
recording load_case(const figures_case &c)
{
    recording played;
    // Set before the early return, so that the case without a file is a timed recording with no
    // records: its missing duration and rate come from the lack of records, not from the format.
    played.format = recording_timed;
    if (c.file == nullptr)
        return played;
    std::string error;
    EXPECT_TRUE(load_recording(fixtures + "/" + c.file, 10000, played, error)) << error;
    if (c.as_plain_copy) {
        // Written out and parsed back rather than just relabelled, so the times are really lost on
        // the way. The parse goes into the same recording and must replace its records: the case
        // expects 7, not 14.
        std::string bytes = encode_recording(played.records, recording_plain);
        EXPECT_TRUE(parse_recording(bytes, "copy.raw", 10000, played, error)) << error;
        EXPECT_EQ(played.format, recording_plain);
    }
    return played;
}

// Holds no state and exists to carry the parameter. Its tests run under the suite name
// recordings/stats_figures, apart from the plain TESTs called stats_figures further down.
class stats_figures : public testing::TestWithParam<figures_case>
{
};

// Checks each has_ flag with ASSERT before its value, so that a missing figure ends the test there
// instead of being compared or read from an empty optional.
TEST_P(stats_figures, are_the_known_ones)
{
    const figures_case &c = GetParam();
    recording_stats stats = stats_of(load_case(c), 10);
    EXPECT_EQ(stats.records, c.records);
    EXPECT_EQ(stats.pressed_records, c.pressed_records);

    ASSERT_EQ(stats.has_duration, c.duration_s.has_value());
    if (c.duration_s) {
        EXPECT_NEAR(stats.duration_s, *c.duration_s, 1e-9);
    }
    ASSERT_EQ(stats.has_rate, c.rate_hz.has_value());
    if (c.rate_hz) {
        // The tolerance is needed where the rate has no exact decimal: 8 intervals in 0.57 s are
        // 14.035... Hz.
        EXPECT_NEAR(stats.rate_hz, *c.rate_hz, 1e-6);
    }
    ASSERT_EQ(stats.has_gaps, c.longest_gap_ms.has_value());
    if (c.longest_gap_ms) {
        EXPECT_NEAR(stats.longest_gap_ms, *c.longest_gap_ms, 1e-9);
    }

    ASSERT_EQ(stats.calibrated, c.calibration.has_value());
    if (c.calibration) {
        // The array holds ints because the offsets can be negative; the record index shares it and
        // is cast back for the comparison.
        EXPECT_EQ(stats.calibration_record, (size_t)(*c.calibration)[0]);
        EXPECT_EQ(stats.offset_x, (*c.calibration)[1]);
        EXPECT_EQ(stats.offset_y, (*c.calibration)[2]);
    }
    ASSERT_EQ(stats.has_extent, c.raw_extent.has_value());
    if (c.raw_extent) {
        std::array<int, 4> extent = {stats.x_min, stats.x_max, stats.y_min, stats.y_max};
        EXPECT_EQ(extent, *c.raw_extent);
    }

    // Must be an ASSERT, as the loop indexes both lists with the expected count.
    ASSERT_EQ(stats.holds.size(), c.holds.size());
    for (size_t i = 0; i < c.holds.size(); ++i) {
        SCOPED_TRACE("hold " + std::to_string(i + 1));
        const hold_stats &got = stats.holds[i];
        const expected_hold &want = c.holds[i];
        EXPECT_EQ(got.first_record, want.first_record);
        EXPECT_EQ(got.records, want.records);
        if (stats.timed) {
            EXPECT_NEAR(got.duration_s, want.duration_s, 1e-9);
        }
        EXPECT_EQ(got.pressure_min, want.pressure_min);
        EXPECT_EQ(got.pressure_max, want.pressure_max);
        // The table gives four decimals, hence 1e-4.
        EXPECT_NEAR(got.raw_x_mean, want.raw_x_mean, 1e-4);
        EXPECT_NEAR(got.raw_y_mean, want.raw_y_mean, 1e-4);
        // The deviation divides by the number of records, not by one less. For the still hold the
        // squares about 1372.2 add up to 2520.8, and sqrt(2520.8 / 5) = 22.4535; dividing by 4
        // would give 25.1.
        EXPECT_NEAR(got.raw_x_sd, want.raw_x_sd, 1e-4);
        EXPECT_NEAR(got.raw_y_sd, want.raw_y_sd, 1e-4);
        EXPECT_EQ(got.screen_x_median, want.screen_x_median);
        EXPECT_EQ(got.screen_y_median, want.screen_y_median);
        EXPECT_NEAR(got.spread_px, want.spread_px, 1e-4);
        EXPECT_EQ(got.outliers, want.outliers);
        EXPECT_EQ(got.low_pressure_outliers, want.low_pressure_outliers);
    }
}

// The still hold: five records at screen (100,100), with (103,104) and
// (97,96) among them; x raw 1372 1372 1408 1372 1337, y raw 2388 2388 2325
// 2388 2450.
const expected_hold still = {1,       5,       0.04, 300, 340, 1372.2, 2387.8,
                             22.4535, 39.5292, 100,  100, 5,   0,      0};

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores. The same `still` serves the timed and the plain row, since its duration is left
// unchecked where there is no timing.
INSTANTIATE_TEST_SUITE_P(
    recordings, stats_figures,
    testing::Values(
        figures_case{"a_still_hold_with_a_spread_of_5_px",
                     "still_hold.txt",
                     false,
                     7,
                     5,
                     0.06,
                     100.0,
                     10.0,
                     std::array<int, 3>{0, 0, 0},
                     std::array<int, 4>{1337, 1408, 2325, 2450},
                     {still}},
        figures_case{"the_same_as_a_plain_copy_has_no_timing",
                     "still_hold.txt",
                     true,
                     7,
                     5,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt,
                     std::array<int, 3>{0, 0, 0},
                     std::array<int, 4>{1337, 1408, 2325, 2450},
                     {still}},
        // Six records at (154,113) with the offsets -4,-3, the seventh (the
        // last before the pen-up) at pressure 40 at (184,113); then three
        // still ones.
        figures_case{"a_light_last_record_30_px_off",
                     "low_pressure_jump.txt",
                     false,
                     13,
                     10,
                     0.12,
                     100.0,
                     10.0,
                     std::array<int, 3>{0, -4, -3},
                     std::array<int, 4>{1958, 2310, 2232, 2232},
                     {{1, 7, 0.06, 40, 420, 2008.2857, 2232, 123.1743, 0, 154, 113, 30, 1, 1},
                      {9, 3, 0.02, 400, 400, 1958, 2232, 0, 0, 154, 113, 0, 0, 0}}},
        // 8 intervals in 0.57 s, the longest 500 ms.
        figures_case{"a_gap_of_500_ms_in_a_hold",
                     "gap.txt",
                     false,
                     9,
                     7,
                     0.57,
                     8 / 0.57,
                     500.0,
                     std::array<int, 3>{0, 0, 0},
                     std::array<int, 4>{2075, 2075, 2075, 2075},
                     {{1, 7, 0.55, 400, 400, 2075, 2075, 0, 0, 160, 120, 0, 0, 0}}},
        // (160,120), (161,120), (160,121) without any offset.
        figures_case{"no_pen_up_never_calibrates",
                     "no_pen_up.txt",
                     false,
                     3,
                     3,
                     0.02,
                     100.0,
                     10.0,
                     std::nullopt,
                     std::array<int, 4>{2075, 2087, 2063, 2075},
                     {{0, 3, 0.02, 490, 510, 2079, 2071, 5.656854, 5.656854, 160, 120, 1, 0, 0}}},
        figures_case{"one_record_has_no_rate_and_no_gap",
                     "one_record.txt",
                     false,
                     1,
                     1,
                     0.0,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt,
                     std::array<int, 4>{2075, 2075, 2075, 2075},
                     {{0, 1, 0, 500, 500, 2075, 2075, 0, 0, 160, 120, 0, 0, 0}}},
        figures_case{"no_records_tell_nothing",
                     nullptr,
                     false,
                     0,
                     0,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt,
                     {}}),
    [](const testing::TestParamInfo<figures_case> &info) { return std::string(info.param.name); });

// Plays one recording with three outlier distances, 4, 5 and 10 px, so that the differences in the
// results come from the setting alone.
TEST(stats_figures, the_outlier_distance_decides_what_is_an_outlier_and_pressure_which_are_light)
{
    recording played;
    std::string error;
    ASSERT_TRUE(load_recording(fixtures + "/still_hold.txt", 10000, played, error)) << error;
    // The two records 5 px off were pressed at 340 and 330, above the
    // hold's median of 320: outliers, but not light ones.
    recording_stats stats = stats_of(played, 4);
    ASSERT_EQ(stats.holds.size(), 1u);
    EXPECT_EQ(stats.holds[0].outliers, 2u);
    // Lightness is judged against the hold's own pressures, not against a fixed value, so being
    // far off does not make a record light.
    EXPECT_EQ(stats.holds[0].low_pressure_outliers, 0u);
    EXPECT_EQ(stats.holds[0].pressure_median, 320);
    EXPECT_EQ(stats_of(played, 10).holds[0].jumps, 0u) << "a leap of 5 px is no jump at 10";
    EXPECT_EQ(stats_of(played, 5).holds[0].outliers, 0u) << "5 px is not more than 5 px";
}

TEST(stats_figures, an_even_count_takes_the_mean_of_the_two_middle_positions)
{
    // The axes have their middle values in the same two points here, but are worked out
    // separately: x gives (2 + 4) / 2 = 3 and y (20 + 30) / 2 = 25, a point that is none of the
    // readings.
    const std::vector<screen_point> points = {{0, 10}, {2, 20}, {4, 30}, {10, 40}};
    spread_figures figures = spread_of(points, 6.5);
    EXPECT_EQ(figures.median_x, 3);
    EXPECT_EQ(figures.median_y, 25);
    // From (3,25): (10,40) lies sqrt(49 + 225) ~ 16.6 px away, (0,10)
    // sqrt(9 + 225) ~ 15.3, the middle two sqrt(26) ~ 5.1.
    EXPECT_NEAR(figures.spread_px, sqrt(274.0), 1e-9);
    // At 6.5 px the two end points count. At 5 the middle two, 5.1 px away, join them, and at 15.4
    // just the one 16.6 px away is left.
    EXPECT_EQ(figures.outliers, 2u);
    EXPECT_EQ(spread_of(points, 5).outliers, 4u);
    EXPECT_EQ(spread_of(points, 15.4).outliers, 1u);
}

TEST(stats_figures, gaps_count_intervals_over_three_times_the_median_and_tell_where_the_pen_was)
{
    recording played;
    std::string error;
    ASSERT_TRUE(load_recording(fixtures + "/gap.txt", 10000, played, error)) << error;
    recording_stats stats = stats_of(played, 10);
    // Seven intervals of 10 ms and one of 500 make the median 10, so the bound for a long gap is
    // 30 ms. A mean, about 71 ms, would have been pulled up by the gap itself.
    EXPECT_EQ(stats.interval_median_ms, 10);
    EXPECT_EQ(stats.long_gaps, 1u);
    EXPECT_EQ(stats.longest_gap_record, 5u);
    EXPECT_TRUE(stats.longest_gap_pressed);

    // The same gap with the pen up on one side of it.
    played.records[5].bytes[0] = played.records[5].bytes[1] = 0;
    // Record 5 now counts as a pen-up, its pressure being 0. The times are untouched, so the gap
    // keeps its place and changes only in whether the pen was down on both sides.
    stats = stats_of(played, 10);
    EXPECT_EQ(stats.longest_gap_record, 5u);
    EXPECT_FALSE(stats.longest_gap_pressed);
    // The hold of records 1 to 7 falls apart at record 5, into 1 to 4 and 6 to 7.
    EXPECT_EQ(stats.holds.size(), 2u);
}

// The last record before the pen-up is taken out before jumps, movement and jitter are judged. The
// spread and the outliers of the same hold still include it: the table above expects 30 px and one
// outlier.
TEST(stats_figures, the_low_pressure_record_at_the_release_is_a_ghost_not_a_jump)
{
    recording_stats stats = stats_of(load(fixtures + "/low_pressure_jump.txt"), 10);
    ASSERT_EQ(stats.holds.size(), 2u);
    EXPECT_TRUE(stats.holds[0].release_ghost);
    EXPECT_EQ(stats.holds[0].ghost_pressure, 40);
    // The ghost's distance from where the pen rested: column 184 against 154.
    EXPECT_DOUBLE_EQ(stats.holds[0].ghost_px, 30);
    EXPECT_EQ(stats.holds[0].jumps, 0u);
    EXPECT_FALSE(stats.holds[0].moved) << "without its ghost the pen stayed";
    EXPECT_DOUBLE_EQ(stats.holds[0].jitter_px, 0);
}

// The two lists run side by side, and `pressures` needs at least as many entries as `times_us`.
// The position stays the same throughout, so just timing and pressure can tell in the figures.
recording timed_records(std::vector<int64_t> times_us, std::vector<int> pressures)
{
    recording played;
    for (size_t i = 0; i < times_us.size(); ++i)
        played.records.push_back(record_of(times_us[i], (uint16_t)pressures[i], 2075, 2075));
    return played;
}

TEST(stats_timing, the_panel_s_own_rate_leaves_out_records_delivered_together)
{
    // A backlog: five records at 0, then one every 10 ms for 40 ms.
    recording backlog = timed_records({0, 0, 0, 0, 0, 10000, 20000, 30000, 40000},
                                      {0, 400, 400, 400, 400, 400, 400, 400, 0});
    recording_stats stats = stats_of(backlog, 10);
    // Counts the records that came together at the start, the first one included: five records,
    // though there are four intervals of 0 between them.
    EXPECT_EQ(stats.backlog_records, 5u);
    // The zeros are left out before the median is taken, which leaves four intervals of 10 ms.
    // With them the middle two of the eight would be 0 and 10.
    EXPECT_DOUBLE_EQ(stats.interval_median_ms, 10);
    EXPECT_DOUBLE_EQ(stats.rate_median_hz, 100);
    // All eight intervals over the whole 0.04 s, backlog included.
    EXPECT_DOUBLE_EQ(stats.rate_hz, 200) << "the effective rate stays the mean";
    EXPECT_EQ(stats.long_gaps, 0u);

    // Press and release in one report: every other interval is 0.
    recording pairs = timed_records({0, 0, 10000, 10000, 20000, 20000, 30000, 30000, 200000},
                                    {400, 0, 400, 0, 400, 0, 400, 0, 400});
    stats = stats_of(pairs, 10);
    EXPECT_EQ(stats.backlog_records, 0u) << "two together are no backlog";
    // Without the zeros the intervals are 10, 10, 10 and 170 ms, so the middle two are both 10 and
    // the long one does not move the median.
    EXPECT_DOUBLE_EQ(stats.interval_median_ms, 10);
    EXPECT_EQ(stats.long_gaps, 1u) << "170 ms is over 3 times 10, 0 defines nothing";

    // Three records at the start each under 1 ms after the one before are a
    // backlog; 1 ms apart they are not delivered together, and count.
    recording three = timed_records({0, 999, 1998, 11998, 21998}, {0, 400, 400, 400, 0});
    // The intervals of 999 us are just under the 1 ms bound, so these records still count as
    // delivered together.
    EXPECT_EQ(stats_of(three, 10).backlog_records, 3u);
    recording apart = timed_records({0, 1000, 2000, 12000, 22000}, {0, 400, 400, 400, 0});
    stats = stats_of(apart, 10);
    EXPECT_EQ(stats.backlog_records, 0u);
    EXPECT_DOUBLE_EQ(stats.interval_median_ms, 5.5) << "of 1, 1, 10 and 10 ms";

    // An even count of counted intervals: the mean of the middle two.
    recording even = timed_records({0, 10000, 22000, 34000, 44000}, {0, 400, 400, 400, 0});
    // The intervals are 10, 12, 12 and 10 ms; sorted, the middle two are 10 and 12.
    EXPECT_DOUBLE_EQ(stats_of(even, 10).interval_median_ms, 11);

    // Long intervals are binned by the millisecond: 2.5005 s for 2.5 s.
    recording slow = timed_records({0, 2500000, 5000000}, {0, 400, 0});
    EXPECT_NEAR(stats_of(slow, 10).interval_median_ms, 2500, 1);
}

// Looks the recordings up by name among the fault cases and checks jumps, noise and movement on
// the one hold that each of them makes.
TEST(stats_holds, a_jump_leaps_away_and_back_a_stroke_does_not)
{
    // The bounds in numbers, with PX at 10: a 9 px drag in 2 px steps moved, since 9 > 5 and 2 < 9
    // / 4 = 2.25, while at 8 px the step of 2 is not under 8 / 4. A 5 px blip is not over 5 and
    // stays; a 6 px one moves.
    struct jump_case {
        const char *fault;
        size_t jumps;
        bool noisy, moved;
    } cases[] = {
        {"a_slow_drag_20_px_and_back", 0, false, true},
        {"a_fast_steady_stroke", 0, false, true},
        {"a_still_pen_with_two_spikes", 2, false, false},
        {"a_noisy_panel", 0, true, true}, // jumps: most of them
        {"a_pen_that_wanders_5_px", 0, false, false},
        // Moved: d > PX, or d > PX / 2 with the median step under d / 4.
        {"a_pen_circling_10_px_out_stayed", 0, false, false},
        {"a_pen_circling_11_px_out_moved", 0, false, true},
        {"a_5_px_blip_stayed", 0, false, false},
        {"a_6_px_blip_moved", 0, false, true},
        {"a_drag_8_px_each_way_in_2_px_steps_stayed", 0, false, false},
        {"a_drag_9_px_each_way_in_2_px_steps_moved", 0, false, true},
        {"a_drag_8_px_each_way_pausing_at_each_step_moved", 0, false, true},
    };
    for (const jump_case &c : cases) {
        SCOPED_TRACE(c.fault);
        // A name that matches no fault case leaves this null, and the ASSERT below then ends the
        // test rather than passing over the row.
        const fault_case *made = nullptr;
        for (const fault_case &each : fault_cases)
            if (std::string(each.fault) == c.fault)
                made = &each;
        ASSERT_NE(made, nullptr);
        // Uses the default settings on purpose of the rows: their pixel bounds hold for the
        // default outlier distance and must change with it.
        recording_stats stats = figures_of(made->make(), recording_timed, figure_settings());
        ASSERT_EQ(stats.holds.size(), 1u);
        const hold_stats &hold = stats.holds[0];
        EXPECT_EQ(hold.noisy, c.noisy);
        // On a noisy hold more than half of the records must be jumps, and the row's own `jumps`
        // and `moved` are not compared.
        if (c.noisy) {
            EXPECT_GT(hold.jumps * 2, hold.records);
        } else {
            EXPECT_EQ(hold.jumps, c.jumps);
            EXPECT_EQ(hold.moved, c.moved);
        }
    }
}

TEST(stats_holds, jitter_is_the_rms_distance_from_the_drift_and_is_graded)
{
    // Readings at 100 and 102 in turn, in x, k = 0 to 5: the line that fits
    // them, x = 101 + 3/17.5 (k - 2.5), leaves residuals of 4/7, 44/35 and
    // 32/35 px, twice each: the RMS is sqrt(32/35).
    std::vector<hold_reading> readings;
    // A reading starts with the screen position and ends with the pressure and the time in
    // microseconds, here 10 ms apart.
    for (int i = 0; i < 6; ++i)
        readings.push_back({100 + 2 * (i % 2), 50, 0, 0, 400, i * 10000});
    std::vector<char> marks;
    hold_stats hold = hold_figures_of(readings, 10, marks);
    EXPECT_FALSE(hold.moved);
    EXPECT_NEAR(hold.jitter_px, sqrt(32.0 / 35), 1e-12);
    // A finger that creeps 1 px a record, 7 px over the hold, with no noise
    // about its creep: still, and no jitter at all (from its median point
    // the RMS would be 2.3 px, a failing grade).
    readings.clear();
    // The median x is 103.5 and no reading is more than 3.5 px from it, less than half of the 10
    // px, so this creep stays a still hold and is not taken for a stroke.
    for (int i = 0; i < 8; ++i)
        readings.push_back({100 + i, 50, 0, 0, 400, i * 10000});
    hold = hold_figures_of(readings, 10, marks);
    EXPECT_FALSE(hold.moved);
    EXPECT_NEAR(hold.jitter_px, 0, 1e-9);
    // A bound belongs to the better grade: up to and including 1 px is 0, up to and including 2 px
    // is 1, and anything over is 2.
    EXPECT_EQ(jitter_grade(1.0), 0);
    EXPECT_EQ(jitter_grade(1.01), 1);
    EXPECT_EQ(jitter_grade(2.0), 1);
    EXPECT_EQ(jitter_grade(2.01), 2);
}

TEST(stats_holds, a_stroke_gets_the_line_that_fits_it)
{
    // A diagonal from (10,10) to (110,110), every 10 px, the middle one
    // 3 px off across the line.
    std::vector<hold_reading> readings;
    // The sixth reading is (62,58) instead of (60,60), moved at right angles to the diagonal by 2
    // * sqrt(2), about 2.83 px.
    for (int i = 0; i <= 10; ++i)
        readings.push_back(
            {10 + 10 * i + (i == 5 ? 2 : 0), 10 + 10 * i - (i == 5 ? 2 : 0), 0, 0, 400, i * 10000});
    std::vector<char> marks;
    hold_stats hold = hold_figures_of(readings, 10, marks);
    ASSERT_TRUE(hold.moved);
    // Checked before the line's figures are read, as `moved` by itself does not say that a line
    // was fitted.
    ASSERT_TRUE(hold.has_line);
    EXPECT_NEAR(hold.line.length_px, 100 * sqrt(2.0), 0.5);
    // The tolerance leaves room for the fit: a least-squares line through 11 readings shifts
    // towards the odd one by about 2.83 / 11 = 0.26 px, so some 2.57 px remain, or 1.8 % of the
    // 141.4 px length.
    EXPECT_NEAR(hold.line.max_px, 2 * sqrt(2.0), 0.3);
    EXPECT_NEAR(hold.line.max_percent, 2.0, 0.3);
}

TEST(stats_coverage, marks_the_cells_reached_and_those_reached_only_lightly)
{
    recording played;
    played.records = {record_of(0, 0, 200, 200)}; // offsets 0,0
    // A short slide along row 10 at pressure 400, with one light record at
    // column 82, the only one in the third cell.
    const int columns[] = {70, 74, 78, 82, 78, 74}, pressures[] = {400, 400, 400, 100, 400, 400};
    // The slide takes records 1 to 6 after the calibrating pen-up, so the light one at column 82
    // is record 4, which the end of the test rewrites.
    for (int i = 0; i < 6; ++i)
        played.records.push_back(record_of((i + 1) * 10000, (uint16_t)pressures[i],
                                           raw_x_of_column(columns[i]), raw_y_of_row(10)));
    played.records.push_back(record_of(70000, 0, 200, 200));
    recording_stats stats = stats_of(played, 10);
    // The indexes are row, then column, of the cell: columns 70 to 78 fall in the second cell of
    // the top row and 82 in the third. The hold's median pressure is 400, so 100 is under half of
    // it and its cell counts as touched lightly.
    EXPECT_EQ(stats.coverage[0][0], cell_never);
    EXPECT_EQ(stats.coverage[0][1], cell_reached);
    EXPECT_EQ(stats.coverage[0][2], cell_low_pressure);
    EXPECT_EQ(stats.coverage[5][7], cell_never);
    EXPECT_EQ(stats.left_px, 70);
    EXPECT_EQ(stats.top_px, 10);
    // The margins are taken from the pressed records whatever their pressure: the light one at
    // column 82 sets the right one, 237 px.
    EXPECT_EQ(stats.right_px, 319 - 82);

    // Pressed at exactly half the hold's median pressure: reached.
    encode_record(200, raw_x_of_column(82), raw_y_of_row(10), 0, played.records[4].bytes);
    // Record 4 now has pressure 200. The median stays 400, so this is exactly the half, and the
    // bound counts as reached.
    EXPECT_EQ(stats_of(played, 10).coverage[0][2], cell_reached);
}

class fault_recordings : public testing::TestWithParam<fault_case>
{
};

// Runs a made recording through the figures and the judgement, and compares the codes found and
// the verdict with those of its case.
TEST_P(fault_recordings, are_judged_as_the_fault_they_show)
{
    const fault_case &c = GetParam();
    figure_settings settings;
    settings.ruler = c.ruler;
    judgement judged = judge(figures_of(c.make(), recording_timed, settings));
    // `found` takes a code once and leaves out mere information, while `messages` keeps
    // everything, so that a failure shows what was actually said.
    std::vector<std::string> found, messages;
    for (const finding &each : judged.findings) {
        messages.push_back(each.code + ": " + each.message);
        if (each.level != severity_info &&
            std::find(found.begin(), found.end(), each.code) == found.end())
            found.push_back(each.code);
    }
    // Copied because the parameter is const and has to be sorted. Sorting both sides makes the
    // order of the findings irrelevant; the list in the case must name a code once, as `found`
    // does.
    std::vector<std::string> want = c.codes;
    std::sort(found.begin(), found.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want) << testing::PrintToString(messages);
    EXPECT_EQ(judged.verdict, c.verdict) << testing::PrintToString(messages);
}

// Takes in the whole table, so a new fault case is judged here without further change, provided
// its name is unique and fit for a test name.
INSTANTIATE_TEST_SUITE_P(made, fault_recordings, testing::ValuesIn(fault_cases),
                         [](const testing::TestParamInfo<fault_case> &info) {
                             return std::string(info.param.fault);
                         });

class evdev_fault_recordings : public testing::TestWithParam<evdev_fault_case>
{
};

// Plays recordings with one long pause each and checks that, given the device, it is counted
// either as a still finger or as a gap in the delivery, not as both.
TEST_P(evdev_fault_recordings, know_a_still_finger_from_a_gap)
{
    const evdev_fault_case &c = GetParam();
    figure_settings settings;
    settings.device = c.device();
    const recording_stats stats = figures_of(c.make(), recording_timed, settings);
    judgement judged = judge(stats);
    std::vector<std::string> found, messages;
    for (const finding &each : judged.findings) {
        messages.push_back(each.code + ": " + each.message);
        if (each.level != severity_info)
            found.push_back(each.code);
    }
    // Unlike the test above, this neither sorts nor drops repeats, so the case must list its codes
    // in the order in which the findings come.
    EXPECT_EQ(found, c.codes) << testing::PrintToString(messages);
    EXPECT_EQ(judged.verdict, c.verdict) << testing::PrintToString(messages);
    EXPECT_EQ(stats.still_pauses, c.still_pauses);
    // The single pause is one or the other, so `still_pauses` of a case can be 0 or 1.
    EXPECT_EQ(stats.long_gaps, 1 - c.still_pauses);
    // Searched among the findings of every level, since the list of codes above leaves out those
    // that are mere information.
    const bool noted = std::any_of(judged.findings.begin(), judged.findings.end(),
                                   [](const finding &f) { return f.code == "still_finger"; });
    EXPECT_EQ(noted, c.still_pauses > 0) << testing::PrintToString(messages);
    if (c.still_pauses > 0) {
        EXPECT_DOUBLE_EQ(stats.longest_still_ms, 500);
        EXPECT_EQ(stats.longest_still_record, 11u);
        // With the 500 ms pause set apart, what is left is the panel's ordinary interval.
        EXPECT_LT(stats.longest_gap_ms, 11) << "a still finger's pause is not the longest gap";
    }
}

INSTANTIATE_TEST_SUITE_P(made, evdev_fault_recordings, testing::ValuesIn(evdev_fault_cases),
                         [](const testing::TestParamInfo<evdev_fault_case> &info) {
                             return std::string(info.param.fault);
                         });

TEST(fault_findings, say_what_a_technician_acts_on)
{
    // Joins the findings of one fault as "code: summary | message". A text that ends in " |"
    // therefore pins the summary to its end, not just its beginning. An unknown fault gives an
    // empty text, in which no row finds its words.
    auto messages_of = [](const char *fault) {
        std::string text;
        for (const fault_case &c : fault_cases)
            if (std::string(c.fault) == fault) {
                figure_settings settings;
                settings.ruler = c.ruler;
                for (const finding &each :
                     judge(figures_of(c.make(), recording_timed, settings)).findings)
                    text += each.code + ": " + each.summary + " | " + each.message + "\n";
            }
        return text;
    };
    // A fault can have several rows, one for each phrase that matters. The limit of 245 lies
    // midway between the leaps at 90 and the other records from 400: (90 + 400) / 2.
    struct said {
        const char *fault, *text;
    } cases[] = {
        {"a_still_pen_with_two_spikes", "jumps: 2 jumps in hold 1 |"},
        {"spikes_as_the_pressure_drops", "the leaps are pressed 90 or lighter, the other records "
                                         "from 400 up: drop, not release, readings lighter than "
                                         "245 (it loses 0 other records of the hold)"},
        {"spikes_as_the_pressure_drops", "pair it with a debounce of 20 ms"},
        {"spikes_as_the_pressure_drops_and_a_record_as_light",
         "readings lighter than 245 (it loses 1 other records of the hold)"},
        {"bouncing_contacts_and_release_ghosts", "bounce: bounce in 5 presses |"},
        {"bouncing_contacts_and_release_ghosts", "A debounce of 4 ms would join them"},
        {"bouncing_taps_with_release_chatter", "bounce: bounce in 5 presses |"},
        {"the_right_edge_out_of_reach",
         "The right edge: raw x tops out at 3365, so columns 271 to 319 cannot be reached"},
        {"a_backlog_at_the_start", "backlog: a backlog of 21 records"},
        {"a_pen_that_wanders_5_px", "jitter: jitter 5.0 px in hold 1 |"},
    };
    for (const said &c : cases)
        EXPECT_NE(messages_of(c.fault).find(c.text), std::string::npos)
            << c.fault << ": no '" << c.text << "' in\n"
            << messages_of(c.fault);
    // The opposite check: a recording that does reach the edges must not be told that one is out
    // of reach.
    EXPECT_EQ(messages_of("taps_in_the_four_corners").find("edge_short"), std::string::npos);
}

} // namespace
