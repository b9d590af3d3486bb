// libinput itself reading the measured presses through the matrix that
// `touchpanel calibrate --format libinput` writes: each stand-in panel's
// guided run is calibrated as a user does it, its presses are replayed by an
// emulated touchscreen (umockdev) whose udev properties carry the rule's
// LIBINPUT_CALIBRATION_MATRIX, and libinput's path backend (libinput_client)
// gives where each lands on the screen. libinput takes a device only when
// udev's database holds it, so each run gets a /run of its own (live_runs.h).
#include <gtest/gtest.h>

#include <regex>

#include "live_runs.h"
#include "scratch_folder_test.h"

namespace
{

const std::string client = LIBINPUT_CLIENT_BINARY;

class libinput_live : public scratch_folder_test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_folder_test::SetUp());
        const std::string unavailable =
            live_runs_unavailable({"umockdev-run", "unshare", "python3"});
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
    }
};

TEST_F(libinput_live, puts_each_measured_press_of_every_panel_within_a_pixel_of_its_target)
{
    const panel_fault faults[] = {healthy, swapped, x_reversed, y_reversed, shifted, narrow};
    for (panel_fault fault : faults) {
        SCOPED_TRACE("fault " + std::to_string((int)fault));
        command_result made = calibrated(folder, fault, "libinput");
        ASSERT_EQ(made.status, 0) << made.errors;
        std::smatch matrix;
        ASSERT_TRUE(std::regex_search(made.output, matrix,
                                      std::regex("LIBINPUT_CALIBRATION_MATRIX\\}=\"([^\"]*)\"")))
            << made.output;

        std::string error;
        std::vector<target_result> targets = emulate_pressing(
            folder, fault, {"LIBINPUT_CALIBRATION_MATRIX=" + std::string(matrix[1])}, error);
        ASSERT_FALSE(targets.empty()) << error;
        command_result seen = run_on_emulated_panel(folder, "\"$2\" \"$1\" \"$3\"",
                                                    {client, std::to_string(targets.size())});
        ASSERT_NE(seen.status, live_run_timed_out) << seen.errors;
        if (seen.status != 0 && seen.errors.find("libinput_client") == std::string::npos)
            GTEST_SKIP() << "umockdev or a mount namespace cannot run here: " << seen.errors;
        ASSERT_EQ(seen.status, 0) << seen.errors << seen.output;
        expect_on_their_targets(targets, seen.output, seen.errors);
    }
}

} // namespace
