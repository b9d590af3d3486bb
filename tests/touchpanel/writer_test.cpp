// The record writer run as a user runs it: between the scripted records it
// sends pen-up records at its steady rate, or with --hold the last scripted
// record again.
#include <gtest/gtest.h>

#include "case_name.h"
#include "command_runner.h"
#include "recording.h"
#include "touchpanel_program.h"

namespace
{

struct between_case {
    const char *name;
    std::vector<std::string> options;
    int pressure_between; // what the records between the scripted ones carry
    int x_between;
};

void PrintTo(const between_case &c, std::ostream *out)
{
    *out << c.name;
}

const between_case between_cases[] = {
    {"pen_ups_by_default", {}, 0, 0},
    {"pen_ups_at_the_given_reading", {"--pen-up", "200,300"}, 0, 200},
    {"the_held_press_with_hold", {"--hold"}, 400, 2075},
};

class touchpanel_writer : public testing::TestWithParam<between_case>
{
};

TEST_P(touchpanel_writer, fills_the_time_between_scripted_records_at_its_rate)
{
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    write_whole_file(folder + "/tap.txt", "0 400 2075 2075 7\n200 0 0 0 0\n");
    std::vector<std::string> words = {touchpanel_binary, "write", "--once"};
    words.insert(words.end(), GetParam().options.begin(), GetParam().options.end());
    words.insert(words.end(), {"-", folder + "/tap.txt"});
    command_result written = run_command(words);
    ASSERT_EQ(written.status, 0) << written.errors;

    recording stream;
    std::string error;
    ASSERT_TRUE(parse_recording(written.output, "standard output", 10000, stream, error)) << error;
    // The press, about 20 records in its 200 ms at 100 a second, the lift.
    ASSERT_GE(stream.records.size(), 12u);
    ASSERT_LE(stream.records.size(), 24u);
    EXPECT_EQ(record_sample(stream.records.front()).pressure, 400);
    EXPECT_EQ(record_sample(stream.records.front()).pad, 7);
    EXPECT_EQ(record_sample(stream.records.back()).pressure, 0);
    for (size_t i = 1; i + 1 < stream.records.size(); ++i) {
        ASSERT_EQ(record_sample(stream.records[i]).pressure, GetParam().pressure_between) << i;
        ASSERT_EQ(record_sample(stream.records[i]).x, GetParam().x_between) << i;
    }
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_writer, touchpanel_writer, testing::ValuesIn(between_cases),
                         case_name<between_case>{&between_case::name});

} // namespace
