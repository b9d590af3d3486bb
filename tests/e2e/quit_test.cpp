// What ends a run and what does not. The utility waits in its read for the
// next record, so a quit that arrives then is taken off the queue in the
// following pass, which still reads one more record before the run ends.
#include <signal.h>

#include <functional>

#include "case_name.h"
#include "harness.h"
#include "x11_capture.h"

namespace
{

struct quit_case {
    const char *what;
    // A signal may cut the waiting read short (whether it restarts depends on
    // how SDL installed its handler and which thread takes the signal): that
    // pass then ends with the old record, and the next one takes the quit and
    // reads the one record more. Either way the run ends on the first or the
    // second record after the quit, and never before the first.
    bool may_interrupt_the_read;
    std::function<void(stand_in_devices &, utility_run &, const std::string &display)> quit;
};

// Test names and messages show the case's own words.
void PrintTo(const quit_case &c, std::ostream *out)
{
    *out << c.what;
}

const quit_case quit_cases[] = {
    {"sigterm", true,
     [](stand_in_devices &, utility_run &run, const std::string &) {
         ASSERT_EQ(kill(run.utility_pid, SIGTERM), 0);
     }},
    {"sigint", true,
     [](stand_in_devices &, utility_run &run, const std::string &) {
         ASSERT_EQ(kill(run.utility_pid, SIGINT), 0);
     }},
    {"window_close", false,
     [](stand_in_devices &, utility_run &, const std::string &display) {
         std::string error;
         ASSERT_GE(close_windows(display, error), 1)
             << "no window offered WM_DELETE_WINDOW " << error;
     }},
    {"button_8", false,
     [](stand_in_devices &devices, utility_run &, const std::string &) {
         write_button(devices, 8, true);
     }},
};

class quit : public e2e_test, public testing::WithParamInterface<quit_case>
{
};

TEST_P(quit, ends_after_the_pass_that_takes_it_and_one_more_record)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    ASSERT_TRUE(waiting_for_a_record(run));

    GetParam().quit(devices, run, xvfb.display);
    if (GetParam().may_interrupt_the_read) {
        ASSERT_TRUE(waiting_for_a_record(run));
        ASSERT_TRUE(screen_keeps_showing(xvfb.display, "Touchscreen not pressed"));
        EXPECT_TRUE(still_running(run)) << "the run ended without reading a record after the quit";
        write_record(devices, 1, 200, 200, 0);
        if (!wait_for_exit(run, 1000)) // a restarted read: the record ended the waiting pass
            write_record(devices, 2, 2075, 2075, 0);
    } else {
        write_record(devices, 1, 200, 200, 0); // ends the pass that was waiting
        ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
        ASSERT_TRUE(waiting_for_a_record(run));
        EXPECT_TRUE(still_running(run)) << "the pass that takes the quit still reads a record";
        write_record(devices, 2, 2075, 2075, 0);
    }
    ASSERT_TRUE(wait_for_exit(run)) << "the run did not end after the quit";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_output(run), "");
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(quit_ways, quit, testing::ValuesIn(quit_cases),
                         case_name<quit_case>{&quit_case::what});

class buttons : public e2e_test
{
};

TEST_F(buttons, only_a_press_of_button_8_ends_the_run)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));

    // Every other button, pressed and released, and the release of 8.
    for (uint8_t button = 0; button < 12; ++button) {
        if (button == 8)
            continue;
        write_button(devices, button, true);
        write_button(devices, button, false);
    }
    write_button(devices, 8, false);
    write_record(devices, 1, 200, 200, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
    write_record(devices, 3, 2075, 2075, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:164,Y:123,pressure:3,pad:0"));
    ASSERT_TRUE(waiting_for_a_record(run));
    EXPECT_TRUE(still_running(run)) << "a button other than a press of 8 ended the run";

    // The same joystick's button 8 then does end it.
    write_button(devices, 8, true);
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 0, 0, 0, 0);
    ASSERT_TRUE(wait_for_exit(run)) << "button 8 did not end the run";
    EXPECT_EQ(run.exit_status, 0);
}

} // namespace
