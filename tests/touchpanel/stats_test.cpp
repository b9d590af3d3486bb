// The figures of recordings with known ones: a still hold with a known
// spread, a low-pressure jump, a gap in the rate, a plain copy, no pen-up,
// one record and none.
#include <gtest/gtest.h>

#include <math.h>

#include <array>
#include <optional>

#include "recording.h"
#include "stats.h"
#include "test_records.h"

namespace
{

struct expected_hold {
    size_t first_record, records;
    double duration_s; // not checked for a plain copy
    int pressure_min, pressure_max;
    double raw_x_mean, raw_y_mean, raw_x_sd, raw_y_sd;
    double screen_x_median, screen_y_median, spread_px;
    size_t outliers, low_pressure_outliers;
};

struct figures_case {
    const char *name;
    const char *file; // under recordings/; nullptr: a recording without records
    bool as_plain_copy;
    size_t records, pressed_records;
    std::optional<double> duration_s, rate_hz, longest_gap_ms;
    std::optional<std::array<int, 3>> calibration; // record, offset_x, offset_y
    std::optional<std::array<int, 4>> raw_extent;  // x_min, x_max, y_min, y_max
    std::vector<expected_hold> holds;
};

void PrintTo(const figures_case &c, std::ostream *out)
{
    *out << c.name;
}

recording load_case(const figures_case &c)
{
    recording played;
    played.format = recording_timed;
    if (c.file == nullptr)
        return played;
    std::string error;
    EXPECT_TRUE(load_recording(fixtures + "/" + c.file, 10000, played, error)) << error;
    if (c.as_plain_copy) {
        std::string bytes = encode_recording(played.records, recording_plain);
        EXPECT_TRUE(parse_recording(bytes, "copy.raw", 10000, played, error)) << error;
        EXPECT_EQ(played.format, recording_plain);
    }
    return played;
}

class stats_figures : public testing::TestWithParam<figures_case>
{
};

TEST_P(stats_figures, are_the_known_ones)
{
    const figures_case &c = GetParam();
    recording_stats stats = compute_stats(load_case(c), 10);
    EXPECT_EQ(stats.records, c.records);
    EXPECT_EQ(stats.pressed_records, c.pressed_records);

    ASSERT_EQ(stats.has_duration, c.duration_s.has_value());
    if (c.duration_s) {
        EXPECT_NEAR(stats.duration_s, *c.duration_s, 1e-9);
    }
    ASSERT_EQ(stats.has_rate, c.rate_hz.has_value());
    if (c.rate_hz) {
        EXPECT_NEAR(stats.rate_hz, *c.rate_hz, 1e-6);
    }
    ASSERT_EQ(stats.has_gaps, c.longest_gap_ms.has_value());
    if (c.longest_gap_ms) {
        EXPECT_NEAR(stats.longest_gap_ms, *c.longest_gap_ms, 1e-9);
    }

    ASSERT_EQ(stats.calibrated, c.calibration.has_value());
    if (c.calibration) {
        EXPECT_EQ(stats.calibration_record, (size_t)(*c.calibration)[0]);
        EXPECT_EQ(stats.offset_x, (*c.calibration)[1]);
        EXPECT_EQ(stats.offset_y, (*c.calibration)[2]);
    }
    ASSERT_EQ(stats.has_extent, c.raw_extent.has_value());
    if (c.raw_extent) {
        std::array<int, 4> extent = {stats.x_min, stats.x_max, stats.y_min, stats.y_max};
        EXPECT_EQ(extent, *c.raw_extent);
    }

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
        EXPECT_NEAR(got.raw_x_mean, want.raw_x_mean, 1e-4);
        EXPECT_NEAR(got.raw_y_mean, want.raw_y_mean, 1e-4);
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
        // Six records at (154,113) with the offsets -4,-3, the seventh at
        // pressure 40 at (184,113); then three still ones.
        figures_case{"a_low_pressure_jump_of_30_px",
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

TEST(stats_figures, the_outlier_distance_decides_what_is_an_outlier_and_pressure_which_are_light)
{
    recording played;
    std::string error;
    ASSERT_TRUE(load_recording(fixtures + "/still_hold.txt", 10000, played, error)) << error;
    // The two records 5 px off were pressed at 340 and 330, above the
    // hold's median of 320: outliers, but not light ones.
    recording_stats stats = compute_stats(played, 4);
    ASSERT_EQ(stats.holds.size(), 1u);
    EXPECT_EQ(stats.holds[0].outliers, 2u);
    EXPECT_EQ(stats.holds[0].low_pressure_outliers, 0u);
    EXPECT_EQ(stats.holds[0].pressure_median, 320);
    EXPECT_EQ(stats.holds[0].outlier_pressure_min, 330);
    EXPECT_EQ(compute_stats(played, 5).holds[0].outliers, 0u) << "5 px is not more than 5 px";
}

TEST(stats_figures, an_even_count_takes_the_mean_of_the_two_middle_positions)
{
    const std::vector<screen_point> points = {{0, 10}, {2, 20}, {4, 30}, {10, 40}};
    spread_figures figures = spread_of(points, 6.5);
    EXPECT_EQ(figures.median_x, 3);
    EXPECT_EQ(figures.median_y, 25);
    // From (3,25): (10,40) lies sqrt(49 + 225) ~ 16.6 px away, (0,10)
    // sqrt(9 + 225) ~ 15.3, the middle two sqrt(26) ~ 5.1.
    EXPECT_NEAR(figures.spread_px, sqrt(274.0), 1e-9);
    EXPECT_EQ(figures.outliers, 2u);
    EXPECT_EQ(spread_of(points, 5).outliers, 4u);
    EXPECT_EQ(spread_of(points, 15.4).outliers, 1u);
}

TEST(stats_figures, gaps_count_intervals_over_three_times_the_median_and_tell_where_the_pen_was)
{
    recording played;
    std::string error;
    ASSERT_TRUE(load_recording(fixtures + "/gap.txt", 10000, played, error)) << error;
    recording_stats stats = compute_stats(played, 10);
    EXPECT_EQ(stats.interval_median_ms, 10);
    EXPECT_EQ(stats.long_gaps, 1u);
    EXPECT_EQ(stats.longest_gap_record, 5u);
    EXPECT_TRUE(stats.longest_gap_pressed);

    // The same gap with the pen up on one side of it.
    played.records[5].bytes[0] = played.records[5].bytes[1] = 0;
    stats = compute_stats(played, 10);
    EXPECT_EQ(stats.longest_gap_record, 5u);
    EXPECT_FALSE(stats.longest_gap_pressed);
    EXPECT_EQ(stats.holds.size(), 2u);
}

} // namespace
