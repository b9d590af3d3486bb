// The X server itself reading the measured presses through the file that
// `touchpanel calibrate --format xorg` writes: each stand-in panel's guided
// run is calibrated as a user does it, the options of the section for one X
// driver (libinput's CalibrationMatrix, or evdev's Calibration, SwapAxes,
// InvertX, InvertY) go into that driver's InputDevice section for an
// emulated touchscreen (umockdev) replaying the presses, the server runs on
// its dummy video driver with a 320x240 screen, and an XInput2 client
// gives where each press lands on it (xorg_client). As for libinput's own test, udev's
// database lives in a /run of its own (a private mount namespace), which
// needs root; the server is started with the emulated node's device number
// shim preloaded (emulated_node_shim.c), since its drivers cannot define
// fstat themselves.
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
const std::string shim = EMULATED_NODE_SHIM;
const std::string client = XORG_CLIENT_BINARY;
const std::string make_emulation = MAKE_EMULATION_SCRIPT;
const std::string node = "/dev/input/event5"; // 13:69 in make-emulation's device

bool on_path(const std::string &program)
{
    return run_command({"sh", "-c", "command -v " + program}).status == 0;
}

// The panel as its driver announces it (0 to 4095, touchpanel calibrate's
// default range), each reading pressed for 0.1 s and lifted, from 5 s after
// the emulation starts, when the server is up and xinput listens. umockdev
// keeps the times between events, not the first one's, so an empty frame at
// 0 holds the wait.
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
        const int down = 50 + 2 * (int)i, up = down + 1;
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

// The server's configuration: the dummy video driver on a 320x240 screen,
// no input device but the emulated node, given to `driver` with `options`.
std::string server_config(const std::string &driver, const std::string &options)
{
    return "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"off\"\nEndSection\n"
           "Section \"Device\"\n  Identifier \"card\"\n  Driver \"dummy\"\n"
           "  VideoRam 4096\nEndSection\n"
           "Section \"Monitor\"\n  Identifier \"panel screen\"\n  HorizSync 5-100\n"
           "  VertRefresh 5-200\n"
           "  Modeline \"320x240\" 12.00 320 336 368 400 240 243 247 250\nEndSection\n"
           "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"card\"\n"
           "  Monitor \"panel screen\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
           "    Depth 24\n    Modes \"320x240\"\n    Virtual 320 240\n  EndSubSection\n"
           "EndSection\n"
           "Section \"InputDevice\"\n  Identifier \"panel\"\n  Driver \"" +
           driver + "\"\n  Option \"Device\" \"" + node + "\"\n" + options +
           "EndSection\n"
           "Section \"ServerLayout\"\n  Identifier \"layout\"\n  Screen \"screen\"\n"
           "  InputDevice \"panel\" \"CorePointer\"\nEndSection\n";
}

// The Option lines of the written section for `driver`.
std::string options_for(const std::string &written, const std::string &driver)
{
    std::smatch section;
    if (!std::regex_search(written, section,
                           std::regex("MatchDriver \"" + driver + "\"\n((?:.|\n)*?)EndSection")))
        return "";
    return section[1];
}

class xorg_live : public testing::TestWithParam<const char *>
{
  protected:
    std::string folder;
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the emulated touchscreen needs udev's database, which needs root "
                            "for a /run of its own";
        for (const char *program : {"umockdev-run", "unshare", "python3", "Xorg", "xinput"})
            if (!on_path(program))
                GTEST_SKIP() << "no " << program << " (scripts/install-deps host installs it)";
        const std::string module =
            std::string("/usr/lib/xorg/modules/input/") + GetParam() + "_drv.so";
        if (access(module.c_str(), R_OK) != 0 ||
            access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0)
            GTEST_SKIP() << "no X " << GetParam()
                         << " or dummy driver (scripts/install-deps host installs them)";
        folder = make_scratch_folder("xorg");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        if (!folder.empty())
            remove_folder(folder);
    }
};

