// The lines of touchpanel watch: the raw fields and the utility's position
// of each record, and with the hold figures the running spread and rate.
#include <gtest/gtest.h>

#include "test_records.h"
#include "watch_line.h"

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

TEST(watch_lines, with_the_hold_figures_add_its_running_spread_and_rate_and_a_line_at_its_end)
{
    watch_state state;
    start_watching(state, true, 10);
    EXPECT_EQ(watch_record(state, record_of(0, 0, 200, 200)).find("hold"), std::string::npos);
    std::string first = watch_record(state, record_of(10000, 400, 2075, 2075));
    EXPECT_NE(first.find("X:160,Y:120   hold 1: 1 record in 0.000 s, no rate yet, spread 0.0 px, "
                         "0 outliers\n"),
              std::string::npos)
        << first;
    watch_record(state, record_of(20000, 400, 2087, 2075));                     // (161,120)
    std::string third = watch_record(state, record_of(30000, 400, 2075, 2063)); // (160,121)
    EXPECT_NE(third.find("hold 1: 3 records in 0.020 s, 100.0 a second, spread 1.0 px, 0 outliers"),
              std::string::npos)
        << third;
    std::string far = watch_record(
        state, record_of(40000, 400, 3000, 2075)); // (238,120): the median moves to (160.5,120)
    EXPECT_NE(far.find("spread 77.5 px, 1 outlier\n"), std::string::npos) << far;

    std::string lifted = watch_record(state, record_of(50000, 0, 200, 200));
    EXPECT_EQ(lifted, "    0.050  pressure     0  x   200  y   200  pad     0  not pressed\n"
                      "           hold 1 ended: 4 records in 0.030 s, 100.0 a second, "
                      "spread 77.5 px, 1 outlier\n");
    EXPECT_NE(watch_record(state, record_of(60000, 300, 2075, 2075)).find("hold 2: 1 record"),
              std::string::npos);
}

} // namespace
