// The panel window end to end: the utility in its sandbox on one virtual
// screen, the panel window on another, wired through the stand-ins; mouse
// events sent to the panel window (XTest, through xdotool) must make the
// utility show the status line for that place, and the button key must end
// the utility.
#include <gtest/gtest.h>

#include "case_name.h"
#include "command_runner.h"
#include "harness.h"
#include "target_test.h"
#include "touchpanel_program.h"
#include "x11_capture.h"

namespace
{

class touchpanel_window : public e2e_test
{
  protected:
    xvfb_server panel_screen;
    running_command panel;

    void TearDown() override
    {
        end_command(panel);
        stop_xvfb(panel_screen);
        e2e_test::TearDown();
    }

    // Starts the utility, then the panel window on a screen of its own.
    void start_both(const std::vector<std::string> &panel_options)
    {
        with_display();
        start();
        std::string error;
        ASSERT_TRUE(start_xvfb(panel_screen, error)) << error;
        // At one window pixel a screen pixel unless a test says otherwise,
        // so that xdotool's coordinates are the screen's.
        std::vector<std::string> words = {touchpanel_binary,    "window",  "--buttons",
                                          devices.buttons.path, "--scale", "1"};
        words.insert(words.end(), panel_options.begin(), panel_options.end());
        words.push_back(devices.touch.path);
        ASSERT_TRUE(start_command(
            words, panel, error,
            {"DISPLAY=" + panel_screen.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}))
            << error;
        long long deadline = now_ms() + default_wait_ms;
        command_result found;
        do {
            found = xdotool({"search", "--name", "touchpanel"});
        } while (found.status != 0 && now_ms() < deadline && wait_panel_alive());
        ASSERT_EQ(found.status, 0) << "waited 10 s for the panel window to appear; touchpanel "
                                   << "said: " << command_errors(panel);
    }

    bool wait_panel_alive()
    {
        pause_ms(20);
        return !wait_command(panel, 0);
    }

    command_result xdotool(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> words = {"xdotool"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return run_command(words, default_wait_ms, {"DISPLAY=" + panel_screen.display});
    }

    void expect_xdotool(const std::vector<std::string> &arguments)
    {
        command_result done = xdotool(arguments);
        ASSERT_EQ(done.status, 0) << "xdotool " << testing::PrintToString(arguments) << ": "
                                  << done.errors;
    }
};

std::string pressed_at(int x, int y, int pressure)
{
    return "X:" + std::to_string(x) + ",Y:" + std::to_string(y) +
           ",pressure:" + std::to_string(pressure) + ",pad:0";
}

struct calibration_case {
    const char *name;
    const char *pen_up; // --pen-up X,Y, or empty for the default all-zero record
    int moved_x, moved_y;
};

const calibration_case calibrations[] = {
    {"default_all_zero_pen_up", "", 4, 3},
    {"pen_up_200_200", "200,200", 0, 0},
};

// Names the case in test listings, instead of its bytes.
void PrintTo(const calibration_case &c, std::ostream *out)
{
    *out << c.name;
}

class touchpanel_window_calibrated : public touchpanel_window,
                                     public testing::WithParamInterface<calibration_case>
{
};

TEST_P(touchpanel_window_calibrated, presses_show_where_they_were_and_return_ends_the_utility)
{
    const calibration_case &c = GetParam();
    std::vector<std::string> options;
    if (*c.pen_up)
        options = {"--pen-up", c.pen_up};
    start_both(options);
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));

    const int points[][2] = {{160, 120}, {0, 0}, {319, 0}, {0, 239}, {319, 239}};
    for (const auto &point : points) {
        std::string x = std::to_string(point[0]), y = std::to_string(point[1]);
        expect_xdotool({"mousemove", x, y, "mousedown", "1"});
        EXPECT_TRUE(
            screen_shows(xvfb.display, pressed_at(point[0] + c.moved_x, point[1] + c.moved_y, 400)))
            << "pressed at " << x << "," << y;
        expect_xdotool({"mouseup", "1"});
        EXPECT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    }

