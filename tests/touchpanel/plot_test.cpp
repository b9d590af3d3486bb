// The plot of a recording: the path where the utility shows it, pen-ups as
// gaps, pressure as weight, the calibration point marked.
#include <gtest/gtest.h>

#include "geometry.h"
#include "plot.h"
#include "script.h"
#include "test_records.h"

namespace
{

// A stroke along a row of the window, from one column to another.
void add_stroke(recording &played, int pressure, int row, int from, int to)
{
    int64_t time = played.records.empty() ? 0 : played.records.back().time_us;
    for (int column = from; column <= to; column += 10)
        played.records.push_back(record_of(time += 10000, (uint16_t)pressure,
                                           raw_x_of_column(column), raw_y_of_row(row)));
}

const plot_settings settings = {2, 24, ""}; // no font: no labels to get in the way

// The picture pixel at the middle of screen pixel (x, y).
const uint8_t *at(const rgb_image &picture, int x, int y)
{
    return picture.at((24 + x) * 2 + 1, (24 + y) * 2 + 1);
}

// The path and the dots of its records are shades of blue.
bool bluish(const uint8_t *p)
{
    return p[2] > p[0] + 50;
}

bool reddish(const uint8_t *p)
{
    return p[0] > 150 && p[1] < 100 && p[2] < 100;
}

// How many picture rows the line covers at screen column `x` around row `y`.
int weight_at(const rgb_image &picture, int x, int y)
{
    int covered = 0;
    for (int row = (24 + y - 10) * 2; row < (24 + y + 10) * 2; ++row)
        covered += bluish(picture.at((24 + x) * 2, row)) ? 1 : 0;
    return covered;
}

recording two_strokes()
{
    recording played;
    played.records.push_back(record_of(0, 0, 0, 0)); // calibrates: offsets (-4, -3)
    add_stroke(played, 100, 50, 50, 150);
    played.records.push_back(record_of(played.records.back().time_us + 10000, 0, 0, 0));
    add_stroke(played, 600, 150, 50, 150);
    return played;
}

TEST(touchpanel_plot, draws_the_path_where_the_utility_shows_it_with_gaps_at_pen_ups)
{
    std::string warning;
    rgb_image picture = plot_recording(two_strokes(), "two.tps", settings, warning);
    ASSERT_EQ(picture.width, (320 + 48) * 2);
    ASSERT_EQ(picture.height, (240 + 48) * 2);
    // Shown 4 right and 3 down of where they were pressed.
    EXPECT_TRUE(bluish(at(picture, 104, 53)));
    EXPECT_TRUE(bluish(at(picture, 104, 153)));
    EXPECT_FALSE(bluish(at(picture, 100, 50))) << "the path must be drawn with the offsets";
    // The pen-up between the end of one stroke and the start of the next.
    EXPECT_FALSE(bluish(at(picture, 104, 103)));
    EXPECT_FALSE(bluish(at(picture, 154, 100)));
    // Nothing where no record is.
    EXPECT_FALSE(bluish(at(picture, 250, 53)));
}

TEST(touchpanel_plot, a_firmer_press_draws_a_heavier_line)
{
    std::string warning;
    rgb_image picture = plot_recording(two_strokes(), "two.tps", settings, warning);
    int light = weight_at(picture, 104, 53), firm = weight_at(picture, 104, 153);
    EXPECT_GT(light, 0);
    EXPECT_GT(firm, light + 4) << "light " << light << ", firm " << firm;
}

TEST(touchpanel_plot, marks_where_the_calibrating_pen_up_lands)
{
    std::string warning;
    rgb_image picture = plot_recording(two_strokes(), "two.tps", settings, warning);
    // Raw (0, 0) with offsets (-4, -3): shown at (-13, 255), in the margin.
    EXPECT_TRUE(reddish(at(picture, -13, 255)));
    EXPECT_FALSE(reddish(at(picture, 160, 120)));

    recording calibrated_mid = two_strokes();
    encode_record(0, 2075, 2075, 0, calibrated_mid.records[0].bytes); // offsets (40, 30)
    picture = plot_recording(calibrated_mid, "mid.tps", settings, warning);
    EXPECT_TRUE(reddish(at(picture, 120, 90)));
    EXPECT_FALSE(reddish(at(picture, -13, 255)));
    EXPECT_FALSE(warning.empty()) << "without a font the labels are missing, and it says so";
}

} // namespace
