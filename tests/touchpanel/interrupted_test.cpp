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
#include "panel_fifo.h"
#include "recording.h"
#include "touchpanel_program.h"

namespace
{

struct signal_case {
    const char *name;
    int number;
};

void PrintTo(const signal_case &c, std::ostream *out)
{
    *out << c.name;
}

// The five that end a run (process.h), each the same way.
const signal_case signal_cases[] = {{"sigint", SIGINT},
                                    {"sigterm", SIGTERM},
                                    {"sighup", SIGHUP},
                                    {"sigquit", SIGQUIT},
                                    {"sigpipe", SIGPIPE}};

// Pen-ups every third record; y counts up from 300, so that every record
// can be told apart.
touch_sample counted(int i)
{
    return sample_of((uint16_t)(i % 3 ? 400 : 0), 2075, (uint16_t)(300 + i));
}

// The test holds the FIFO's writing end: no EOF ends what reads it.
class touchpanel_interrupted : public panel_fifo_test,
                               public testing::WithParamInterface<signal_case>
{
  protected:
    std::vector<std::string> names()
    {
        std::vector<std::string> listed = folder_entries(folder);
        std::sort(listed.begin(), listed.end());
        return listed;
    }

    // The names in the folder that are temporary files beside `target`.
    std::vector<std::string> temporaries(const std::string &target)
    {
        std::vector<std::string> found;
        for (const std::string &name : names())
            if (name.rfind(target + ".partial-", 0) == 0)
                found.push_back(name);
        return found;
    }
};

TEST_P(touchpanel_interrupted, record_ends_and_keeps_the_records_that_came)
{
    std::string output = folder + "/s.tps";
    feed(10, counted);
    running_command recorder;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "record", fifo, output}, recorder, error))
        << error;
    ASSERT_TRUE(all_read());
    EXPECT_FALSE(file_exists(output)) << "the recording is there only once it is complete";
    EXPECT_EQ(temporaries("s.tps").size(), 1u) << "it grows beside its name meanwhile";
    kill(recorder.pid, GetParam().number);
    ASSERT_TRUE(wait_command(recorder, 10000)) << "waited 10 s for the recorder to end";
    EXPECT_EQ(recorder.status, 0) << command_errors(recorder);
    EXPECT_NE(command_errors(recorder).find("touchpanel record: 10 records in"), std::string::npos)
        << command_errors(recorder);
    end_command(recorder);

    recording kept;
    ASSERT_TRUE(load_recording(output, 10000, kept, error)) << error;
    EXPECT_EQ(kept.format, recording_timed);
    ASSERT_EQ(kept.records.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(record_sample(kept.records[i]).y, 300 + i);
    EXPECT_EQ(names(), (std::vector<std::string>{"panel", "s.tps"}));
}

TEST_P(touchpanel_interrupted, dump_into_a_file_leaves_neither_the_file_nor_a_temporary)
{
    write_whole_file(folder + "/out.txt", "the only copy\n");
    feed(20, counted);
    running_command dump;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "dump", "--force", fifo, folder + "/out.txt"},
                              dump, error))
        << error;
    ASSERT_TRUE(all_read());
    long long deadline = now_ms() + 10000;
    while (temporaries("out.txt").empty() && now_ms() < deadline)
        pause_ms(5);
    ASSERT_EQ(temporaries("out.txt").size(), 1u) << "the text is written beside out.txt";
    kill(dump.pid, GetParam().number);
    ASSERT_TRUE(wait_command(dump, 10000)) << "waited 10 s for the dump to end";
    EXPECT_EQ(dump.status, 128 + GetParam().number) << "it ends by the signal";
    end_command(dump);
    EXPECT_EQ(names(), (std::vector<std::string>{"out.txt", "panel"}));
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
    do {
        std::string shown = command_output(dump);
        lines = (size_t)std::count(shown.begin(), shown.end(), '\n');
    } while (lines < 22 && now_ms() < deadline && (pause_ms(5), true));
    EXPECT_EQ(lines, 22u) << "two heading lines and one a record:\n" << command_output(dump);
    kill(dump.pid, GetParam().number);
    ASSERT_TRUE(wait_command(dump, 10000)) << "waited 10 s for the dump to end";
    EXPECT_EQ(dump.status, 128 + GetParam().number);
    std::string shown = command_output(dump);
    EXPECT_NE(shown.find("0 400 2075 319 0"), std::string::npos) << shown;
    end_command(dump);
    EXPECT_EQ(names(), std::vector<std::string>{"panel"});
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_interrupted, testing::ValuesIn(signal_cases),
                         case_name<signal_case>{&signal_case::name});

} // namespace
