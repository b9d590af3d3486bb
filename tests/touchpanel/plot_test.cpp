// The plot of a recording: the path where the utility shows it, pen-ups as
// gaps, pressure as weight, the calibration point marked, the boxes of the
// assumed raw span and of the raw extent, outliers ringed, and readings far
// off the screen cut off at the picture's edge.
#include <gtest/gtest.h>

#include "plot.h"
#include "recording.h"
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
    int column, row;
    picture_point(settings, x, y, column, row);
    return picture.at(column, row);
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
    int column, top, bottom;
    picture_point(settings, x, y - 10, column, top);
    picture_point(settings, x, y + 10, column, bottom);
    int covered = 0;
    for (int row = top; row < bottom; ++row)
        covered += bluish(picture.at(column, row)) ? 1 : 0;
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
    plot_layout layout = layout_of(settings);
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);
    EXPECT_EQ(layout.area_width, (320 + 48) * 2);
    EXPECT_EQ(layout.area_height, (240 + 48) * 2);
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

bool greenish(const uint8_t *p)
{
    return p[1] > p[0] + 60 && p[1] > p[2] + 40;
}

bool purplish(const uint8_t *p)
{
    return p[0] > 110 && p[2] > 140 && p[1] < 120;
}

// Orange, not the red of the calibration cross blended into the margin.
bool orangish(const uint8_t *p)
{
    return p[0] > 200 && p[1] > 90 && p[1] < 170 && p[2] + 60 < p[1];
}

// Whether a pixel next to the middle of screen pixel (x, y) is orange: a
// ring runs between the picture's pixels.
bool orange_near(const rgb_image &picture, int x, int y)
{
    int column, row;
    picture_point(settings, x, y, column, row);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (orangish(picture.at(column + dx, row + dy)))
                return true;
    return false;
}

int column_of(int x)
{
    int column, row;
    picture_point(settings, x, 0, column, row);
    return column;
}

int row_of(int y)
{
    int column, row;
    picture_point(settings, 0, y, column, row);
    return row;
}

TEST(touchpanel_plot, boxes_the_assumed_raw_span_and_the_raw_extent_where_the_utility_shows_them)
{
    std::string warning;
    rgb_image picture = plot_recording(two_strokes(), "two.tps", settings, warning);
    // Raw 200 to 3950 with the offsets -4,-3: the screen moved 4 right and
    // 3 down; a dashed line, so some of its pixels along the edge.
    int green = 0, green_beside = 0;
    for (int y = 10; y < 230; ++y) {
        green += greenish(picture.at(column_of(4), row_of(y))) ? 1 : 0;
        green_beside += greenish(picture.at(column_of(8), row_of(y))) ? 1 : 0;
    }
    EXPECT_GT(green, 100) << "the assumed span's left edge at screen x 4";
    EXPECT_EQ(green_beside, 0);
    int green_top = 0;
    for (int x = 10; x < 310; ++x)
        green_top += greenish(picture.at(column_of(x), row_of(3))) ? 1 : 0;
    EXPECT_GT(green_top, 140) << "the assumed span's top edge at screen y 3";

    // The pressed records reach from (54,53) to (154,153): the extent's box
    // runs through the middles of those pixels (between the strokes, where
    // no path covers it).
    EXPECT_TRUE(purplish(picture.at(column_of(54) - 1, row_of(100))));
    EXPECT_TRUE(purplish(picture.at(column_of(154), row_of(100))));
    EXPECT_FALSE(purplish(picture.at(column_of(54) - 1, row_of(30)))) << "above the extent";
    EXPECT_FALSE(purplish(picture.at(column_of(40), row_of(100)))) << "left of the extent";
}

TEST(touchpanel_plot, rings_the_outliers_of_a_hold_held_still_but_not_the_path_of_a_stroke)
{
    recording jump;
    std::string error, warning;
    ASSERT_TRUE(load_recording(TOUCHTEST_SOURCE_DIR
                               "/tests/touchpanel/recordings/low_pressure_jump.txt",
                               10000, jump, error))
        << error;
    rgb_image picture = plot_recording(jump, "jump.txt", settings, warning);
    // The light record leapt to (184,113); the rest of its hold is at
    // (154,113). A ring of 3 screen pixels around the outlier only.
    EXPECT_TRUE(orange_near(picture, 184, 110));
    EXPECT_TRUE(orange_near(picture, 184, 116));
    EXPECT_FALSE(orange_near(picture, 154, 110));
    EXPECT_FALSE(orange_near(picture, 184, 113)) << "the ring leaves the record's dot free";

    // Most of a stroke's positions lie far from its median: the pen moved,
    // and nothing of it is ringed.
    picture = plot_recording(two_strokes(), "two.tps", settings, warning);
    plot_layout layout = layout_of(settings);
    int orange = 0;
    for (int y = layout.area_top; y < layout.area_top + layout.area_height; ++y)
        for (int x = layout.area_left; x < layout.area_left + layout.area_width; ++x)
            orange += orangish(picture.at(x, y)) ? 1 : 0;
    EXPECT_EQ(orange, 0);
}

TEST(touchpanel_plot, cuts_lines_to_readings_far_off_at_the_edge_and_counts_those_records)
{
    recording far;
    far.records = {record_of(0, 0, 0, 0),              // offsets -4,-3
                   record_of(10000, 400, 2075, 2075),  // (164,123)
                   record_of(20000, 400, 65535, 2075), // far to the right
                   record_of(30000, 400, 2075, 2075),  //
                   record_of(40000, 400, 2075, 65535), // far above
                   record_of(50000, 400, 2075, 2075)};
    EXPECT_EQ(records_outside_the_picture(far, settings), 2u);
    std::string warning;
    rgb_image picture = plot_recording(far, "far.tps", settings, warning);
    plot_layout layout = layout_of(settings);
    const int right = layout.area_left + layout.area_width, top = layout.area_top;
    // The lines go on to the area's edge ...
    EXPECT_TRUE(bluish(picture.at(right - 2, row_of(123))));
    EXPECT_TRUE(bluish(picture.at(column_of(164), top + 1)));
    // ... and nothing of them beyond it, in the axes or the figures.
    int outside = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            bool in_area =
                x >= layout.area_left && x < right && y >= top && y < top + layout.area_height;
            outside += !in_area && bluish(picture.at(x, y)) ? 1 : 0;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(records_outside_the_picture(two_strokes(), settings), 0u);
}

} // namespace
