// The lines of touchpanel watch: the raw fields and the utility's position
// of each record; with the hold figures the running rate, wander and jumps,
// a mark on the line after a jump, and the hold's figures at its end.
#include <gtest/gtest.h>

#include "test_records.h"
#include "watch.h"

namespace
{

TEST(watch_lines, show_the_raw_fields_and_where_the_utility_shows_the_record)
{
    watch_state state;
    start_watching(state, false, 10);
    EXPECT_EQ(watch_record(state, record_of(0, 0, 0, 0)),
              "    0.000  pressure     0  x     0  y     0  pad     0  "
              "not pressed; calibrates: offsets -4,-3\n");
    EXPECT_EQ(watch_record(state, record_of(10400, 512, 2075, 2075, 7)),
              "    0.010  pressure   512  x  2075  y  2075  pad     7  X:164,Y:123\n");
    EXPECT_EQ(watch_record(state, record_of(1234567, 0, 3000, 3000)),
              "    1.235  pressure     0  x  3000  y  3000  pad     0  not pressed\n")
        << "only the first pen-up calibrates";

    start_watching(state, false, 10);
    EXPECT_NE(watch_record(state, record_of(0, 0, 2075, 2075)).find("offsets 40,30"),
              std::string::npos)
        << "a new watch calibrates afresh";
}

TEST(watch_lines, with_the_hold_figures_add_the_running_figures_and_the_hold_s_at_its_end)
{
    watch_state state;
    start_watching(state, true, 10);
    EXPECT_EQ(watch_record(state, record_of(0, 0, 200, 200)).find("hold"), std::string::npos);
    std::string first = watch_record(state, record_of(10000, 400, 2075, 2075));
    EXPECT_NE(first.find("X:160,Y:120   hold 1: 1 record in 0.000 s, no rate yet, wander 0.0 px, "
                         "0 jumps\n"),
              std::string::npos)
        << first;
    watch_record(state, record_of(20000, 400, 2087, 2075));                     // (161,120)
    std::string third = watch_record(state, record_of(30000, 400, 2075, 2063)); // (160,121)
    // From the mean (160.33,120.33): sqrt((2/9 + 5/9 + 5/9) / 3) = 0.67.
    EXPECT_NE(third.find("hold 1: 3 records in 0.020 s, 100.0 a second, wander 0.7 px, 0 jumps\n"),
              std::string::npos)
        << third;
    std::string leap = watch_record(state, record_of(40000, 400, 2500, 2075)); // (196,120)
    EXPECT_EQ(leap.find("jump"), leap.rfind("jump")) << "not a jump until it comes back";
    std::string back = watch_record(state, record_of(50000, 400, 2075, 2075)); // (160,120)
    EXPECT_NE(back.find(", 1 jump  <- jump: the record before leapt 36.0 px and came back\n"),
              std::string::npos)
        << back;

    std::string lifted = watch_record(state, record_of(60000, 0, 200, 200));
    EXPECT_EQ(lifted, "    0.060  pressure     0  x   200  y   200  pad     0  not pressed\n"
                      "           hold 1 ended: 5 records in 0.040 s, 100.0 a second, "
                      "jitter 0.7 px, 1 jump\n");
    EXPECT_NE(watch_record(state, record_of(70000, 300, 2075, 2075)).find("hold 2: 1 record"),
              std::string::npos);
}

TEST(watch_lines, a_stroke_ends_with_its_line_and_keeps_no_jumps)
{
    watch_state state;
    start_watching(state, true, 10);
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += watch_record(state, record_of(i * 10000, 400, (uint16_t)(400 + 150 * i), 2075));
    text += watch_record(state, record_of(200000, 0, 0, 0));
    EXPECT_EQ(text.find("<- jump"), std::string::npos) << text;
    EXPECT_NE(text.find("hold 1 ended: 20 records in 0.190 s, 100.0 a second, moved, line 243 px, "
                        "off 0.0 %, 0 jumps\n"),
              std::string::npos)
        << text;
}

} // namespace
