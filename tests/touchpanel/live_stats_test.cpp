// touchpanel stats and check on a device (--seconds): the stand-in panel's
// FIFO read for a time, or until Ctrl-C, and what came judged as a recording
// of it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "command_runner.h"
#include "fault_recordings.h"
#include "panel_fifo.h"
#include "recording.h"
#include "test_records.h"
#include "touchpanel_program.h"

namespace
{

// A pen-up, then 20 records pressed at one place, then a pen-up.
touch_sample one_hold(int i)
{
    return i == 0 || i == 21 ? sample_of(0, 200, 200) : sample_of(400, 2075, 2075);
}

class live_judging : public panel_fifo_test
{
};

// Ctrl-C ends the reading: what came is reported, with status 0.
TEST_F(live_judging, stats_reports_what_came_until_ctrl_c)
{
    running_command stats;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "stats", "--seconds", "0", fifo}, stats, error))
        << error;
    feed(22, one_hold);
    ASSERT_TRUE(all_read());
    kill(stats.pid, SIGINT);
    ASSERT_TRUE(wait_command(stats, 10000)) << "stats did not end within 10 s of SIGINT";
    const std::string output = command_output(stats);
    EXPECT_EQ(stats.status, 0) << command_errors(stats);
    EXPECT_EQ(output.rfind(fifo + ": a timed recording\n", 0), 0u) << output;
    EXPECT_NE(output.find("  records          22, 20 pressed, in 1 hold\n"), std::string::npos)
        << output;
    end_command(stats);
}

// check --seconds: the verdict of what came within the time, and its status.
TEST_F(live_judging, check_judges_what_came_within_its_seconds)
{
    for (const fault_case &c : fault_cases) {
        if (std::string(c.fault) != "a_still_pen_with_two_spikes")
            continue;
        for (const timed_record &record : c.make()) {
            ASSERT_EQ(write(panel.fd, record.bytes, 16), 16);
        }
    }
    command_result checked = run_command({touchpanel_binary, "check", "--seconds", "0.5", fifo});
    EXPECT_EQ(checked.status, 3) << checked.errors;
    EXPECT_EQ(checked.output.rfind(fifo + ": FAIL: ", 0), 0u) << checked.output;
    EXPECT_NE(checked.output.find("jump"), std::string::npos) << checked.output;
}

// Nothing came: nothing to judge, status 1 with what to look at.
TEST_F(live_judging, check_says_when_nothing_came)
{
    command_result checked = run_command({touchpanel_binary, "check", "--seconds", "0.2", fifo});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.errors.find("no record came from " + fifo + ": nothing to judge"),
              std::string::npos)
        << checked.errors;
    EXPECT_EQ(checked.output, "");
}

} // namespace