TEST_P(xorg_live, puts_each_measured_press_of_every_panel_within_a_pixel_of_its_target)
{
    const std::string driver = GetParam();
    const panel_fault faults[] = {healthy, swapped, x_reversed, y_reversed, shifted, narrow};
    for (panel_fault fault : faults) {
        SCOPED_TRACE("fault " + std::to_string((int)fault));
        const std::string run = folder + "/run.tps";
        write_whole_file(run, guided_recording(fault));
        command_result made = run_command({touchpanel, "calibrate", run, "--format", "xorg"});
        ASSERT_EQ(made.status, 0) << made.errors;
        const std::string options = options_for(made.output, driver);
        ASSERT_NE(options.find("Option"), std::string::npos) << made.output;
        write_whole_file(folder + "/server.conf", server_config(driver, options));

        std::vector<target_result> targets = recorded_results(fault);
        std::vector<raw_point> raw;
        for (const target_result &t : targets)
            raw.push_back(t.raw);
        write_whole_file(folder + "/panel.evemu", panel_pressing(raw));
        command_result emulation =
            run_command({make_emulation, folder + "/panel.evemu", node, folder});
        ASSERT_EQ(emulation.status, 0) << emulation.errors;
        write_whole_file(folder + "/udev-entry", "I:1\nE:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n");

        // Inside the emulation: the server in the background (ended within 25 s
        // even when this test is stopped sooner, so that none is left), a bounded wait
        // for its display, then each press's root position from xorg_client,
        // until as many have come as were pressed.
        const std::string inside =
            "LD_PRELOAD=\"$LD_PRELOAD:$3\" timeout 25 Xorg -config \"$0/server.conf\" -noreset "
            "-nolisten tcp "
            "-logfile \"$0/server.log\" :57 2>/dev/null & server=$!; "
            "tries=0; until xinput list >/dev/null 2>&1; do tries=$((tries+1)); "
            "[ $tries -gt 40 ] && { echo 'the X server did not start' >&2; kill $server; "
            "exit 3; }; sleep 0.1; done; "
            "\"$4\" \"$2\"; status=$?; kill $server; wait $server; exit $status";
        const std::string script =
            "mount -t tmpfs xorg-test /run && mkdir -p /run/udev/data && "
            "cp \"$0/udev-entry\" /run/udev/data/c13:69 && "
            "DISPLAY=:57 exec umockdev-run -d \"$0/panel.umockdev\" -i \"$1=$0/panel.ioctl\" "
            "-e \"$1=$0/panel.events\" -- sh -c '" +
            std::regex_replace(inside, std::regex("'"), "'\\''") +
            "' \"$0\" \"$1\" \"$2\" \"$3\" \"$4\"";
        command_result seen =
            run_command({"unshare", "-m", "--propagation", "private", "sh", "-c", script, folder,
                         node, std::to_string(raw.size()), shim, client},
                        30000);
        if (seen.status == 3 ||
            (seen.status != 0 && seen.errors.find("xorg_client") == std::string::npos))
            GTEST_SKIP() << "umockdev or the X server cannot run here: " << seen.errors
                         << read_whole_file(folder + "/server.log");
        ASSERT_EQ(seen.status, 0) << seen.errors << seen.output
                                  << read_whole_file(folder + "/server.log");
        std::istringstream lines(seen.output);
        for (const target_result &t : targets) {
            double x = 0, y = 0;
            ASSERT_TRUE(lines >> x >> y)
                << seen.errors << seen.output << read_whole_file(folder + "/server.log");
            EXPECT_LE(hypot(x - (t.target.x + 0.5), y - (t.target.y + 0.5)), 1)
                << "target (" << t.target.x << ", " << t.target.y << ") read (" << t.raw.x << ", "
                << t.raw.y << ") came out at (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(drivers, xorg_live, testing::Values("libinput", "evdev"));

} // namespace
