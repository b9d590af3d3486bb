// The touch device going wrong under the utility: its end (the last writer
// hangs up, so every read returns 0 at once), reads that fail from some point
// on, and a device that delivers nothing for a long time.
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
// the fault is either, and the utility still ends cleanly on a quit.
TEST_P(device_end, keeps_showing_the_last_whole_record_and_still_quits)
{
    const long long last_good_byte = 2 * 16 + 5;
    if (GetParam().reads_fail)
        options.environment = {"LD_PRELOAD=" TOUCHTEST_READ_FAILURE_LIB,
                               "TOUCHTEST_READS_FAIL_AFTER=" + std::to_string(last_good_byte)};
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 2075, 2075, 0); // calibrates: offsets (40, 30)
    write_record(devices, 300, 2075, 2075, 7);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:120,Y:90,pressure:300,pad:7"));
    ASSERT_TRUE(waiting_for_a_record(run));

    uint8_t cut_off[16] = {0xe7, 0x03, 0x10, 0x00, 0x20}; // pressure 999, cut after 5 bytes
    write_touch_bytes(devices, cut_off, 5);
    if (GetParam().reads_fail) {
        write_touch_bytes(devices, cut_off + 5, 11); // what the failing reads never get
        write_record(devices, 5, 200, 200, 1);
    } else {
        ASSERT_TRUE(panel_drained(devices));
        hang_up(devices.touch); // the last writer: the utility's reads now return 0
    }
    ASSERT_TRUE(screen_keeps_showing(xvfb.display, "X:120,Y:90,pressure:300,pad:7", 1000));
    ASSERT_TRUE(still_running(run)) << "the utility ended on its own after the device fault";

    if (GetParam().quit_by_signal)
        ASSERT_EQ(kill(run.utility_pid, SIGTERM), 0);
    else
        write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run)) << "the utility did not end on the quit after the fault";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_output(run), "");
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(device_faults, device_end, testing::ValuesIn(device_end_cases),
                         case_name<device_end_case>{&device_end_case::what});

class device_silence : public e2e_test
{
};

// Three seconds without a record, with a quit pressed at their start: the
// main thread waits in its read, using next to no processor time, keeps the
// screen as it was, and keeps the quit for the pass after the one the next
// record ends, which reads one record more.
TEST_F(device_silence, waits_without_spinning_and_keeps_the_quit)
{
    const int silence_ms = 3000;
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0); // calibrates: offsets (-4, -3)
    ASSERT_TRUE(screen_shows(xvfb.display, "Touchscreen not pressed"));
    ASSERT_TRUE(waiting_for_a_record(run));

    double cpu_before = main_thread_cpu_seconds(run.utility_pid);
    long long start_ms = now_ms();
    write_button(devices, 8, true);
    ASSERT_TRUE(screen_keeps_showing(xvfb.display, "Touchscreen not pressed", silence_ms));
    double cpu_used = main_thread_cpu_seconds(run.utility_pid) - cpu_before;
    double elapsed = (double)(now_ms() - start_ms) / 1000.0;
    ASSERT_GE(cpu_before, 0) << "cannot read the main thread's times from /proc";
    EXPECT_LT(cpu_used, 0.05 * elapsed)
        << "the main thread used " << cpu_used << " s of processor time in " << elapsed
        << " s without a record: it spins instead of waiting in its read";
    ASSERT_TRUE(waiting_for_a_record(run));
    ASSERT_TRUE(still_running(run)) << "the quit ended the run without a record";

    write_record(devices, 1, 200, 200, 0); // ends the pass that waited
    ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
    ASSERT_TRUE(waiting_for_a_record(run));
    EXPECT_TRUE(still_running(run)) << "the pass that takes the quit still reads a record";
    write_record(devices, 2, 2075, 2075, 0);
    ASSERT_TRUE(wait_for_exit(run)) << "the run did not end on the record after the quit";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_error(run), "");
}

} // namespace
