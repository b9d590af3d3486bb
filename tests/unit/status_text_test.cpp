/*
 * Checks the text composed for a touch record: the position comes from the globals screen_x and
 * screen_y, pressure and pad from the record, and zero pressure gives a fixed text instead. Most
 * tests set the globals by hand, which keeps them independent of the mapping; the last lets
 * map_touch_sample set them.
 */
#include <gtest/gtest.h>

#include "case_name.h"

#include <string.h>

#include <string>

#include "device_events.h"
#include "touch_sample.h"

namespace
{

struct status_case {
    const char *what;
    int32_t screen_x, screen_y;
    touch_sample sample;
    const char *expected;
};

// Test names and messages show the case's own words.
void PrintTo(const status_case &c, std::ostream *out)
{
    *out << c.what;
}

// The widest line, with both positions at the int32_t minimum and five-digit pressure and pad, is
// 52 characters, within the 64 checked below.
const status_case status_cases[] = {
    {"pressed, negative x", -4, 243, sample_of(1, 0, 0, 0), "X:-4,Y:243,pressure:1,pad:0"},
    {"pressed, centre", 160, 120, sample_of(512, 2075, 2075, 7), "X:160,Y:120,pressure:512,pad:7"},
    {"pressure and pad above 32767 stay unsigned", 0, 0, sample_of(65535, 0, 0, 40000),
     "X:0,Y:0,pressure:65535,pad:40000"},
    {"top bit of pressure", 1, 2, sample_of(32768, 0, 0, 32768),
     "X:1,Y:2,pressure:32768,pad:32768"},
    {"widest line", -2147483647 - 1, -2147483647 - 1, sample_of(65535, 0, 0, 65535),
     "X:-2147483648,Y:-2147483648,pressure:65535,pad:65535"},
    {"not pressed, whatever the position", 5575, -3941, sample_of(0, 65535, 65535, 9),
     "Touchscreen not pressed"},
};

class status_text : public testing::TestWithParam<status_case>
{
};

TEST_P(status_text, shows_position_or_not_pressed)
{
    const status_case &c = GetParam();
    screen_x = c.screen_x;
    screen_y = c.screen_y;
    char text[1024];
    // With no zero byte left in the buffer, a missing terminator shows up as trailing x characters
    // in the comparison.
    memset(text, 'x', sizeof text);
    int length = compose_status_text(text, sizeof text, &c.sample);
    EXPECT_STREQ(text, c.expected) << c.what;
    EXPECT_EQ(length, (int)strlen(c.expected)) << c.what;
    EXPECT_LE(length, 64) << c.what << ": a status line never exceeds 64 characters";
}

INSTANTIATE_TEST_SUITE_P(status_text_cases, status_text, testing::ValuesIn(status_cases),
                         case_name<status_case>{&status_case::what});

TEST(status_text, small_buffer_is_cut_and_terminated)
{
    screen_x = 160;
    screen_y = 120;
    touch_sample pressed = sample_of(512, 0, 0, 7);
    // Eight bytes hold seven characters and the terminator, so the text stops after the Y.
    char text[8];
    compose_status_text(text, sizeof text, &pressed);
    EXPECT_STREQ(text, "X:160,Y");
}

TEST(status_text, follows_the_mapping_of_the_record)
{
    reset_touch_state();
    touch_sample pen_up = sample_of(0, 0, 0);
    map_touch_sample(&pen_up, 1); // offsets (-4, -3)
    // Raw 200 maps to 0 in x and 240 in y; subtracting the offsets gives 0 + 4 = 4 and 240 + 3 =
    // 243.
    touch_sample pressed = sample_of(1, 200, 200);
    map_touch_sample(&pressed, 1);
    char text[1024];
    compose_status_text(text, sizeof text, &pressed);
    EXPECT_STREQ(text, "X:4,Y:243,pressure:1,pad:0");
}

} // namespace
