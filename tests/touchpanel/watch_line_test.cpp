// The lines of touchpanel watch: the index, the raw fields, the hold's number
// and the utility's position of each record in fixed columns that fit 80;
// with the hold figures the running rate and wander, a mark after a jump, and
// the hold's figures at its end; pen-ups folded or left out.
#include <gtest/gtest.h>

#include <ctype.h>

#include <sstream>

#include "fault_recordings.h"
#include "options.h"
#include "test_records.h"
#include "watch.h"

using namespace touchpanel;

namespace
{

std::string watched(watch_state &state, const std::vector<timed_record> &records)
{
    std::string text;
    for (const timed_record &record : records)
        text += watch_record(state, record);
    return text + watch_end(state);
}

// A tap: a pen-up, three pressed records, five pen-ups, two pressed, a pen-up.
std::vector<timed_record> two_taps()
{
    std::vector<timed_record> records = {record_of(0, 0, 200, 200)};
    for (int i = 1; i <= 3; ++i)
        records.push_back(record_of(i * 10000, 400, 2075, 2075));
    for (int i = 4; i <= 8; ++i)
        records.push_back(record_of(i * 10000, 0, 200, 200));
    records.push_back(record_of(90000, 400, 1000, 1000));
    records.push_back(record_of(100000, 400, 1000, 1000));
    records.push_back(record_of(110000, 0, 200, 200));
    return records;
}

TEST(watch_lines, show_the_index_the_raw_fields_the_hold_and_where_the_utility_shows_it)
{
    watch_state state;
    start_watching(state, false, 10);
    EXPECT_EQ(watch_heading(state), " record   time_s press     x     y   pad  hold shown at\n");
    EXPECT_EQ(watch_record(state, record_of(0, 0, 0, 0)),
              "      0    0.000     0     0     0     0       not pressed;\n"
              "                                               calibrates: offsets -4,-3\n");
    EXPECT_EQ(watch_record(state, record_of(10400, 512, 2075, 2075, 7)),
              "      1    0.010   512  2075  2075     7     1 X:164,Y:123\n");
    EXPECT_EQ(watch_record(state, record_of(1234567, 0, 3000, 3000)),
              "      2    1.235     0  3000  3000     0       not pressed\n")
        << "only the first pen-up calibrates";
    EXPECT_EQ(watch_record(state, record_of(1244567, 9, 3000, 3000)).substr(0, 46),
              "      3    1.245     9  3000  3000     0     2")
        << "a press after a pen-up begins the next hold";

    start_watching(state, false, 10);
    EXPECT_NE(watch_record(state, record_of(0, 0, 2075, 2075)).find("offsets 40,30"),
              std::string::npos)
        << "a new watch calibrates afresh";
}

TEST(watch_lines, number_records_and_holds_as_stats_does)
{
    std::vector<timed_record> records = two_taps();
    recording_stats stats = figures_of(records, recording_timed, figure_settings());
    ASSERT_EQ(stats.holds.size(), 2u);
    watch_state state;
    start_watching(state, false, 10);
    std::string text = watched(state, records);
    for (const hold_stats &hold : stats.holds) {
        char first[64];
        snprintf(first, sizeof first, "\n%7zu ", hold.first_record);
        size_t line = text.find(first);
        ASSERT_NE(line, std::string::npos) << text;
        EXPECT_EQ(text.substr(line + 42, 5), fitted((double)hold.number, 5)) << text;
    }
}

struct shown_case {
    const char *name;
    watch_shown shown;
    bool hold;
    std::vector<size_t> indexes; // the records that have a line, in order
    const char *also;            // a line there must be, or ""
};

class watch_shows : public testing::TestWithParam<shown_case>
{
};

TEST_P(watch_shows, the_records_it_is_asked_for)
{
    const shown_case &c = GetParam();
    watch_state state;
    start_watching(state, c.hold, 10, c.shown);
    std::string text = watched(state, two_taps());
    std::vector<size_t> indexes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 7 && isdigit((unsigned char)line[6]) &&
            line.find("...") == std::string::npos)
            indexes.push_back((size_t)atol(line.substr(0, 7).c_str()));
    EXPECT_EQ(indexes, c.indexes) << text;
    EXPECT_NE(text.find(c.also), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    watch_lines, watch_shows,
    testing::Values(
        shown_case{"every", watch_every, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
        // The first pen-up of each run stays (the release, and
        // the one that calibrates); the rest fold into a line.
        shown_case{"changes",
                   watch_changes,
                   false,
                   {0, 1, 2, 3, 4, 9, 10, 11},
                   "      5    0.050  ... 4 pen-ups to record 8 in 0.030 s\n"},
        shown_case{"pressed", watch_pressed, false, {1, 2, 3, 9, 10}, ""},
        shown_case{"pressed_with_the_hold_figures",
                   watch_pressed,
                   true,
                   {1, 2, 3, 9, 10},
                   "hold 2 ended: 2 records"}),
    [](const testing::TestParamInfo<shown_case> &info) { return std::string(info.param.name); });

TEST(watch_lines, fold_a_single_pen_up_into_its_own_line_and_the_last_run_at_the_end)
{
    watch_state state;
    start_watching(state, false, 10, watch_changes);
    std::string text = watched(state, {record_of(0, 0, 200, 200), record_of(10000, 0, 200, 200),
                                       record_of(20000, 400, 2075, 2075)});
    EXPECT_NE(text.find("\n      1    0.010     0   200   200     0       not pressed\n"),
              std::string::npos)
        << text;
    start_watching(state, false, 10, watch_changes);
    text = watched(state, {record_of(0, 0, 200, 200), record_of(10000, 0, 200, 200),
                           record_of(20000, 0, 200, 200)});
    EXPECT_NE(text.find("... 2 pen-ups to record 2 in 0.010 s\n"), std::string::npos) << text;
}

TEST(watch_lines, with_the_hold_figures_add_the_running_figures_and_the_hold_s_at_its_end)
{
    watch_state state;
    start_watching(state, true, 10);
    EXPECT_EQ(watch_heading(state),
              " record   time_s press     x     y   pad  hold shown at        "
              "rate/s wander\n");
    EXPECT_EQ(watch_record(state, record_of(0, 0, 200, 200)).find("hold"), std::string::npos);
    EXPECT_EQ(watch_record(state, record_of(10000, 400, 2075, 2075)),
              "      1    0.010   400  2075  2075     0     1 X:160,Y:120          -    0.0\n");
    watch_record(state, record_of(20000, 400, 2087, 2075));                     // (161,120)
    std::string third = watch_record(state, record_of(30000, 400, 2075, 2063)); // (160,121)
    // From the mean (160.33,120.33): sqrt((2/9 + 5/9 + 5/9) / 3) = 0.67.
    EXPECT_EQ(third.substr(46), " X:160,Y:121      100.0    0.7\n") << third;
    std::string leap = watch_record(state, record_of(40000, 400, 2500, 2075)); // (196,120)
    EXPECT_EQ(leap.find("jump"), std::string::npos) << "not a jump until it comes back";
    std::string back = watch_record(state, record_of(50000, 400, 2075, 2075)); // (160,120)
    EXPECT_NE(back.find("\n        <- jump 1 of hold 1: record 4 leapt 36.0 px and came back\n"),
              std::string::npos)
        << back;

    // At the end, without the jump, the four positions about the drift that
    // fits them (x = 160.25 - 0.1 (k - 1.5), y = 120.25 + 0.1 (k - 1.5)):
    // squares 0.7 + 0.7 over 4, sqrt(0.35) = 0.6.
    std::string lifted = watch_record(state, record_of(60000, 0, 200, 200));
    EXPECT_EQ(lifted, "      6    0.060     0   200   200     0       not pressed\n"
                      "        hold 1 ended: 5 records in 0.040 s, 100.0 a second, jitter 0.6 px, "
                      "1\n"
                      "        jump\n");
    EXPECT_NE(watch_record(state, record_of(70000, 300, 2075, 2075)).find("     2 X:160,Y:120"),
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
    EXPECT_NE(text.find("hold 1 ended: 20 records in 0.190 s, 100.0 a second, moved, line 243 px,\n"
                        "        off 0.0 %, 0 jumps\n"),
              std::string::npos)
        << text;
}

// Watch marks a jump by the stats' rule, with the step before it as its
// neighbours' pace: a leap of 12 px beside a drag of 1 px steps is its pace,
// one of 13 px a jump; a leap that comes back to 9 px of where it left is a
// jump, one that comes back to 10 px is not.
TEST(watch_lines, mark_the_jumps_that_stats_finds)
{
    // Each fault with the jumps it has: the rows either side of a bound
    // differ, so that watch and stats agreeing on a wrong rule shows.
    const struct {
        const char *fault;
        size_t jumps;
    } faults[] = {
        {"a_still_pen_with_two_spikes", 2},
        {"a_13_px_leap_beside_a_1_px_drag_is_a_jump", 1},
        {"a_12_px_leap_beside_a_1_px_drag_is_its_pace", 0},
        {"a_leap_that_comes_back_to_9_px_is_a_jump", 1},
        {"a_leap_that_comes_back_to_10_px_is_none", 0},
    };
    for (const auto &[fault, expected_jumps] : faults) {
        const fault_case *made = nullptr;
        for (const fault_case &each : fault_cases)
            if (std::string(each.fault) == fault)
                made = &each;
        ASSERT_NE(made, nullptr) << fault;
        std::vector<timed_record> records = made->make();
        size_t jumps = 0;
        for (const hold_stats &hold : figures_of(records, recording_timed, figure_settings()).holds)
            jumps += hold.jumps;
        watch_state state;
        start_watching(state, true, 10);
        std::string text = watched(state, records);
        size_t marked = 0;
        for (size_t at = text.find("<- jump"); at != std::string::npos;
             at = text.find("<- jump", at + 1))
            ++marked;
        EXPECT_EQ(jumps, expected_jumps) << fault;
        EXPECT_EQ(marked, jumps) << fault << ":\n" << text;
    }
}

// Every line fits the console, and the columns keep their places, however
// large the numbers: the index, the time, the raw fields, the hold's number,
// the offsets of a pen-up at the far end of the raw range, a jump's leap.
struct width_case {
    const char *name;
    size_t first_index;
    size_t holds_before;
    std::vector<timed_record> records;
};

class watch_width : public testing::TestWithParam<width_case>
{
};

TEST_P(watch_width, every_line_fits_80_columns_in_every_mode)
{
    const width_case &c = GetParam();
    for (bool hold : {false, true})
        for (watch_shown shown : {watch_every, watch_changes, watch_pressed}) {
            watch_state state;
            start_watching(state, hold, 10, shown);
            state.index = c.first_index;
            state.holds = c.holds_before;
            std::string text = watch_heading(state) + watched(state, c.records);
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) {
                EXPECT_LE(line.size(), console_columns) << c.name << ": " << line;
                // A record's line has its time where the heading says.
                if (line.size() > 7 && isdigit((unsigned char)line[6])) {
                    EXPECT_EQ(line[12], '.') << c.name << ": " << line;
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    watch_lines, watch_width,
    testing::Values(
        width_case{"small", 0, 0, {record_of(0, 0, 0, 0), record_of(10000, 400, 2075, 2075)}},
        width_case{"largest_fields",
                   0,
                   0,
                   {record_of(0, 0, 65535, 0), record_of(10000, 65535, 0, 65535, 65535),
                    record_of(20000, 65535, 65535, 0, 65535), record_of(30000, 0, 0, 0, 65535)}},
        width_case{"late_and_far_in",
                   4012345678ull, // near the most a 32-bit size_t holds
                   98765432ull,
                   {record_of(0, 0, 200, 200), record_of(987654321000ll, 400, 2075, 2075),
                    record_of(987654331000ll, 400, 4000, 2075),
                    record_of(987654341000ll, 400, 2075, 2075),
                    record_of(987654351000ll, 0, 200, 200), record_of(987654361000ll, 0, 200, 200),
                    record_of(987654371000ll, 0, 200, 200)}}),
    [](const testing::TestParamInfo<width_case> &info) { return std::string(info.param.name); });

TEST(fitted_numbers, keep_their_width_and_change_unit_when_they_must)
{
    struct {
        double value;
        int width, decimals;
        const char *shown;
    } cases[] = {
        {5, 5, 0, "    5"},           {65535, 5, 0, "65535"},      {123456, 5, 0, " 123k"},
        {0.0404, 8, 3, "   0.040"},   {99999.5, 8, 3, "99999.50"}, {1234567.25, 8, 3, " 1234567"},
        {123456789, 7, 0, "123457k"}, {-3.25, 6, 1, "  -3.2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fitted(c.value, c.width, c.decimals), c.shown) << c.value;
}

} // namespace
