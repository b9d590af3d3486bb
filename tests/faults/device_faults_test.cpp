// The touch device going wrong under the utility: its end (the last writer
// hangs up, so every read returns 0 at once), reads that fail from some point
// on, a driver that comes back after its end, and a device that delivers
// nothing for a long time, a driver without a poll method, and a panel
// FIFO that has no writer yet. A pass waits for the panel at most a bound;
// one that gets no record goes on with the last whole one.
#include <signal.h>
#include <unistd.h>

#include "case_name.h"
#include "fault_helpers.h"
#include "harness.h"

namespace
{

struct device_end_case {
    const char *what;
    bool reads_fail;     // else the device reaches its end
    bool quit_by_signal; // else a press of button 8
};

void PrintTo(const device_end_case &c, std::ostream *out)
{
    *out << c.what;
}

const device_end_case device_end_cases[] = {
    {"eof_then_sigterm", false, true},
    {"eof_then_button_8", false, false},
    {"failing_reads_then_sigterm", true, true},
    {"failing_reads_then_button_8", true, false},
};

class device_end : public e2e_test, public testing::WithParamInterface<device_end_case>
{
};

// Two whole records and 5 bytes of a third reach the utility; then the device
// ends or its reads fail. The part of a record is never shown, nothing after
// the fault is either, the loop goes on at the pace of its bound instead of
// spinning on reads that return at once, and a quit ends it cleanly.
TEST_P(device_end, keeps_showing_the_last_whole_record_without_spinning_and_quits)
{
    const long long last_good_byte = 2 * 16 + 5;
    if (GetParam().reads_fail)
        options.environment = {"LD_PRELOAD=" TOUCHTEST_DRIVER_FAULTS_LIB,
                               "TOUCHTEST_READS_FAIL_AFTER=" + std::to_string(last_good_byte)};
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 2075, 2075, 0); // calibrates: offsets (40, 30)
    write_record(devices, 300, 2075, 2075, 7);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:120,Y:90,pressure:300,pad:7"));

    uint8_t cut_off[16] = {0xe7, 0x03, 0x10, 0x00, 0x20}; // pressure 999, cut after 5 bytes
    write_touch_bytes(devices, cut_off, 5);
    if (GetParam().reads_fail) {
        write_touch_bytes(devices, cut_off + 5, 11); // what the failing reads never get
        write_record(devices, 5, 200, 200, 1);
    } else {
        ASSERT_TRUE(panel_drained(devices));
        hang_up(devices.touch);
    }
    ASSERT_TRUE(
        keeps_showing_without_spinning(run, xvfb.display, "X:120,Y:90,pressure:300,pad:7", 1500));
    ASSERT_TRUE(still_running(run)) << "the utility ended on its own after the device fault";

    if (GetParam().quit_by_signal)
        ASSERT_EQ(kill(run.utility_pid, SIGTERM), 0);
    else
        write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "the utility did not end on the quit after the fault";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_output(run), "");
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(device_faults, device_end, testing::ValuesIn(device_end_cases),
                         case_name<device_end_case>{&device_end_case::what});

struct comeback_case {
    const char *what;
    size_t cut_bytes; // of a record written before the hang-up
};

void PrintTo(const comeback_case &c, std::ostream *out)
{
    *out << c.what;
}

const comeback_case comeback_cases[] = {
    {"after_whole_records", 0},
    {"after_a_cut_record", 8},
    {"after_one_byte_of_a_record", 1},
    {"after_all_but_one_byte_of_a_record", 15},
};

class device_comes_back : public e2e_test, public testing::WithParamInterface<comeback_case>
{
};