    expect_xdotool({"key", "Return"});
    ASSERT_TRUE(wait_for_exit(run)) << "the utility went on after button 8 from the Return key";
    EXPECT_EQ(run.exit_status, 0) << standard_error(run);
    EXPECT_FALSE(wait_command(panel, 0)) << "the panel window is to stay until it is closed";
}

INSTANTIATE_TEST_SUITE_P(touchpanel_window, touchpanel_window_calibrated,
                         testing::ValuesIn(calibrations),
                         case_name<calibration_case>{&calibration_case::name});

struct window_fault_case {
    const char *name;
    std::vector<std::string> options;
    int mouse_x, mouse_y; // in the window
    const char *shown;    // what the utility then shows
};

void PrintTo(const window_fault_case &c, std::ostream *out)
{
    *out << c.name;
}

// With the default all-zero pen-up the utility shows a press 4 right and 3
// down of the screen pixel; the offsets stay those of the first pen-up.
const window_fault_case window_faults[] = {
    {"scale_3", {"--scale", "3"}, 300, 150, "X:104,Y:53,pressure:400,pad:0"},
    {"invert_x", {"--fault", "invert-x"}, 100, 50, "X:223,Y:53,pressure:400,pad:0"},
    {"swap_xy", {"--fault", "swap-xy"}, 100, 50, "X:257,Y:168,pressure:400,pad:0"},
    {"pen_up_at_the_centre",
     {"--fault", "pen-up-at=2075,2075"},
     100,
     50,
     "X:60,Y:20,pressure:400,pad:0"},
    {"dead_zone", {"--fault", "dead-zone=80,40,40,20"}, 100, 50, "Touchscreen not pressed"},
};

class touchpanel_window_fault : public touchpanel_window,
                                public testing::WithParamInterface<window_fault_case>
{
};

TEST_P(touchpanel_window_fault, the_utility_shows_the_faulty_panels_press)
{
    const window_fault_case &c = GetParam();
    start_both(c.options);
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    expect_xdotool(
        {"mousemove", std::to_string(c.mouse_x), std::to_string(c.mouse_y), "mousedown", "1"});
    EXPECT_TRUE(screen_shows(xvfb.display, c.shown));
    if (std::string(c.shown) == "Touchscreen not pressed") { // and it stays so
        EXPECT_TRUE(screen_keeps_showing(xvfb.display, c.shown, 300));
    }
    expect_xdotool({"mouseup", "1"});
}

INSTANTIATE_TEST_SUITE_P(touchpanel_window, touchpanel_window_fault,
                         testing::ValuesIn(window_faults),
                         case_name<window_fault_case>{&window_fault_case::name});

TEST_F(touchpanel_window, dragging_moves_the_pen_and_the_wheel_changes_the_pressure)
{
    start_both({"--pressure", "300"});
    expect_xdotool({"mousemove", "20", "100", "mousedown", "1"});
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(24, 103, 300)));
    for (int x = 40; x <= 200; x += 40)
        expect_xdotool({"mousemove", std::to_string(x), "150"});
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(204, 153, 300)));
    expect_xdotool({"click", "4"});
    expect_xdotool({"click", "4"});
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(204, 153, 350)));
    expect_xdotool({"click", "5"});
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(204, 153, 325)));
    expect_xdotool({"mouseup", "1"});
    EXPECT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
}

TEST_F(touchpanel_window, other_button_keys_do_not_end_the_utility_and_closing_ends_the_panel)
{
    start_both({});
    expect_xdotool({"mousemove", "100", "100", "key", "7", "key", "9"});
    // The utility goes on: a press after those keys still shows.
    expect_xdotool({"mousedown", "1"});
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(104, 103, 400)));
    EXPECT_TRUE(still_running(run));

    std::string error;
    ASSERT_GT(close_windows(panel_screen.display, error), 0) << error;
    ASSERT_TRUE(wait_command(panel, default_wait_ms))
        << "waited 10 s for the panel to end on its window's close";
    EXPECT_EQ(panel.status, 0) << command_errors(panel);
}

