// libinput itself reading the measured presses through the matrix that
// `touchpanel calibrate --format libinput` writes: each stand-in panel's
// guided run is calibrated as a user does it, its presses are replayed by an
// emulated touchscreen (umockdev) whose udev properties carry the rule's
// LIBINPUT_CALIBRATION_MATRIX, and libinput's path backend (libinput_client)
// gives where each lands on the screen. libinput takes a device only when
// udev's database holds it, so each run gets a /run of its own (a private
// mount namespace) with the device's entry: that needs root.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "calibration_runs.h"
#include "command_runner.h"

namespace
{

const std::string touchpanel = TOUCHPANEL_BINARY;
const std::string client = LIBINPUT_CLIENT_BINARY;
const std::string make_emulation = MAKE_EMULATION_SCRIPT;
const std::string node = "/dev/input/event5"; // 13:69 in make-emulation's device

bool on_path(const std::string &program)
{
    return run_command({"sh", "-c", "command -v " + program}).status == 0;
}

// The panel as its driver announces it (0 to 4095, touchpanel calibrate's
// default range), each reading pressed for 0.1 s and lifted, the first 3 s
// after the emulation starts: umockdev replays from its start, and libinput
// drops what already waits in a node when it opens it (it starts in well
// under a second here). umockdev keeps the times between events, not the
// first one's, so an empty frame at 0 holds the wait.
std::string panel_pressing(const std::vector<raw_point> &raw)
{
    std::ostringstream out;
    out << "N: Calibrated Touchscreen\nI: 0018 0000 1ea6 0000\nP: 02 00 00 00 00 00 00 00\n"
           "B: 00 0b 00 00 00 00 00 00 00\nB: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\nB: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\nB: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 04 00 00 00 00 00 00\nB: 03 03 00 00 01 00 00 00 00\n"
           "A: 00 0 4095 0 0 0\nA: 01 0 4095 0 0 0\nA: 18 0 255 0 0 0\n"
           "E: 0.000000 0000 0000 0000\n";
    for (size_t i = 0; i < raw.size(); ++i) {
        // Tenths of a second, so that the microseconds are 0 or six digits.
        const int down = 30 + 2 * (int)i, up = down + 1;
        char time[32];
        snprintf(time, sizeof time, "%d.%d00000", down / 10, down % 10);
        out << "E: " << time << " 0003 0000 " << raw[i].x << "\nE: " << time << " 0003 0001 "
            << raw[i].y << "\nE: " << time << " 0003 0018 120\nE: " << time
            << " 0001 014a 1\nE: " << time << " 0000 0000 0000\n";
        snprintf(time, sizeof time, "%d.%d00000", up / 10, up % 10);
        out << "E: " << time << " 0001 014a 0\nE: " << time << " 0000 0000 0000\n";
    }
    return out.str();
}

class libinput_live : public testing::Test
{
  protected:
    std::string folder;
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "libinput needs udev's database, which needs root for a /run of "
                            "its own";
        for (const char *program : {"umockdev-run", "unshare", "python3"})
            if (!on_path(program))
                GTEST_SKIP() << "no " << program << " (scripts/install-deps host installs it)";
        folder = make_scratch_folder("libinput");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        if (!folder.empty())
            remove_folder(folder);
    }
};

TEST_F(libinput_live, puts_each_measured_press_of_every_panel_within_a_pixel_of_its_target)
{
    const panel_fault faults[] = {healthy, swapped, x_reversed, y_reversed, shifted, narrow};
    for (panel_fault fault : faults) {
        SCOPED_TRACE("fault " + std::to_string((int)fault));
        const std::string run = folder + "/run.tps";
        write_whole_file(run, guided_recording(fault));
        command_result made = run_command({touchpanel, "calibrate", run, "--format", "libinput"});
        ASSERT_EQ(made.status, 0) << made.errors;
        std::smatch matrix;
        ASSERT_TRUE(std::regex_search(made.output, matrix,
                                      std::regex("LIBINPUT_CALIBRATION_MATRIX\\}=\"([^\"]*)\"")))
            << made.output;

        std::vector<target_result> targets = recorded_results(fault);
        std::vector<raw_point> raw;
        for (const target_result &t : targets)
            raw.push_back(t.raw);
        write_whole_file(folder + "/panel.evemu", panel_pressing(raw));
        command_result emulation =
            run_command({make_emulation, folder + "/panel.evemu", node, folder});
        ASSERT_EQ(emulation.status, 0) << emulation.errors;
        // The property as the rule sets it, in the device's udev entry.
        const std::string properties = "E:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n"
                                       "E:LIBINPUT_CALIBRATION_MATRIX=" +
                                       std::string(matrix[1]) + "\n";
        write_whole_file(folder + "/udev-entry", "I:1\n" + properties);
        std::string device = read_whole_file(folder + "/panel.umockdev");
        device.replace(device.find("E: ID_INPUT=1\n"), 14,
                       "E: ID_INPUT=1\nE: LIBINPUT_CALIBRATION_MATRIX=" + std::string(matrix[1]) +
                           "\n");
        write_whole_file(folder + "/panel.umockdev", device);

        const std::string script =
            "mount -t tmpfs libinput-test /run && mkdir -p /run/udev/data && "
            "cp \"$0/udev-entry\" /run/udev/data/c13:69 && "
            "exec umockdev-run -d \"$0/panel.umockdev\" -i \"$1=$0/panel.ioctl\" "
            "-e \"$1=$0/panel.events\" -- \"$2\" \"$1\" \"$3\"";
        command_result seen =
            run_command({"unshare", "-m", "--propagation", "private", "sh", "-c", script, folder,
                         node, client, std::to_string(raw.size())},
                        30000);
        if (seen.status != 0 && seen.errors.find("libinput_client") == std::string::npos)
            GTEST_SKIP() << "umockdev or a mount namespace cannot run here: " << seen.errors;
        ASSERT_EQ(seen.status, 0) << seen.errors << seen.output;
        std::istringstream lines(seen.output);
        for (const target_result &t : targets) {
            double x = 0, y = 0;
            ASSERT_TRUE(lines >> x >> y) << seen.output;
            EXPECT_LE(hypot(x - (t.target.x + 0.5), y - (t.target.y + 0.5)), 1)
                << "target (" << t.target.x << ", " << t.target.y << ") read (" << t.raw.x << ", "
                << t.raw.y << ") came out at (" << x << ", " << y << ")";
        }
    }
}

} // namespace
