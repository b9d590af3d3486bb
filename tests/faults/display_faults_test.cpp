// The display going wrong under the utility: the X server going away, and
// SDL_Flip failing (interposed by a preload library of these tests).
#include <fcntl.h>
#include <unistd.h>

#include "fault_helpers.h"
#include "harness.h"

namespace
{

class display_gone : public e2e_test
{
};

// Without its X server the utility cannot show anything more: it ends, with
// a non-zero status and Xlib's message "X connection to :N broken", at the first
// pass after the loss, with or without a record. It must not hang or die of a
// signal.
TEST_F(display_gone, ends_with_a_failure_status)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    ASSERT_TRUE(waiting_for_a_record(run));

    std::string lost = "X connection to " + xvfb.display + " broken";
    stop_xvfb(xvfb);
    ASSERT_TRUE(wait_for_exit(run)) << "the utility went on after its X server went away";
    EXPECT_NE(run.exit_status, 0);
    EXPECT_LT(run.exit_status, 128) << "the utility died of signal " << run.exit_status - 128;
    EXPECT_NE(standard_error(run).find(lost), std::string::npos)
        << "standard error does not say that the X connection was lost: " << standard_error(run);
}

class flip_failure : public e2e_test
{
};

// While flips fail, every failed flip (one a pass, about ten a second on a
// silent panel) writes "SDL_Flip failed" to standard error at once, all on
// one line with nothing between them; the failed passes show nothing new, and
// the loop goes on: once flips work again the last record is shown, nothing
// more is written, and a quit ends the run with status 0.
TEST_F(flip_failure, says_so_for_each_failed_flip_and_goes_on)
{
    std::string trigger = devices.directory + "/flips-fail";
    options.environment = {"LD_PRELOAD=" TOUCHTEST_FLIP_FAILURE_LIB,
                           "TOUCHTEST_FLIP_FAILS_WHILE=" + trigger};
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));

    int made = open(trigger.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(made, 0) << "cannot make " << trigger;
    close(made);
    const std::string message = "SDL_Flip failed";
    for (uint16_t pressure = 1; pressure <= 3; ++pressure)
        write_record(devices, pressure, 2075, 2075, 0);
    ASSERT_TRUE(panel_drained(devices));
    ASSERT_TRUE(error_output_holds_at_least(run, message, 5));
    EXPECT_TRUE(screen_keeps_showing(xvfb.display, "Touchscreen not pressed"))
        << "a failed flip showed something";
    unlink(trigger.c_str());

    ASSERT_TRUE(screen_shows(xvfb.display, "X:164,Y:123,pressure:3,pad:0"))
        << "the loop did not go on after the failed flips";
    std::string written = standard_error(run);
    EXPECT_TRUE(screen_keeps_showing(xvfb.display, "X:164,Y:123,pressure:3,pad:0"));
    EXPECT_EQ(standard_error(run), written) << "a working flip wrote to standard error";
    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run, 5000));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_error(run), written);
    EXPECT_EQ(standard_output(run), "");
}

} // namespace