TEST_F(touchpanel_window, the_demo_holds_its_pen_until_the_mouse_takes_over_for_good)
{
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    // A pen-up at the panel's corner (offsets 0, 0), then a press in the
    // middle that stays down until the lift 200 ms later, again and again.
    write_whole_file(folder + "/demo.txt", "0 0 200 200 0\n"
                                           "50 500 2075 2075 0\n"
                                           "200 0 200 200 0\n");
    start_both({"--demo", folder + "/demo.txt"});
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(160, 120, 500)));
    EXPECT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(160, 120, 500))) << "the demo is to loop";

    expect_xdotool({"mousemove", "10", "20", "mousedown", "1"});
    EXPECT_TRUE(screen_shows(xvfb.display, pressed_at(10, 20, 400)));
    expect_xdotool({"mouseup", "1"});
    EXPECT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    // Three rounds of the demo would press again; the mouse has taken over.
    EXPECT_TRUE(screen_keeps_showing(xvfb.display, "Touchscreen not pressed", 800));
    remove_folder(folder);
}

} // namespace

namespace
{

class touchpanel_window_targets : public touchpanel_window, public testing::WithParamInterface<int>
{
};

// What is wrong with the crosses of `count` targets in `shown` (the window
// at the screen's top left, a pixel a pixel): the first black, the others
// grey, every pixel of every arm (within what a 16-bit screen keeps of the
// grey); empty when nothing is.
std::string crosses_fault(const rgb_image &shown, int count)
{
    std::vector<screen_point> targets = target_layout(count);
    for (size_t t = 0; t < targets.size(); ++t) {
        const uint8_t shade = t == 0 ? 0 : 170;
        for (int d = -target_cross_arm_px; d <= target_cross_arm_px; ++d)
            for (screen_point p : {screen_point{targets[t].x + d, targets[t].y},
                                   screen_point{targets[t].x, targets[t].y + d}}) {
                const uint8_t *rgb = &shown.rgb[((size_t)p.y * shown.width + p.x) * 3];
                // The screen may hold fewer bits a channel than the window drew.
                if (abs(rgb[0] - shade) > 8 || abs(rgb[1] - shade) > 8 || abs(rgb[2] - shade) > 8)
                    return "target " + std::to_string(t + 1) + ": pixel (" + std::to_string(p.x) +
                           ", " + std::to_string(p.y) + ") is " + std::to_string(rgb[0]) + "," +
                           std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + ", not " +
                           std::to_string(shade);
            }
    }
    // The key hints keep clear of the bottom-left cross: around it, only
    // the window's background.
    for (int y = 219 - target_cross_arm_px - 1; y <= 219 + target_cross_arm_px + 1; ++y)
        for (int x = 20 - target_cross_arm_px - 1; x <= 20 + target_cross_arm_px + 1; ++x) {
            if (x == 20 || y == 219)
                continue;
            const uint8_t *rgb = &shown.rgb[((size_t)y * shown.width + x) * 3];
            if (abs(rgb[0] - 236) > 8 || abs(rgb[1] - 240) > 8 || abs(rgb[2] - 246) > 8)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") by the bottom-left cross is " + std::to_string(rgb[0]) + "," +
                       std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) +
                       ", not the background: a hint drawn over it";
        }
    return "";
}

TEST_P(touchpanel_window_targets, draws_touchtargets_crosses_at_their_pixels)
{
    start_both({"--targets", std::to_string(GetParam())});
    std::string fault = "no capture", why;
    EXPECT_TRUE(wait_until(
        [&] {
            rgb_image shown;
            std::string error;
            if (!capture_display(panel_screen.display, shown, error)) {
                fault = error;
                return false;
            }
            fault = crosses_fault(shown, GetParam());
            return fault.empty();
        },
        default_wait_ms, why))
        << fault << " " << why;
}

INSTANTIATE_TEST_SUITE_P(counts, touchpanel_window_targets, testing::Values(5, 9));

TEST(touchpanel_window_options, targets_takes_5_or_9)
{
    command_result refused =
        run_command({touchpanel_binary, "window", "--targets", "7", "/tmp/panel"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.errors.find("--targets takes 5 or 9"), std::string::npos) << refused.errors;
}

} // namespace
