// Starting the utility by hand in touchtest-sandbox, with SDL's settings
// left as a person's shell has them: the sandbox picks SDL's drivers where
// none is set, so that a desktop without a sound device prints no noise and
// SDL never falls through to a text-terminal driver that draws the screen
// as escape codes on standard output.
#include <signal.h>
#include <sys/stat.h>

#include "case_name.h"
#include "command_runner.h"
#include "harness.h"

namespace
{

const char *const sandbox_path = TOUCHTEST_BUILD_DIR "/touchtest-sandbox";

// A display name that no X server answers to here.
std::string display_with_no_server()
{
    for (int number = 5000;; ++number) {
        struct stat seen;
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (stat(socket.c_str(), &seen) != 0)
            return ":" + std::to_string(number);
    }
}

struct driver_case {
    const char *what;
    std::vector<std::string> environment; // the caller's; a bare NAME is unset
    const char *audio, *video;            // what the command sees
};

void PrintTo(const driver_case &c, std::ostream *out)
{
    *out << c.what;
}

const driver_case driver_cases[] = {
    {"nothing_set", {"DISPLAY", "SDL_AUDIODRIVER", "SDL_VIDEODRIVER"}, "dummy", "dummy"},
    {"empty_settings", {"DISPLAY=", "SDL_AUDIODRIVER=", "SDL_VIDEODRIVER="}, "dummy", "dummy"},
    {"a_display", {"DISPLAY=:7", "SDL_AUDIODRIVER", "SDL_VIDEODRIVER"}, "dummy", "x11"},
    {"the_callers_own",
     {"DISPLAY=:7", "SDL_AUDIODRIVER=disk", "SDL_VIDEODRIVER=fbcon"},
     "disk",
     "fbcon"},
};

class sandbox_drivers : public testing::TestWithParam<driver_case>
{
};

TEST_P(sandbox_drivers, are_picked_where_the_caller_set_none)
{
    command_result result = run_command({sandbox_path, "--", "/bin/sh", "-c",
                                         "echo \"audio=$SDL_AUDIODRIVER video=$SDL_VIDEODRIVER\""},
                                        30000, GetParam().environment);
    ASSERT_TRUE(result.finished) << "the sandbox did not end";
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output,
              std::string("audio=") + GetParam().audio + " video=" + GetParam().video + "\n");
}

INSTANTIATE_TEST_SUITE_P(launch, sandbox_drivers, testing::ValuesIn(driver_cases),
                         case_name<driver_case>{&driver_case::what});

class started_by_hand : public e2e_test
{
};

// No DISPLAY, no SDL settings: the utility runs without a screen, writes
// nothing (no escape codes, no sound library's complaints), takes records,
// and ends on SIGTERM with status 0.
TEST_F(started_by_hand, without_a_display_runs_quietly_with_no_screen)
{
    options.environment = {"DISPLAY", "SDL_AUDIODRIVER", "SDL_VIDEODRIVER"};
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 2075, 2075, 0);
    write_record(devices, 300, 2075, 2075, 7);
    ASSERT_TRUE(panel_drained(devices));
    ASSERT_TRUE(waiting_for_a_record(run)) << "the passes after the records were not painted";
    ASSERT_EQ(kill(run.utility_pid, SIGTERM), 0);
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "SIGTERM did not end the run";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_output(run), "") << "the screen went to standard output";
    EXPECT_EQ(standard_error(run), "");
}

// A DISPLAY that names no server (a stale one, say) fails the video mode
// instead of falling through to a driver that draws on the terminal.
TEST_F(started_by_hand, with_a_display_that_names_no_server_fails_the_video_mode)
{
    options.environment = {"DISPLAY=" + display_with_no_server(), "SDL_AUDIODRIVER",
                           "SDL_VIDEODRIVER"};
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_exit(run)) << "the utility did not end without its display";
    EXPECT_EQ(run.exit_status, 1);
    // SDL_Init fails with its video, and so does the mode that would start
    // the video on its own.
    EXPECT_EQ(standard_error(run), "Couldn't initialize SDLCouldn't set video mode");
    EXPECT_EQ(standard_output(run), "") << "the screen went to standard output";
}

} // namespace
