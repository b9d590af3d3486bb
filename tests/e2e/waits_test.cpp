// The kit's waits keep the utility's liveness in view: a utility that has
// ended cannot drain the panel, wait for a record, paint the screen or write
// more, and a wait for any of that fails at once, saying how it ended and
// what it wrote, instead of running out its time. Here the utility finds no
// font in its working directory and ends at start-up with status 1.
#include <sys/wait.h>

#include <functional>

#include "case_name.h"
#include "harness.h"

namespace
{

// Longer than the ctest timeout: a wait that does not see the end fails the
// test by running out of it.
const int long_wait_ms = 200000;

struct wait_case {
    const char *what;
    bool display;
    std::function<testing::AssertionResult(stand_in_devices &, utility_run &, const std::string &)>
        wait;
};

void PrintTo(const wait_case &c, std::ostream *out)
{
    *out << c.what;
}

const wait_case wait_cases[] = {
    {"panel_drained", false,
     [](stand_in_devices &devices, utility_run &, const std::string &) {
         write_record(devices, 1, 2075, 2075, 0);
         return panel_drained(devices, long_wait_ms);
     }},
    {"waiting_for_a_record", false,
     [](stand_in_devices &, utility_run &run, const std::string &) {
         return waiting_for_a_record(run, long_wait_ms);
     }},
    {"error_output_is", false,
     [](stand_in_devices &, utility_run &run, const std::string &) {
         return error_output_is(run, "something it never writes", long_wait_ms);
     }},
    {"screen_shows", true,
     [](stand_in_devices &, utility_run &, const std::string &display) {
         return screen_shows(display, "Touchscreen not pressed", long_wait_ms);
     }},
    {"write_to_a_full_panel", false,
     [](stand_in_devices &devices, utility_run &, const std::string &) {
         // More than a FIFO holds: the writer has to wait for a reader.
         std::vector<uint8_t> bytes(1 << 20);
         std::string error;
         if (write_stand_in(devices.touch, bytes.data(), bytes.size(), error, long_wait_ms))
             return testing::AssertionFailure() << "a megabyte went into the FIFO unread";
         return testing::AssertionFailure() << error;
     }},
};

// Waits until the sandbox has ended, leaving it to be reaped (and the end to
// be seen) by the kit.
bool ended_unseen(const utility_run &run)
{
    for (long long deadline = now_ms() + default_wait_ms; now_ms() < deadline; pause_ms(5)) {
        siginfo_t info = {};
        if (waitid(P_PID, (id_t)run.sandbox_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == run.sandbox_pid)
            return true;
    }
    return false;
}

class utility_ended : public e2e_test, public testing::WithParamInterface<wait_case>
{
};

TEST_P(utility_ended, fails_the_wait_at_once_with_its_status_and_output)
{
    std::string empty_folder = make_scratch_folder("no-font");
    ASSERT_FALSE(empty_folder.empty());
    options.working_directory = empty_folder;
    if (GetParam().display) {
        ASSERT_NO_FATAL_FAILURE(with_display());
    }
    ASSERT_NO_FATAL_FAILURE(start());
    // Ended before the wait starts, so that nothing it does on its way (an
    // emulator reading the program as it loads it) passes for what the wait
    // awaits.
    ASSERT_TRUE(ended_unseen(run)) << "the utility did not end without its font";

    testing::AssertionResult waited = GetParam().wait(devices, run, xvfb.display);
    remove_folder(empty_folder);
    ASSERT_FALSE(waited) << "the wait succeeded for a utility that cannot start";
    std::string message = waited.message();
    EXPECT_NE(message.find("has ended, exit status 1"), std::string::npos) << message;
    EXPECT_NE(message.find("its standard error: \"Couldn't open font\""), std::string::npos)
        << message;
}

INSTANTIATE_TEST_SUITE_P(kit_waits, utility_ended, testing::ValuesIn(wait_cases),
                         case_name<wait_case>{&wait_case::what});

} // namespace
