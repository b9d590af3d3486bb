// The end-to-end harness, on the kit: runs the real utility as a user would
// start it, inside the sandbox, against the stand-in panel and buttons, on
// SDL's dummy video driver or on a 16-bit Xvfb screen, and looks at what it
// shows. Every wait here is bounded and fails at once, with the utility's
// status and output, when the utility has ended (waits.h).
//
// Settings from the environment, so that the same tests can drive another
// build of the utility (an ARM binary under an emulator, say):
//   TOUCHTEST_BINARY         the utility (default: the one of this build)
//   TOUCHTEST_SANDBOX        the sandbox script (default: this build's)
//   TOUCHTEST_RUNNER         words put before the binary inside the sandbox,
//                            e.g. "qemu-arm -L /sysroot" or "valgrind -q"
//   TOUCHTEST_JOYSTICK_STUB  the stub library to preload, or "none"
//   TOUCHTEST_E2E_OUTPUT     where failed screen checks save their pictures
#ifndef TOUCHTEST_SUPPORT_HARNESS_H
#define TOUCHTEST_SUPPORT_HARNESS_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "device_events.h"
#include "monotonic_clock.h"
#include "rgb_image.h"
#include "stand_ins.h"
#include "test_files.h"
#include "utility_run.h"
#include "waits.h"
#include "xvfb_screen.h"

// --- The screen ------------------------------------------------------------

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

// Writes to the stand-ins; a write that cannot be made fails the test.
void write_record(stand_in_devices &devices, uint16_t pressure, uint16_t x, uint16_t y,
                  uint16_t pad = 0);
void write_touch_bytes(stand_in_devices &devices, const void *bytes, size_t count);
// A joystick button event as the kernel's joystick driver sends it.
void write_button(stand_in_devices &devices, uint8_t button, bool pressed);
// Bytes written to the panel that the utility has not read yet.
int queued_touch_bytes(const stand_in_devices &devices);

// Writes `sample` to the panel's descriptor every few milliseconds, from a
// thread of its own, until stopped or destroyed: a pen held still on a panel
// that streams.
class held_record_stream
{
  public:
    held_record_stream(int fd, const touch_sample &sample);
    ~held_record_stream();
    void stop();

  private:
    int fd;
    touch_sample sample;
    std::atomic<bool> going{true};
    std::thread writer;

    void run();
};

// --- The utility -----------------------------------------------------------

struct run_options {
    std::string display;                  // empty: SDL's dummy video driver
    bool touch_device = true;             // false: no node at /dev/touchscreen/wm97xx
    bool buttons = true;                  // joystick 0 on the buttons FIFO
    std::string working_directory;        // empty: the build directory, with arial.ttf
    std::vector<std::string> environment; // extra NAME=VALUE settings
    std::vector<std::string> runner;      // words before the binary (after TOUCHTEST_RUNNER)
    // Another of this build's programs for the device (touchtargets) in the
    // utility's place, with its arguments; TOUCHTEST_BINARY and
    // TOUCHTEST_RUNNER name the utility's build only.
    std::string program;
    std::vector<std::string> arguments;
};

// Starts the utility of this build (or TOUCHTEST_BINARY), or `program`, in
// the sandbox with the given stand-ins. Returns false with `error` set when it could not be
// started.
bool start_utility(const run_options &options, stand_in_devices *devices, utility_run &run,
                   std::string &error);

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

// Waits until the utility's standard error holds exactly `expected`.
testing::AssertionResult error_output_is(const utility_run &run, const std::string &expected,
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
