/*
 * Checks how map_touch_sample turns raw readings into screen positions, and how the first arrived
 * record with zero pressure fixes the offsets subtracted from then on. Results are read from the
 * globals screen_x, screen_y, offset_x, offset_y and calibration_pending. These outlive a test, so
 * each test calls reset_touch_state before it maps anything.
 */
#include <gtest/gtest.h>

#include "case_name.h"

#include "device_events.h"
#include "touch_sample.h"

namespace
{

// The expected values fit screen_x = (x - 200) * 320 / 3750 and screen_y = 240 - (y - 200) * 240 /
// 3750, with integer division. Raw 0 in y gives -48000 / 3750 = -12, hence 252: the quotient is
// truncated before it is taken from 240.
struct mapping_case {
    const char *what;
    uint16_t x, y;
    int32_t screen_x, screen_y;
};

// Test names and messages show the case's own words.
void PrintTo(const mapping_case &c, std::ostream *out)
{
    *out << c.what;
}

// Before any no-touch record the offsets are zero.
const mapping_case uncalibrated_cases[] = {
    {"centre", 2075, 2075, 160, 120},
    {"low end of the span", 200, 200, 0, 240},
    {"high end of the span", 3950, 3950, 320, 0},
    {"past the span", 4095, 4095, 332, -9},
    {"x 190 truncates toward zero, not to -1", 190, 2075, 0, 120},
    {"raw zero", 0, 0, -17, 252},
    {"largest reading, no overflow, no sign extension", 65535, 65535, 5575, -3941},
    {"top bit set is a large value, not a negative one", 0x8000, 0x8000, 2779, -1844},
};

class uncalibrated_mapping : public testing::TestWithParam<mapping_case>
{
};

TEST_P(uncalibrated_mapping, maps_raw_reading_to_screen)
{
    reset_touch_state();
    const mapping_case &c = GetParam();
    // Any pressure above zero counts as pressed; 1 is the smallest.
    touch_sample pressed = sample_of(1, c.x, c.y);
    map_touch_sample(&pressed, 1);
    EXPECT_EQ(screen_x, c.screen_x) << c.what;
    EXPECT_EQ(screen_y, c.screen_y) << c.what;
    EXPECT_EQ(calibration_pending, 1) << "a pressed record must not calibrate";
}

INSTANTIATE_TEST_SUITE_P(touch_mapping, uncalibrated_mapping, testing::ValuesIn(uncalibrated_cases),
                         case_name<mapping_case>{&mapping_case::what});

// One row follows two records: the pen-up that calibrates, then a pressed one mapped with the
// offsets it left.
struct calibration_case {
    const char *what;
    uint16_t pen_up_x, pen_up_y;
    int32_t offset_x, offset_y;
    int32_t calibrating_x, calibrating_y; // the calibrating record, mapped with its own offsets
    uint16_t later_x, later_y;
    int32_t later_screen_x, later_screen_y;
};

// Test names and messages show the case's own words.
void PrintTo(const calibration_case &c, std::ostream *out)
{
    *out << c.what;
}

// Each offset is a quarter of the scaled reading, truncated, and for y it is taken before the flip
// from 240. At raw 65535, 5575 / 4 = 1393 and 4181 / 4 = 1045, so the calibrating record lands on
// 5575 - 1393 = 4182 and -3941 - 1045 = -4986.
const calibration_case calibration_cases[] = {
    {"pen-up at raw zero: negative offsets truncated toward zero", 0, 0, -4, -3, -13, 255, 2075,
     2075, 164, 123},
    {"pen-up at raw zero, then the low end", 0, 0, -4, -3, -13, 255, 200, 200, 4, 243},
    {"pen-up at the centre", 2075, 2075, 40, 30, 120, 90, 2075, 2075, 120, 90},
    {"pen-up at the low end: no offsets", 200, 200, 0, 0, 0, 240, 3950, 3950, 320, 0},
    {"pen-up just below the low end truncates to zero", 190, 150, 0, 0, 0, 243, 2075, 2075, 160,
     120},
    {"pen-up at the largest reading", 65535, 65535, 1393, 1045, 4182, -4986, 200, 200, -1393, -805},
};

class calibration : public testing::TestWithParam<calibration_case>
{
};

TEST_P(calibration, first_pen_up_sets_offsets_once)
{
    reset_touch_state();
    const calibration_case &c = GetParam();

    touch_sample pen_up = sample_of(0, c.pen_up_x, c.pen_up_y);
    map_touch_sample(&pen_up, 1);
    EXPECT_EQ(calibration_pending, 0) << c.what;
    EXPECT_EQ(offset_x, c.offset_x) << c.what;
    EXPECT_EQ(offset_y, c.offset_y) << c.what;
    EXPECT_EQ(screen_x, c.calibrating_x) << c.what << ": calibrating record";
    EXPECT_EQ(screen_y, c.calibrating_y) << c.what << ": calibrating record";

    touch_sample pressed = sample_of(1, c.later_x, c.later_y);
    map_touch_sample(&pressed, 1);
    EXPECT_EQ(screen_x, c.later_screen_x) << c.what;
    EXPECT_EQ(screen_y, c.later_screen_y) << c.what;

    // A second pen-up, anywhere, changes nothing.
    touch_sample second_pen_up = sample_of(0, 3000, 1000);
    // Calibrating again here would give offsets 59 and 12, which no row expects, so a repeat
    // cannot go unnoticed.
    map_touch_sample(&second_pen_up, 1);
    EXPECT_EQ(offset_x, c.offset_x) << c.what << ": second pen-up";
    EXPECT_EQ(offset_y, c.offset_y) << c.what << ": second pen-up";
}

INSTANTIATE_TEST_SUITE_P(touch_mapping, calibration, testing::ValuesIn(calibration_cases),
                         case_name<calibration_case>{&calibration_case::what});

TEST(touch_mapping, pressed_records_before_first_pen_up_leave_calibration_pending)
{
    reset_touch_state();
    touch_sample pressed = sample_of(300, 2075, 2075);
    // Repeated to show that the number of pressed records does not matter: the centre stays at
    // 160, 120 with zero offsets.
    for (int i = 0; i < 3; ++i) {
        map_touch_sample(&pressed, 1);
        EXPECT_EQ(screen_x, 160);
        EXPECT_EQ(screen_y, 120);
    }
    EXPECT_EQ(calibration_pending, 1);
    EXPECT_EQ(offset_x, 0);

    touch_sample pen_up = sample_of(0, 2075, 2075);
    map_touch_sample(&pen_up, 1);
    EXPECT_EQ(calibration_pending, 0);
    EXPECT_EQ(offset_x, 40);
    EXPECT_EQ(offset_y, 30);
}

TEST(touch_mapping, only_an_arrived_record_calibrates)
{
    reset_touch_state();
    // The all-zero buffer before the first record, seen on a pass whose read
    // delivered nothing, is mapped but does not calibrate.
    touch_sample nothing_yet = {};
    // The zero pressure looks like a pen-up, so only the second argument, 0 for no arrived record,
    // holds calibration back. Otherwise the offsets would be -4 and -3 and the position -13, 255.
    map_touch_sample(&nothing_yet, 0);
    EXPECT_EQ(calibration_pending, 1);
    EXPECT_EQ(offset_x, 0);
    EXPECT_EQ(offset_y, 0);
    EXPECT_EQ(screen_x, -17);
    EXPECT_EQ(screen_y, 252);

    // The first real pen-up then calibrates.
    touch_sample pen_up = sample_of(0, 2075, 2075);
    map_touch_sample(&pen_up, 1);
    EXPECT_EQ(calibration_pending, 0);
    EXPECT_EQ(offset_x, 40);
    EXPECT_EQ(offset_y, 30);
}

TEST(touch_mapping, the_pad_and_trailing_bytes_play_no_part)
{
    reset_touch_state();
    // The centre reading again, now with every other byte after the pressure and position set to
    // 0xff; the result must still be 160, 120.
    touch_sample pressed = sample_of(1, 2075, 2075, 0xffff);
    for (uint8_t &byte : pressed.unused)
        byte = 0xff;
    map_touch_sample(&pressed, 1);
    EXPECT_EQ(screen_x, 160);
    EXPECT_EQ(screen_y, 120);
}

} // namespace
