// A guided recording (touchtargets --output) read by the recording library:
// its marks taken apart from its records and replayed by the test's rules,
// and what a reader refuses, with the message it gives.
#include <gtest/gtest.h>

#include "guided_recording.h"
#include "recording.h"

namespace
{

std::string entry_of_mark(const guided_mark &mark)
{
    uint8_t entry[guided_entry_size];
    encode_guided_mark(mark, entry);
    return std::string((const char *)entry, sizeof entry);
}

std::string entry_of_record(long long time_us, uint16_t pressure, uint16_t x, uint16_t y)
{
    uint8_t entry[guided_entry_size];
    encode_guided_record(time_us, sample_of(pressure, x, y), entry);
    return std::string((const char *)entry, sizeof entry);
}

// A run of 5 targets: a pen-up, a still press of 12 records on the first
// target read as the utility expects it, and its lift.
std::string first_target_taken()
{
    std::string data = std::string(guided_recording_magic, guided_header_size) +
                       entry_of_mark(guided_run_mark(0, 5, 20000, 8)) +
                       entry_of_mark(guided_target_mark(0, 1, {20, 20})) +
                       entry_of_record(5000, 0, 200, 200);
    for (int r = 0; r < 12; ++r)
        data += entry_of_record(10000 + r * 10000, 400, 435, 3638);
    return data + entry_of_record(200000, 0, 200, 200) +
           entry_of_mark(guided_target_mark(200000, 2, {299, 20}));
}

TEST(guided_recording, is_read_as_its_records_with_its_marks_replayed)
{
    recording_reader reader;
    std::string error;
    ASSERT_TRUE(open_recording_data(first_target_taken(), "run.tps", 10000, reader, error))
        << error;
    EXPECT_TRUE(reader.guided);
    EXPECT_EQ(reader.format, recording_timed);
    timed_record record;
    int records = 0, got;
    while ((got = read_record(reader, record, error)) > 0)
        ++records;
    ASSERT_EQ(got, 0) << error;
    EXPECT_EQ(records, 14);
    const guided_replay &replay = reader.guided_state->replay;
    EXPECT_EQ(replay.problem, "");
    ASSERT_EQ(replay.run.current, 1u);
    EXPECT_TRUE(replay.run.outcomes[0].reached);
    EXPECT_EQ(replay.run.outcomes[0].reading.x, 435);
    EXPECT_EQ(replay.run.outcomes[0].records, 12);
    ASSERT_EQ(reader.guided_state->marks.size(), 3u);
    EXPECT_EQ(guided_mark_words(reader.guided_state->marks[2]), "target 2 shown at (299, 20)");
}

struct refusal_case {
    const char *what;
    std::string data;
    std::string message; // what the error holds
};

void PrintTo(const refusal_case &c, std::ostream *out)
{
    *out << c.what;
}

std::string unknown_mark()
{
    std::string entry = entry_of_mark(guided_judged_mark(1000, true));
    entry[8] = 9; // a kind to come
    return std::string(guided_recording_magic, guided_header_size) + entry;
}

class guided_refusals : public testing::TestWithParam<refusal_case>
{
};

TEST_P(guided_refusals, say_what_the_file_is)
{
    const refusal_case &c = GetParam();
    recording_reader reader;
    std::string error;
    timed_record record;
    if (open_recording_data(c.data, "run.tps", 10000, reader, error)) {
        int got;
        while ((got = read_record(reader, record, error)) > 0)
            ;
        EXPECT_EQ(got, -1);
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

const refusal_case refusal_cases[] = {
    // What a reader of the timed form alone says of this form, as this one
    // says of a later form.
    {"a_later_kind_of_timed_recording",
     std::string("touchpanel-ses3\n") + entry_of_record(0, 0, 200, 200),
     "run.tps starts with the header of another kind of timed recording ('touchpanel-ses3'), "
     "which this touchpanel does not read"},
    {"a_mark_of_a_later_kind", unknown_mark(),
     "run.tps: the entry at byte 16 is a mark of a kind this touchpanel does not know"},
    {"a_mark_that_goes_back_in_time",
     std::string(guided_recording_magic, guided_header_size) + entry_of_record(5000, 0, 0, 0) +
         entry_of_mark(guided_target_mark(1000, 1, {20, 20})),
     "run.tps: the mark at byte 40 has a time before the entry ahead of it"},
    {"a_cut_entry", first_target_taken().substr(0, 16 + 24 + 10),
     "is cut short: 10 of its 24 bytes are there"},
};

INSTANTIATE_TEST_SUITE_P(cases, guided_refusals, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<refusal_case> &info) {
                             return std::string(info.param.what);
                         });

} // namespace
