// The panel window's geometry against the utility's own mapping: a press at
// a window pixel must be shown by the utility at that pixel, moved only by
// the calibration offsets that the first pen-up record sets.
#include <gtest/gtest.h>

#include "case_name.h"
#include "recording.h"
#include "touch_sample.h"

namespace
{

// Calibrates the utility's mapping with a pen-up record carrying (x, y),
// then maps a press at the raw reading the panel gives for (column, row).
void shown_at(uint16_t pen_up_x, uint16_t pen_up_y, int column, int row, int &shown_x, int &shown_y)
{
    start_mapping_afresh();
    touch_sample pen_up = {};
    pen_up.x = pen_up_x;
    pen_up.y = pen_up_y;
    map_touch_sample(&pen_up, 1);
    touch_sample press = {};
    press.pressure = 400;
    press.x = raw_x_of_column(column);
    press.y = raw_y_of_row(row);
    map_touch_sample(&press, 1);
    shown_x = screen_x;
    shown_y = screen_y;
}

struct calibration_case {
    const char *name;
    uint16_t pen_up_x, pen_up_y;
    int moved_x, moved_y; // where the offsets move every shown position
};

const calibration_case calibrations[] = {
    {"pen_up_200_200_no_offsets", 200, 200, 0, 0},
    {"pen_up_0_0_offsets_minus_4_minus_3", 0, 0, 4, 3},
};

// Names the case in test listings, instead of its bytes.
void PrintTo(const calibration_case &c, std::ostream *out)
{
    *out << c.name;
}

class panel_geometry : public testing::TestWithParam<calibration_case>
{
};

TEST_P(panel_geometry, corners_and_centre_are_shown_where_they_were_pressed)
{
    const calibration_case &c = GetParam();
    const int points[][2] = {{0, 0}, {319, 0}, {0, 239}, {319, 239}, {160, 120}};
    for (const auto &point : points) {
        int x, y;
        shown_at(c.pen_up_x, c.pen_up_y, point[0], point[1], x, y);
        EXPECT_EQ(x, point[0] + c.moved_x) << "column " << point[0] << ", row " << point[1];
        EXPECT_EQ(y, point[1] + c.moved_y) << "column " << point[0] << ", row " << point[1];
    }
}

TEST_P(panel_geometry, every_column_and_row_comes_back_unchanged)
{
    const calibration_case &c = GetParam();
    for (int column = 0; column < panel_width; ++column) {
        int x, y;
        shown_at(c.pen_up_x, c.pen_up_y, column, 100, x, y);
        ASSERT_EQ(x, column + c.moved_x) << "column " << column;
    }
    for (int row = 0; row < panel_height; ++row) {
        int x, y;
        shown_at(c.pen_up_x, c.pen_up_y, 100, row, x, y);
        ASSERT_EQ(y, row + c.moved_y) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(panel_geometry, panel_geometry, testing::ValuesIn(calibrations),
                         case_name<calibration_case>{&calibration_case::name});

TEST(panel_geometry, readings_span_the_panel_with_y_inverted)
{
    EXPECT_GE(raw_x_of_column(0), 200);
    EXPECT_LT(raw_x_of_column(0), 212); // within the first column's 11.7 units
    EXPECT_LE(raw_x_of_column(319), 3950);
    EXPECT_GT(raw_x_of_column(319), 3930);
    EXPECT_EQ(raw_y_of_row(0), 3950); // the top row reads highest
    EXPECT_GE(raw_y_of_row(239), 200);
    EXPECT_LT(raw_y_of_row(239), 232);
    for (int column = 1; column < panel_width; ++column)
        ASSERT_GT(raw_x_of_column(column), raw_x_of_column(column - 1));
    for (int row = 1; row < panel_height; ++row)
        ASSERT_LT(raw_y_of_row(row), raw_y_of_row(row - 1));
    // Outside the window the pen stays on the edge.
    EXPECT_EQ(raw_x_of_column(-5), raw_x_of_column(0));
    EXPECT_EQ(raw_y_of_row(400), raw_y_of_row(239));
}

TEST(panel_geometry, readings_map_back_to_their_pixels)
{
    for (int column = 0; column < panel_width; ++column)
        ASSERT_EQ(column_of_raw_x(raw_x_of_column(column)), column);
    for (int row = 0; row < panel_height; ++row)
        ASSERT_EQ(row_of_raw_y(raw_y_of_row(row)), row);
    // Readings off the panel lie off the window, on the right side of it.
    EXPECT_LT(column_of_raw_x(0), 0);
    EXPECT_GT(row_of_raw_y(0), 239);
}

TEST(panel_geometry, jitter_stays_within_its_bounds_and_reaches_them)
{
    int lowest = 65535, highest = 0;
    for (int random_value = 0; random_value < 1000; ++random_value) {
        int moved = jittered(2000, 5, random_value);
        lowest = moved < lowest ? moved : lowest;
        highest = moved > highest ? moved : highest;
    }
    EXPECT_EQ(lowest, 1995);
    EXPECT_EQ(highest, 2005);
    EXPECT_EQ(jittered(2000, 0, 12345), 2000);
    EXPECT_EQ(jittered(2, 5, 0), 0); // clamped at the bottom of the 16 bits
}

} // namespace
