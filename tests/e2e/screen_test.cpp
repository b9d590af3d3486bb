// What the utility shows on a 16-bit X screen for a few record streams,
// pixel for pixel.
#include <string.h>

#include "case_name.h"
#include "harness.h"

namespace
{

struct record {
    uint16_t pressure, x, y, pad;
};

struct stream_case {
    const char *what;
    std::vector<record> records;
    const char *shown;
};

// Test names and messages show the case's own words.
void PrintTo(const stream_case &c, std::ostream *out)
{
    *out << c.what;
}

const stream_case stream_cases[] = {
    {"pen_up_only", {{0, 0, 0, 0}}, "Touchscreen not pressed"},
    {"press_before_any_pen_up_uses_zero_offsets",
     {{300, 2075, 2075, 0}},
     "X:160,Y:120,pressure:300,pad:0"},
    {"pen_up_at_zero_calibrates_then_centre",
     {{0, 0, 0, 0}, {512, 2075, 2075, 7}},
     "X:164,Y:123,pressure:512,pad:7"},
    {"second_pen_up_leaves_offsets",
     {{0, 0, 0, 0}, {0, 2075, 2075, 0}, {1, 200, 200, 0}},
     "X:4,Y:243,pressure:1,pad:0"},
    {"negative_coordinates_keep_their_sign",
     {{0, 2075, 2075, 0}, {1, 0, 3950, 0}},
     "X:-57,Y:-30,pressure:1,pad:0"},
    {"largest_readings_shown_unsigned",
     {{0, 2075, 2075, 0}, {65535, 65535, 65535, 40000}},
     "X:5535,Y:-3971,pressure:65535,pad:40000"},
    {"pressed_then_released",
     {{0, 0, 0, 0}, {512, 2075, 2075, 7}, {0, 2075, 2075, 0}},
     "Touchscreen not pressed"},
};

class screen_stream : public e2e_test, public testing::WithParamInterface<stream_case>
{
};

TEST_P(screen_stream, shows_the_status_line_of_the_last_record)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    for (const record &r : GetParam().records)
        write_record(devices, r.pressure, r.x, r.y, r.pad);
    EXPECT_TRUE(screen_shows(xvfb.display, GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(screen, screen_stream, testing::ValuesIn(stream_cases),
                         case_name<stream_case>{&stream_case::what});

class screen : public e2e_test
{
};

TEST_F(screen, matches_the_picture_checked_by_eye)
{
    // Kept in the repository, looked at once: white screen, black line at
    // the top left.
    rgb_image picture;
    std::string error;
    ASSERT_TRUE(
        read_png(TOUCHTEST_SOURCE_DIR "/tests/e2e/expected/pressed_centre.png", picture, error))
        << error;
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 512, 2075, 2075, 7);
    EXPECT_TRUE(screen_matches(xvfb.display, picture, "the kept picture pressed_centre.png"));
}

TEST_F(screen, split_record_is_shown_only_when_whole)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 1, 200, 200, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));

    // 7 bytes of a record: one pass reads them, and shows the last whole
    // record still, not a mixture of the two.
    const uint8_t next[16] = {0x00, 0x02, 0x1b, 0x08, 0x1b, 0x08, 0x09, 0x00};
    write_touch_bytes(devices, next, 7);
    ASSERT_TRUE(panel_drained(devices));
    ASSERT_TRUE(waiting_for_a_record(run));
    EXPECT_TRUE(screen_keeps_showing(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));

    // The rest of it, then a record behind it: the stream stays aligned.
    write_touch_bytes(devices, next + 7, 9);
    EXPECT_TRUE(screen_shows(xvfb.display, "X:164,Y:123,pressure:512,pad:9"));
    write_record(devices, 77, 3950, 200, 3);
    EXPECT_TRUE(screen_shows(xvfb.display, "X:324,Y:243,pressure:77,pad:3"));
}

TEST_F(screen, stays_on_the_last_record_while_the_panel_is_silent)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 512, 2075, 2075, 7);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:164,Y:123,pressure:512,pad:7"));
    ASSERT_TRUE(waiting_for_a_record(run));
    EXPECT_TRUE(screen_keeps_showing(xvfb.display, "X:164,Y:123,pressure:512,pad:7", 500));
    EXPECT_TRUE(still_running(run));
}

} // namespace
