// touchpanel stopped by a signal while it works: a recording ends and is
// kept whole; a dump into a file is abandoned, leaving no file and no
// temporary behind, while one to standard output has shown what it read.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "case_name.h"
#include "command_runner.h"
#include "ending_signals.h"
#include "panel_fifo.h"
#include "recording.h"
#include "touchpanel_program.h"

namespace
{

// The test holds the FIFO's writing end: no EOF ends what reads it.
class touchpanel_interrupted : public panel_fifo_test,
                               public testing::WithParamInterface<ending_signal>
{
};

// The records are fed before the recorder starts and wait in the FIFO. As the test keeps that
// open, the signal, not the end of the stream, is what stops the reading.
TEST_P(touchpanel_interrupted, record_ends_and_keeps_the_records_that_came)
{
    std::string output = folder + "/s.tps";
    feed(10, counted);
    running_command recorder;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "record", fifo, output}, recorder, error))
        << error;
    // An empty FIFO means the recorder has taken all ten records; a signal sent before that could
    // leave a shorter recording.
    ASSERT_TRUE(all_read());
    EXPECT_FALSE(file_exists(output)) << "the recording is there only once it is complete";
    EXPECT_EQ(temporaries_beside(output).size(), 1u) << "it grows beside its name meanwhile";
    kill(recorder.pid, GetParam().number);
    ASSERT_TRUE(wait_command(recorder, 10000)) << "waited 10 s for the recorder to end";
    // A recording stopped by the signal counts as done, hence 0 here, where the dumps below end
    // with 128 plus the signal's number.
    EXPECT_EQ(recorder.status, 0) << command_errors(recorder);
    EXPECT_NE(command_errors(recorder).find("touchpanel record: 10 records in"), std::string::npos)
        << command_errors(recorder);
    end_command(recorder);

    recording kept;
    ASSERT_TRUE(load_recording(output, 10000, kept, error)) << error;
    EXPECT_EQ(kept.format, recording_timed);
    ASSERT_EQ(kept.records.size(), 10u);
    // y runs from 300 to 309 in the order fed, so a lost, doubled or swapped record shows here.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(record_sample(kept.records[i]).y, 300 + i);
    // The FIFO and the recording are all that is left: the temporary seen above is gone.
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"panel", "s.tps"}));
}

TEST_P(touchpanel_interrupted, dump_into_a_file_leaves_neither_the_file_nor_a_temporary)
{
    // An old file under the output's name makes --force necessary, and its text shows at the end
    // whether the abandoned dump touched it.
    write_whole_file(folder + "/out.txt", "the only copy\n");
    feed(20, counted);
    running_command dump;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "dump", "--force", fifo, folder + "/out.txt"},
                              dump, error))
        << error;
    ASSERT_TRUE(all_read());
    // An empty FIFO says only that the records were read; the temporary may appear a moment later,
    // so the test looks for it every 5 ms, for up to 10 s.
    long long deadline = now_ms() + 10000;
    while (temporaries_beside(folder + "/out.txt").empty() && now_ms() < deadline)
        pause_ms(5);
    ASSERT_EQ(temporaries_beside(folder + "/out.txt").size(), 1u)
        << "the text is written beside out.txt";
    kill(dump.pid, GetParam().number);
    ASSERT_TRUE(wait_command(dump, 10000)) << "waited 10 s for the dump to end";
    // Signal 2, for one, gives 130.
    EXPECT_EQ(dump.status, 128 + GetParam().number) << "it ends by the signal";
    end_command(dump);
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"out.txt", "panel"}));
    EXPECT_EQ(read_whole_file(folder + "/out.txt"), "the only copy\n");
}

TEST_P(touchpanel_interrupted, dump_to_standard_output_has_shown_the_records_read)
{
    feed(20, counted);
    running_command dump;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "dump", fifo}, dump, error)) << error;
    ASSERT_TRUE(all_read());
    // The lines come out as the records come in, before the next ones.
    long long deadline = now_ms() + 10000;
    size_t lines = 0;
    // Counting newlines counts only finished lines: 2 headings and 20 records make 22. The comma
    // expression pauses and yields true, so the 5 ms pass only when another look is due.
    do {
        std::string shown = command_output(dump);
        lines = (size_t)std::count(shown.begin(), shown.end(), '\n');
    } while (lines < 22 && now_ms() < deadline && (pause_ms(5), true));
    EXPECT_EQ(lines, 22u) << "two heading lines and one a record:\n" << command_output(dump);
    kill(dump.pid, GetParam().number);
    ASSERT_TRUE(wait_command(dump, 10000)) << "waited 10 s for the dump to end";
    EXPECT_EQ(dump.status, 128 + GetParam().number);
    std::string shown = command_output(dump);
    // This is the last record fed, i = 19: 19 % 3 is 1, so the pressure is 400, and y is 300 + 19
    // = 319.
    EXPECT_NE(shown.find("0 400 2075 319 0"), std::string::npos) << shown;
    end_command(dump);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"panel"});
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_interrupted, testing::ValuesIn(ending_signals),
                         case_name<ending_signal>{&ending_signal::what});

} // namespace
