// The X server itself reading the measured presses through the file that
// `touchpanel calibrate --format xorg` writes: each stand-in panel's guided
// run is calibrated as a user does it, the options of the section for one X
// driver (libinput's CalibrationMatrix, or evdev's Calibration, SwapAxes,
// InvertX, InvertY) go into that driver's InputDevice section for an
// emulated touchscreen (umockdev) replaying the presses, the server runs on
// its dummy video driver with a 320x240 screen, and an XInput2 client
// gives where each press lands on it (xorg_client). As for libinput's own
// test, udev's database lives in a /run of its own (live_runs.h); the server
// is started with the emulated node's device number shim preloaded
// (emulated_node_shim.c), since its drivers cannot define fstat themselves,
// on a display it picks free (-displayfd), so that runs beside it (another
// driver's, another build's) never take the same one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "live_runs.h"
#include "scratch_folder_test.h"

namespace
{

const std::string shim = EMULATED_NODE_SHIM;
const std::string client = XORG_CLIENT_BINARY;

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
           driver + "\"\n  Option \"Device\" \"" + emulated_node + "\"\n" + options +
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

class xorg_live : public scratch_folder_test, public testing::WithParamInterface<const char *>
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_folder_test::SetUp());
        const std::string unavailable =
            live_runs_unavailable({"umockdev-run", "unshare", "python3", "Xorg"});
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        const std::string module =
            std::string("/usr/lib/xorg/modules/input/") + GetParam() + "_drv.so";
        if (access(module.c_str(), R_OK) != 0 ||
            access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0)
            GTEST_SKIP() << "no X " << GetParam()
                         << " or dummy driver (scripts/install-deps host installs them)";
    }
};

// Inside the emulation: the server in the background (ended within 60 s
// even when this test is stopped sooner, so that none is left), a bounded
// wait for the display it takes, then each press's root position from
// xorg_client, which says when it listens, until as many have come as were
// pressed. Status 3 when the server cannot run here.
const char inside[] = R"(rm -f "$0/display"
LD_PRELOAD="$LD_PRELOAD:$3" timeout 60 Xorg -config "$0/server.conf" -noreset -nolisten tcp \
    -logfile "$0/server.log" -displayfd 9 9>"$0/display" 2>/dev/null &
server=$!
tries=0
until [ -s "$0/display" ]; do
    kill -0 $server 2>/dev/null || { echo 'the X server ended before it took a display' >&2; exit 3; }
    tries=$((tries + 1))
    [ $tries -gt 200 ] && { echo 'the X server took no display within 20 s' >&2; kill $server; exit 4; }
    sleep 0.1
done
DISPLAY=:$(cat "$0/display") "$4" "$2"
status=$?
kill $server
wait $server
exit $status
)";

TEST_P(xorg_live, puts_each_measured_press_of_every_panel_within_a_pixel_of_its_target)
{
    const std::string driver = GetParam();
    const panel_fault faults[] = {healthy, swapped, x_reversed, y_reversed, shifted, narrow};
    for (panel_fault fault : faults) {
        SCOPED_TRACE("fault " + std::to_string((int)fault));
        command_result made = calibrated(folder, fault, "xorg");
        ASSERT_EQ(made.status, 0) << made.errors;
        const std::string options = options_for(made.output, driver);
        ASSERT_NE(options.find("Option"), std::string::npos) << made.output;
        write_whole_file(folder + "/server.conf", server_config(driver, options));

        std::string error;
        std::vector<target_result> targets = emulate_pressing(folder, fault, {}, error);
        ASSERT_FALSE(targets.empty()) << error;
        command_result seen =
            run_on_emulated_panel(folder, inside, {std::to_string(targets.size()), shim, client});
        const std::string server_log = read_whole_file(folder + "/server.log");
        ASSERT_NE(seen.status, live_run_timed_out) << seen.errors << server_log;
        if (seen.status == 3 ||
            (seen.status != 0 && seen.errors.find("xorg_client") == std::string::npos))
            GTEST_SKIP() << "umockdev or the X server cannot run here: " << seen.errors
                         << server_log;
        ASSERT_EQ(seen.status, 0) << seen.errors << seen.output << server_log;
        expect_on_their_targets(targets, seen.output, seen.errors + server_log);
    }
}

INSTANTIATE_TEST_SUITE_P(drivers, xorg_live, testing::Values("libinput", "evdev"));

} // namespace
