// End-to-end test harness: runs the real utility as a user would start it,
// inside the sandbox, against the stand-in panel and buttons, on SDL's dummy
// video driver or on a 16-bit Xvfb screen, and looks at what it shows.
//
// Settings from the environment, so that the same tests can drive another
// build of the utility (an ARM binary under an emulator, say):
//   TOUCHTEST_BINARY         the utility (default: the one of this build)
//   TOUCHTEST_SANDBOX        the sandbox script (default: this build's)
//   TOUCHTEST_RUNNER         words put before the binary inside the sandbox,
//                            e.g. "qemu-arm -L /sysroot" or "valgrind -q"
//   TOUCHTEST_JOYSTICK_STUB  the stub library to preload, or "none"
#ifndef TOUCHTEST_E2E_HARNESS_H
#define TOUCHTEST_E2E_HARNESS_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "rgb_image.h"

// How long a test waits for something the utility should do before it fails.
constexpr int default_wait_ms = 10000;

// --- Time and programs -----------------------------------------------------

// Milliseconds on the monotonic clock, for bounded waits.
long long now_ms();
// A pause between two looks at something awaited (never a wait in itself).
void pause_ms(int ms);

// Starts `words` as a user's shell would: default signal dispositions (a
// non-interactive shell's background jobs ignore SIGINT, and SDL then leaves
// it alone), nothing blocked, standard input from /dev/null, standard output
// and error into the files named. words[0] is looked up on PATH when it has
// no slash. It runs in `directory` (empty: this one); `environment` entries
// NAME=VALUE are set and a bare NAME is unset; `info_fd`, unless -1, is
// handed on as descriptor 3. Returns the pid, or -1 with `error` set.
pid_t start_as_from_shell(const std::vector<std::string> &words, const std::string &output_path,
                          const std::string &error_path, const std::string &directory,
                          const std::vector<std::string> &environment, int info_fd,
                          std::string &error);

// --- The screen ------------------------------------------------------------

// An Xvfb server of its own, 320 x 240 at 16 bits, started with -noreset.
struct xvfb_server {
    pid_t pid = -1;
    std::string display; // ":N"
};

bool start_xvfb(xvfb_server &server, std::string &error);
void stop_xvfb(xvfb_server &server);

// What the utility's screen looks like with `text` as its status line: a
// white 320 x 240 16-bit screen with the text rendered in the same font at
// (0, 10).
rgb_image expected_screen(const std::string &text);

// The number of pixels in which two pictures differ (all of them when the
// sizes differ).
long count_differences(const rgb_image &a, const rgb_image &b);

// Saves a picture next to the test's output for a person to look at; returns
// where.
std::string save_for_inspection(const rgb_image &image, const std::string &name);

// --- The stand-in devices --------------------------------------------------

// The two FIFOs, opened read-write by the test so that the utility never
// waits for a writer nor reads EOF unless the test hangs up.
struct stand_in_devices {
    std::string directory;
    std::string touch_path;
    std::string buttons_path;
    int touch_fd = -1;
    int buttons_fd = -1;
};

bool make_stand_ins(stand_in_devices &devices, std::string &error);
void remove_stand_ins(stand_in_devices &devices);

void write_record(stand_in_devices &devices, uint16_t pressure, uint16_t x, uint16_t y,
                  uint16_t pad = 0);
void write_touch_bytes(stand_in_devices &devices, const void *bytes, size_t count);
// A joystick button event as the kernel's joystick driver sends it.
void write_button(stand_in_devices &devices, uint8_t button, bool pressed);
// Bytes written to the panel that the utility has not read yet.
int queued_touch_bytes(const stand_in_devices &devices);

// --- The utility -----------------------------------------------------------

struct run_options {
    std::string display;                  // empty: SDL's dummy video driver
    bool touch_device = true;             // false: no node at /dev/touchscreen/wm97xx
    bool buttons = true;                  // joystick 0 on the buttons FIFO
    std::string working_directory;        // empty: the build directory, with arial.ttf
    std::vector<std::string> environment; // extra NAME=VALUE settings
    std::vector<std::string> runner;      // words before the binary (after TOUCHTEST_RUNNER)
};

struct utility_run {
    pid_t sandbox_pid = -1; // bwrap, whose exit status is the utility's
    pid_t utility_pid = -1; // the utility itself, for signals
    std::string output_path, error_path;
    bool exited = false;
    int exit_status = -1; // exit code, or 128 + signal
};

// Starts the utility in the sandbox with the given stand-ins. Returns false
// with `error` set when it could not be started.
bool start_utility(const run_options &options, stand_in_devices *devices, utility_run &run,
                   std::string &error);

// Waits at most `timeout_ms` for the utility to end; true when it has.
bool wait_for_exit(utility_run &run, int timeout_ms = default_wait_ms);
// Ends a run that a test left running, and reaps it.
void kill_utility(utility_run &run);
bool still_running(utility_run &run);

std::string standard_output(const utility_run &run);
std::string standard_error(const utility_run &run);

// Waits until the display shows the utility's screen with `text` as its
// status line, pixel for pixel. On failure the message says what was awaited
// and where the last capture and the expected picture were saved.
testing::AssertionResult screen_shows(const std::string &display, const std::string &text,
                                      int timeout_ms = default_wait_ms);
// Waits until the display shows exactly `expected`.
testing::AssertionResult screen_matches(const std::string &display, const rgb_image &expected,
                                        const std::string &what, int timeout_ms = default_wait_ms);

// Checks that the display goes on showing `text` for `duration_ms`: what a
// pass that must change nothing leaves on the screen.
testing::AssertionResult screen_keeps_showing(const std::string &display, const std::string &text,
                                              int duration_ms = 300);

// Waits until the utility's main thread waits for the panel (in the bounded
// poll of its read step, or waiting out the bound after the panel's end):
// the pass before has been painted, and the next record goes to a new pass.
testing::AssertionResult waiting_for_a_record(const utility_run &run,
                                              int timeout_ms = default_wait_ms);

// Waits until the utility has read everything written to the panel.
testing::AssertionResult panel_drained(const stand_in_devices &devices,
                                       int timeout_ms = default_wait_ms);

// --- A fixture for the common case -----------------------------------------

// Stand-ins made, nothing started; with_display() adds an Xvfb screen.
class e2e_test : public testing::Test
{
  protected:
    stand_in_devices devices;
    xvfb_server xvfb;
    utility_run run;
    run_options options;

    void SetUp() override;
    void TearDown() override;
    // Starts Xvfb and points the utility at it.
    void with_display();
    // Starts the utility with `options`; fails the test when it cannot.
    void start();
};

#endif
