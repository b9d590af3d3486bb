// The record writer run as a user runs it: between the scripted records it
// sends pen-up records at its steady rate, or with --hold the last scripted
// record again; and a recording ends on SIGTERM keeping what came.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "case_name.h"
#include "command_runner.h"
#include "recording.h"
#include "script.h"

namespace
{

const std::string touchpanel = TOUCHPANEL_BINARY;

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
    std::vector<std::string> words = {touchpanel, "write", "--once"};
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
    EXPECT_EQ(record_field(stream.records.front(), 0), 400);
    EXPECT_EQ(record_field(stream.records.front(), 3), 7);
    EXPECT_EQ(record_field(stream.records.back(), 0), 0);
    for (size_t i = 1; i + 1 < stream.records.size(); ++i) {
        ASSERT_EQ(record_field(stream.records[i], 0), GetParam().pressure_between) << i;
        ASSERT_EQ(record_field(stream.records[i], 1), GetParam().x_between) << i;
    }
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_writer, touchpanel_writer, testing::ValuesIn(between_cases),
                         case_name<between_case>{&between_case::name});

TEST(touchpanel_record, ends_on_sigterm_and_keeps_the_records_that_came)
{
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string fifo = folder + "/panel", output = folder + "/s.tps";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The test is the writer, and keeps the FIFO open: no EOF ends this one.
    int panel = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(panel, 0);
    for (int i = 0; i < 10; ++i) {
        uint8_t bytes[16];
        encode_record(0, 200, (uint16_t)(300 + i), 0, bytes);
        ASSERT_EQ(write(panel, bytes, 16), 16);
    }
    running_command recorder;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel, "record", fifo, output}, recorder, error)) << error;
    long long deadline = now_ms() + 10000;
    int queued = -1;
    while ((ioctl(panel, FIONREAD, &queued), queued > 0) && now_ms() < deadline)
        pause_ms(5);
    ASSERT_EQ(queued, 0) << "waited 10 s for the recorder to read the records";
    EXPECT_FALSE(file_exists(output)) << "the recording is there only once it is complete";
    kill(recorder.pid, SIGTERM);
    ASSERT_TRUE(wait_command(recorder, 10000)) << "waited 10 s for the recorder to end";
    EXPECT_EQ(recorder.status, 0) << command_errors(recorder);
    end_command(recorder);
    close(panel);

    recording kept;
    ASSERT_TRUE(load_recording(output, 10000, kept, error)) << error;
    EXPECT_EQ(kept.format, recording_timed);
    ASSERT_EQ(kept.records.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(record_field(kept.records[i], 2), 300 + i);
    EXPECT_EQ(folder_entries(folder).size(), 2u) << "only the FIFO and the recording";
    remove_folder(folder);
}

} // namespace
