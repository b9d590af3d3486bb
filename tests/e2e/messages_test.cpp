// The fixed messages and exit statuses, on SDL's dummy video driver.
#include <stdlib.h>
#include <unistd.h>

#include "harness.h"

namespace
{

class messages : public e2e_test
{
};

TEST_F(messages, missing_device_is_reported_on_standard_output)
{
    options.touch_device = false;
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_exit(run)) << "the utility did not end without its device";
    EXPECT_EQ(run.exit_status, 1) << "a failed start is not a success";
    EXPECT_EQ(standard_output(run), "coudln't open /dev/touchscreen/wm97xxx\n");
    EXPECT_EQ(standard_error(run), "");
}

TEST_F(messages, missing_font_is_reported_and_ends_the_run)
{
    std::string folder = make_scratch_folder("no-font");
    ASSERT_FALSE(folder.empty());
    options.working_directory = folder;
    ASSERT_NO_FATAL_FAILURE(start());
    bool ended = wait_for_exit(run);
    // Removed before the assertion, which would leave the test at once and the folder behind.
    remove_folder(folder);
    ASSERT_TRUE(ended) << "the utility did not end without its font";
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(standard_error(run), "Couldn't open font");
    EXPECT_EQ(standard_output(run), "") << "the device is not opened without a font";
}

TEST_F(messages, no_video_reports_both_sdl_failures)
{
    options.environment = {"SDL_VIDEODRIVER=no-such-driver"};
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_exit(run)) << "the utility did not end without video";
    EXPECT_EQ(run.exit_status, 1);
    // Neither message ends in a newline, so the two run together; the second shows that the
    // utility carries on after the first failure.
    EXPECT_EQ(standard_error(run), "Couldn't initialize SDLCouldn't set video mode");
    EXPECT_EQ(standard_output(run), "");
}

TEST_F(messages, a_clean_run_says_nothing_and_exits_zero)
{
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 512, 2075, 2075, 7);
    // Pressing the button before the records are read could end the run without exercising them.
    ASSERT_TRUE(panel_drained(devices));
    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run)) << "button 8 did not end the run";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_output(run), "");
    EXPECT_EQ(standard_error(run), "");
}

} // namespace
