// Recording files: the three forms are told apart by their content, read back
// as written, and a damaged file is refused with its name and the place.
#include <gtest/gtest.h>

#include <string.h>

#include "case_name.h"
#include "command_runner.h"
#include "recording.h"
#include "test_records.h"

namespace
{

std::vector<timed_record> sample_records()
{
    return {record_of(0, 0, 0, 0), record_of(10000, 400, 2075, 2075, 7),
            record_of(19999, 65535, 65535, 1), record_of(5000000000LL, 0, 0, 0)};
}

void expect_same_records(const std::vector<timed_record> &a, const std::vector<timed_record> &b,
                         bool same_times)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(memcmp(a[i].bytes, b[i].bytes, 16), 0) << "record " << i;
        if (same_times) {
            EXPECT_EQ(a[i].time_us, b[i].time_us) << "record " << i;
        }
    }
}

TEST(touchpanel_recording, timed_form_reads_back_with_its_times)
{
    std::string data = encode_recording(sample_records(), recording_timed);
    ASSERT_EQ(data.size(), 16 + 4 * 24u);
    EXPECT_EQ(data.compare(0, 16, "touchpanel-ses1\n"), 0);
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording(data, "s.tps", 10000, read, error)) << error;
    EXPECT_EQ(read.format, recording_timed);
    expect_same_records(read.records, sample_records(), true);
}

TEST(touchpanel_recording, plain_copy_is_the_bare_records_at_the_given_rate)
{
    std::string data = encode_recording(sample_records(), recording_plain);
    ASSERT_EQ(data.size(), 4 * 16u);
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording(data, "s.raw", 12500, read, error)) << error;
    EXPECT_EQ(read.format, recording_plain);
    expect_same_records(read.records, sample_records(), false);
    for (size_t i = 0; i < read.records.size(); ++i)
        EXPECT_EQ(read.records[i].time_us, (int64_t)i * 12500);
    EXPECT_EQ(record_sample(read.records[1]).pressure, 400);
    EXPECT_EQ(record_sample(read.records[1]).pad, 7);
    EXPECT_EQ(record_sample(read.records[2]).x, 65535);
}

TEST(touchpanel_recording, text_form_adds_up_the_delays)
{
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording("# tap\n0 0 0 0 0\n250 512 2075 2075 7\n10 0 0 0 0\n", "t.txt",
                                10000, read, error))
        << error;
    EXPECT_EQ(read.format, recording_text);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[1].time_us, 250000);
    EXPECT_EQ(read.records[2].time_us, 260000);
    EXPECT_EQ(record_sample(read.records[1]).pressure, 512);
    EXPECT_EQ(record_sample(read.records[1]).y, 2075);
}

TEST(touchpanel_recording, a_record_stream_of_printable_bytes_only_is_still_binary_if_any_is_not)
{
    // Pressure 0x2020 and x,y,pad of spaces: printable but for the zero tail.
    std::string data(16, ' ');
    memset(&data[8], 0, 8);
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording(data, "s.raw", 10000, read, error)) << error;
    EXPECT_EQ(read.format, recording_plain);
    EXPECT_EQ(record_sample(read.records[0]).pressure, 0x2020);
}

struct damaged_case {
    const char *name;
    std::string data;
    const char *names; // what the message must say
};

std::vector<damaged_case> damaged_cases()
{
    std::string plain = encode_recording(sample_records(), recording_plain);
    std::string timed = encode_recording(sample_records(), recording_timed);
    std::string backwards = timed;
    backwards[16 + 24 + 2] = 0x7f; // the second record's time far ahead of the third
    return {
        {"plain_cut_inside_the_third_record", plain.substr(0, 2 * 16 + 5),
         "s.bin: record 3 (at byte 32) is cut short: 5 of its 16 bytes"},
        {"timed_cut_inside_the_fourth_record", timed.substr(0, timed.size() - 1),
         "s.bin: record 4 (at byte 88) is cut short: 23 of its 24 bytes"},
        {"timed_cut_after_the_header", timed.substr(0, 20),
         "s.bin: record 1 (at byte 16) is cut short: 4 of its 24 bytes"},
        {"timed_going_back_in_time", backwards, "s.bin: record 3 (at byte 64) has a time before"},
        {"text_with_a_bad_line", "0 0 0 0 0\n10 1 2 3\n", "s.bin:2: bad pad"},
    };
}

// Names the case in test listings, instead of its bytes.
void PrintTo(const damaged_case &c, std::ostream *out)
{
    *out << c.name;
}

class touchpanel_damaged_recording : public testing::TestWithParam<damaged_case>
{
};

TEST_P(touchpanel_damaged_recording, is_refused_naming_the_file_and_the_place)
{
    recording read;
    read.records.push_back(record_of(0, 1, 2, 3));
    std::string error;
    EXPECT_FALSE(parse_recording(GetParam().data, "s.bin", 10000, read, error));
    EXPECT_NE(error.find(GetParam().names), std::string::npos) << error;
    EXPECT_EQ(read.records.size(), 1u) << "a refused recording must not replace the one held";
}

INSTANTIATE_TEST_SUITE_P(touchpanel_recording, touchpanel_damaged_recording,
                         testing::ValuesIn(damaged_cases()),
                         case_name<damaged_case>{&damaged_case::name});

TEST(touchpanel_recording, missing_file_is_named)
{
    recording read;
    std::string error;
    EXPECT_FALSE(load_recording("/nonexistent/recording.tps", 10000, read, error));
    EXPECT_NE(error.find("/nonexistent/recording.tps: cannot open"), std::string::npos) << error;
}

} // namespace
