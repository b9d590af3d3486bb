// What ends a run and what does not. A pass waits for the panel at most a
// bound, so a quit is taken within a few passes whether the panel streams
// records, says nothing, or has ended.
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "harness.h"
#include "x11_capture.h"

namespace
{

struct quit_case {
    const char *what;
    std::function<void(stand_in_devices &, utility_run &, const std::string &display)> quit;
};

const quit_case quit_cases[] = {
    {"sigterm", [](stand_in_devices &, utility_run &run,
                   const std::string &) { ASSERT_EQ(kill(run.utility_pid, SIGTERM), 0); }},
    {"sigint", [](stand_in_devices &, utility_run &run,
                  const std::string &) { ASSERT_EQ(kill(run.utility_pid, SIGINT), 0); }},
    {"window_close",
     [](stand_in_devices &, utility_run &, const std::string &display) {
         std::string error;
         ASSERT_GE(close_windows(display, error), 1)
             << "no window offered WM_DELETE_WINDOW " << error;
     }},
    {"button_8", [](stand_in_devices &devices, utility_run &,
                    const std::string &) { write_button(devices, 8, true); }},
};

// Test names and messages show the case's own words.
void PrintTo(const quit_case &c, std::ostream *out)
{
    *out << c.what;
}

enum class panel_state { silent, streaming, ended };

struct panel_case {
    const char *what;
    panel_state state;
};

const panel_case panel_cases[] = {
    {"silent_panel", panel_state::silent},
    {"streaming_panel", panel_state::streaming},
    {"ended_panel", panel_state::ended},
};

void PrintTo(const panel_case &c, std::ostream *out)
{
    *out << c.what;
}

class quit : public e2e_test, public testing::WithParamInterface<std::tuple<quit_case, panel_case>>
{
};

TEST_P(quit, ends_the_run_within_a_few_passes_whatever_the_panel_does)
{
    const quit_case &way = std::get<0>(GetParam());
    const panel_state state = std::get<1>(GetParam()).state;
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    std::unique_ptr<held_record_stream> stream;
    switch (state) {
    case panel_state::silent:
        // Nothing ever comes: the first pass is painted all the same.
        break;
    case panel_state::streaming:
        write_record(devices, 0, 0, 0, 0); // calibrates: offsets (-4, -3)
        stream.reset(new held_record_stream(devices.touch.fd, sample_of(1, 200, 200)));
        ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
        break;
    case panel_state::ended:
        write_record(devices, 0, 0, 0, 0);
        ASSERT_TRUE(panel_drained(devices));
        hang_up(devices.touch);
        break;
    }
    if (state != panel_state::streaming) {
        ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    }

    way.quit(devices, run, xvfb.display);
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "the run did not end within 5 s of the quit";
    if (stream)
        stream->stop();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_output(run), "");
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(quit_ways, quit,
                         testing::Combine(testing::ValuesIn(quit_cases),
                                          testing::ValuesIn(panel_cases)),
                         [](const testing::TestParamInfo<quit::ParamType> &info) {
                             return std::string(std::get<0>(info.param).what) + "_on_" +
                                    std::get<1>(info.param).what;
                         });

class buttons : public e2e_test
{
};

TEST_F(buttons, only_a_press_of_button_8_ends_the_run)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 3, 2075, 2075, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:164,Y:123,pressure:3,pad:0"));

    // Every other button, pressed and released, and the release of 8: the
    // passes of a silent panel take them all, and the run goes on.
    for (uint8_t button = 0; button < 12; ++button) {
        if (button == 8)
            continue;
        write_button(devices, button, true);
        write_button(devices, button, false);
    }
    write_button(devices, 8, false);
    EXPECT_TRUE(screen_keeps_showing(xvfb.display, "X:164,Y:123,pressure:3,pad:0", 1000));
    EXPECT_TRUE(still_running(run)) << "a button other than a press of 8 ended the run";

    // The same joystick's button 8 then does end it.
    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "button 8 did not end the run";
    EXPECT_EQ(run.exit_status, 0);
}

} // namespace