// A pen-up record, maybe the start of another, then the writer hangs up and a
// new one writes two whole records. The bytes of the cut record are dropped
// at the end of the stream: the new writer's records are framed from their
// own first byte, and the last of them is shown with the pen-up's offsets.
TEST_P(device_comes_back, frames_the_new_stream_from_its_start)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0); // calibrates: offsets (-4, -3)
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    const uint8_t cut[16] = {0x2c, 0x01, 0xd0, 0x07, 0xd0, 0x07, 0x01, 0x00,
                             0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    write_touch_bytes(devices, cut, GetParam().cut_bytes);
    ASSERT_TRUE(panel_drained(devices));
    hang_up(devices.touch);
    ASSERT_TRUE(keeps_showing_without_spinning(run, xvfb.display, "Touchscreen not pressed"));

    ASSERT_TRUE(panel_comes_back(devices));
    write_record(devices, 500, 2000, 2000, 7);
    write_record(devices, 600, 1000, 1000, 3);
    EXPECT_TRUE(screen_shows(xvfb.display, "X:72,Y:192,pressure:600,pad:3"));
    ASSERT_TRUE(panel_drained(devices));
    EXPECT_TRUE(screen_keeps_showing(xvfb.display, "X:72,Y:192,pressure:600,pad:3"))
        << "the stream is framed off its records";

    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "button 8 did not end the run";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(device_faults, device_comes_back, testing::ValuesIn(comeback_cases),
                         [](const testing::TestParamInfo<comeback_case> &info) {
                             return std::string(info.param.what);
                         });

class device_silence : public e2e_test
{
};

// Seconds without a record: the loop goes on at the pace of its bound, not
// spinning, keeps the screen as it was, and a press of button 8 ends the run
// without another record.
TEST_F(device_silence, waits_without_spinning_and_quits_without_a_record)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0); // calibrates: offsets (-4, -3)
    write_record(devices, 1, 200, 200, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
    ASSERT_TRUE(panel_drained(devices));
    ASSERT_TRUE(
        keeps_showing_without_spinning(run, xvfb.display, "X:4,Y:243,pressure:1,pad:0", 2000));
    ASSERT_TRUE(still_running(run)) << "the utility ended on its own on a silent panel";

    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "button 8 did not end the run on a silent panel";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_error(run), "");
    EXPECT_EQ(queued_touch_bytes(devices), 0);
}

struct quit_case {
    const char *what;
    bool by_signal; // else a press of button 8
};

void PrintTo(const quit_case &c, std::ostream *out)
{
    *out << c.what;
}

const quit_case quit_cases[] = {{"sigterm", true}, {"button_8", false}};

// Ends the run with the case's quit and checks that it ended as a quit does.
void quit_and_expect_a_clean_end(const quit_case &quit, stand_in_devices &devices, utility_run &run)
{
    if (quit.by_signal)
        ASSERT_EQ(kill(run.utility_pid, SIGTERM), 0);
    else
        write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "the " << quit.what << " did not end the run";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_output(run), "") << "a quit shown as a missing driver";
    EXPECT_EQ(standard_error(run), "");
}

class driver_without_poll : public e2e_test, public testing::WithParamInterface<quit_case>
{
};

// The kernel reports a character device whose driver has no poll method as
// readable at once. On such a driver a silent panel still gets its first
// screen, the loop neither blocks in a read nor spins, records that come are
// shown, and a quit ends the run.
TEST_P(driver_without_poll, paints_takes_records_and_quits_on_a_silent_panel)
{
    options.environment = {"LD_PRELOAD=" TOUCHTEST_DRIVER_FAULTS_LIB,
                           "TOUCHTEST_DRIVER_HAS_NO_POLL=1"};
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"))
        << "no first screen on a silent panel whose driver has no poll";
    ASSERT_TRUE(keeps_showing_without_spinning(run, xvfb.display, "Touchscreen not pressed"));

    write_record(devices, 0, 2075, 2075, 0); // calibrates: offsets (40, 30)
    write_record(devices, 300, 2075, 2075, 7);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:120,Y:90,pressure:300,pad:7"));
    ASSERT_TRUE(panel_drained(devices));
    ASSERT_TRUE(keeps_showing_without_spinning(run, xvfb.display, "X:120,Y:90,pressure:300,pad:7"));
    ASSERT_NO_FATAL_FAILURE(quit_and_expect_a_clean_end(GetParam(), devices, run));
}

INSTANTIATE_TEST_SUITE_P(device_faults, driver_without_poll, testing::ValuesIn(quit_cases),
                         case_name<quit_case>{&quit_case::what});

class panel_without_a_writer : public e2e_test, public testing::WithParamInterface<quit_case>
{
};

// The panel's FIFO has no writer when the utility starts (a stand-in whose
// feeder has not started yet): the open does not wait for one, the first
// screen is painted, the loop does not spin on the FIFO's end, a writer that
// comes later is read, and a quit ends the run as a quit, not as a missing
// driver.
TEST_P(panel_without_a_writer, starts_without_waiting_and_reads_the_writer_that_comes)
{
    hang_up(devices.touch);
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"))
        << "the open waited for a writer";
    ASSERT_TRUE(keeps_showing_without_spinning(run, xvfb.display, "Touchscreen not pressed"));

    ASSERT_TRUE(panel_comes_back(devices));
    write_record(devices, 0, 0, 0, 0); // calibrates: offsets (-4, -3)
    write_record(devices, 1, 200, 200, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
    ASSERT_NO_FATAL_FAILURE(quit_and_expect_a_clean_end(GetParam(), devices, run));
}

INSTANTIATE_TEST_SUITE_P(device_faults, panel_without_a_writer, testing::ValuesIn(quit_cases),
                         case_name<quit_case>{&quit_case::what});

} // namespace
