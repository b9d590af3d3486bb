// Every line that stats, watch and compare print fits the device's 80-column
// serial console (check keeps a recording to a line, for scripts to read), on the kept recordings,
// on the recordings that show one fault each and on recordings with the largest numbers a panel can
// send.
#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "fault_recordings.h"
#include "recording.h"
#include "scratch_folder_test.h"
#include "test_records.h"
#include "touchpanel_program.h"

namespace
{

// The largest numbers: a first pen-up at the far end of the raw range (the
// largest offsets), the largest pressure, raw fields and pad, presses a day
// apart, a hold that jumps, and the panel's own pen-ups.
std::vector<timed_record> largest_numbers()
{
    const int64_t day_us = 86400000000ll;
    std::vector<timed_record> records = {record_of(0, 0, 65535, 65535, 65535)};
    for (int i = 0; i < 6; ++i)
        records.push_back(
            record_of(day_us + i * 10000, 65535, (uint16_t)(i % 2 ? 0 : 65535), 65535, 65535));
    records.push_back(record_of(day_us + 60000, 0, 0, 0, 65535));
    for (int i = 0; i < 5; ++i)
        records.push_back(record_of(3 * day_us + i * 10000, 1, 0, (uint16_t)(i * 16383), 65535));
    records.push_back(record_of(9 * day_us, 0, 0, 0));
    return records;
}

class console_width : public scratch_folder_test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_folder_test::SetUp());
        write_whole_file(folder + "/largest.tps",
                         encode_recording(largest_numbers(), recording_timed));
        write_whole_file(folder + "/largest.raw",
                         encode_recording(largest_numbers(), recording_plain));
        names = {"largest.tps", "largest.raw"};
        for (const fault_case &c : fault_cases) {
            names.push_back(std::string(c.fault) + ".tps");
            write_whole_file(folder + "/" + names.back(),
                             encode_recording(c.make(), recording_timed));
        }
        for (const char *kept : {"gap.txt", "low_pressure_jump.txt", "still_hold.txt",
                                 "far_off.txt", "no_pen_up.txt", "one_record.txt"}) {
            names.push_back(kept);
            write_whole_file(folder + "/" + kept, read_whole_file(fixtures + "/" + kept));
        }
        names.push_back("recording.tps");
        write_whole_file(folder + "/recording.tps", read_whole_file(kept_recording));
    }
    // Runs touchpanel in the folder, so that the names are as a user at
    // the bench types them.
    command_result run_here(const std::vector<std::string> &words)
    {
        std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && exec \"$@\"", folder,
                                            touchpanel_binary};
        command.insert(command.end(), words.begin(), words.end());
        return run_command(command);
    }
    std::vector<std::string> names;
};

struct command_case {
    const char *name;
    std::vector<std::string> words; // before the recording's name
    bool second;                    // compare: the kept recording after it
};

const command_case command_cases[] = {
    {"stats", {"stats"}, false},
    {"stats_with_a_ruler", {"stats", "--ruler"}, false},
    {"watch_every", {"watch", "--every"}, false},
    {"watch_changes", {"watch", "--changes"}, false},
    {"watch_pressed", {"watch", "--pressed"}, false},
    {"watch_hold", {"watch", "--hold"}, false},
    {"watch_hold_changes", {"watch", "--hold", "--changes"}, false},
    {"compare", {"compare"}, true},
};

TEST_F(console_width, every_line_of_every_command_fits_80_columns)
{
    for (const command_case &c : command_cases)
        for (const std::string &name : names) {
            std::vector<std::string> words = c.words;
            words.push_back(name);
            if (c.second)
                words.push_back("recording.tps");
            command_result result = run_here(words);
            EXPECT_TRUE(result.status == 0 || result.status == 3)
                << c.name << " " << name << ": " << result.errors;
            EXPECT_FALSE(result.output.empty()) << c.name << " " << name;
            std::istringstream in(result.output);
            for (std::string line; std::getline(in, line);)
                EXPECT_LE(line.size(), 80u) << c.name << " " << name << ":\n" << line;
        }
}

TEST_F(console_width, the_columns_of_the_hold_tables_keep_their_places)
{
    // The heading's last column ends where every row's does, however large
    // the numbers in the rows.
    for (const std::string &name : names) {
        command_result result = run_here({"stats", name});
        std::istringstream in(result.output);
        size_t width = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("  hold   first", 0) == 0)
                width = line.size();
            else if (line.empty())
                width = 0;
            else if (width > 0) {
                EXPECT_EQ(line.size(), width) << name << ":\n" << line;
            }
        }
    }
}

} // namespace
