// The text form of a recording: playable as it is, and telling where the
// utility shows each record.
#include <gtest/gtest.h>

#include <string.h>

#include <sstream>

#include "figures.h"
#include "recording.h"
#include "test_records.h"

using namespace touchpanel;

namespace
{

// Reduces a dump to its record lines: blank lines and lines that begin with '#' are dropped, while
// a comment that follows a record on its own line stays. The tests rely on that, since they index
// the result by record number and then look inside those trailing comments.
std::vector<std::string> record_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

TEST(touchpanel_dump, shows_the_utilitys_position_and_the_calibration)
{
    recording played;
    // Times are in microseconds and the dump gives delays in whole milliseconds, so 0, 10400,
    // 30000 and 40000 become delays of 0, 10, 20 and 10. The first record has no pressure and so
    // sets the offsets that the later positions depend on.
    played.records = {record_of(0, 0, 0, 0), record_of(10400, 512, 2075, 2075, 7),
                      record_of(30000, 0, 2075, 2075), record_of(40000, 1, 200, 200)};
    std::vector<std::string> lines = record_lines(dump_recording(played, "tap.tps"));
    ASSERT_EQ(lines.size(), 4u);
    // The padding before '#' is part of the expected text, so moving the comment column breaks
    // this check.
    EXPECT_EQ(lines[0].substr(0, lines[0].find('#')), "0 0 0 0 0                 ");
    EXPECT_NE(lines[0].find("# 0.000 not pressed; calibrates: offsets -4,-3"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1].substr(0, 18), "10 512 2075 2075 7");
    EXPECT_NE(lines[1].find("# 0.010 X:164,Y:123"), std::string::npos) << lines[1];
    // A later pen-up does not calibrate again: the offsets stay.
    EXPECT_EQ(lines[2].substr(0, 17), "20 0 2075 2075 0 ");
    EXPECT_EQ(lines[2].find("calibrates"), std::string::npos) << lines[2];
    // Raw y runs against the screen: 2075 shows at Y:123, but the smaller 200 shows lower down, at
    // Y:243.
    EXPECT_NE(lines[3].find("X:4,Y:243"), std::string::npos) << lines[3];
}

TEST(touchpanel_dump, numbers_records_and_holds_in_its_comments_as_stats_does)
{
    recording played;
    // Records count from 0 and holds from 1. Records 1 and 2 are pressed without a break and share
    // hold 1; the pen-ups at 3 and 4 end it, so record 5 opens hold 2, which is holds[1] in the
    // figures.
    played.records = {record_of(0, 0, 200, 200),         record_of(10000, 400, 2075, 2075),
                      record_of(20000, 400, 2075, 2075), record_of(30000, 0, 200, 200),
                      record_of(40000, 0, 200, 200),     record_of(50000, 300, 1000, 1000)};
    const char *ends[] = {"(record 0)", "(record 1, hold 1)", "(record 2, hold 1)",
                          "(record 3)", "(record 4)",         "(record 5, hold 2)"};
    std::string text = dump_recording(played, "two.tps");
    std::vector<std::string> lines = record_lines(text);
    ASSERT_EQ(lines.size(), 6u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].rfind('(')), ends[i]) << lines[i];
    recording_stats stats = figures_of(played.records, recording_timed, figure_settings());
    ASSERT_EQ(stats.holds.size(), 2u);
    EXPECT_EQ(stats.holds[1].first_record, 5u);
    // The numbers are in the comment: without it, the text reads the same.
    std::string bare;
    for (const std::string &line : lines)
        bare += line.substr(0, line.find('#')) + "\n";
    std::vector<script_record> with, without;
    std::string error;
    ASSERT_TRUE(parse_script(text, "dump", with, error)) << error;
    ASSERT_TRUE(parse_script(bare, "bare", without, error)) << error;
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i)
        EXPECT_TRUE(with[i].delay_ms == without[i].delay_ms && with[i].x == without[i].x &&
                    with[i].pressure == without[i].pressure)
            << "record " << i;
}

TEST(touchpanel_dump, plays_back_as_the_same_records_with_delays_that_do_not_drift)
{
    recording played;
    // Rounding each 1.4 ms step alone would give 1 ms every time, 49 ms by the last record instead
    // of 69. The delays must vary instead: times of 0, 1.4, 2.8 and 4.2 ms round to 0, 1, 3 and 4,
    // giving delays of 0, 1, 2 and 1.
    for (int i = 0; i < 50; ++i) // every 1.4 ms: the rounding must not add up
        played.records.push_back(record_of(i * 1400, (uint16_t)(i % 3 ? 300 + i : 0),
                                           (uint16_t)(100 * i), (uint16_t)(4000 - 50 * i),
                                           (uint16_t)i));
    std::vector<script_record> script;
    std::string error;
    ASSERT_TRUE(parse_script(dump_recording(played, "s.tps"), "dump", script, error)) << error;
    ASSERT_EQ(script.size(), played.records.size());
    int64_t total_ms = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        uint8_t bytes[16];
        // Encoding the parsed values again checks pressure, x, y and pad in one comparison of
        // bytes.
        encode_record(script[i].pressure, script[i].x, script[i].y, script[i].pad, bytes);
        EXPECT_EQ(memcmp(bytes, played.records[i].bytes, 16), 0) << "record " << i;
        total_ms += script[i].delay_ms;
        // The running sum must equal the recorded time rounded to the nearest millisecond at each
        // record, so a drift shows where it starts.
        EXPECT_EQ(total_ms, (played.records[i].time_us + 500) / 1000) << "record " << i;
    }
}

} // namespace
