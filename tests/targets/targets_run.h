// touchtargets run as a technician runs it, in the stand-ins' sandbox: the
// kit's sandbox and run (utility_run.h) with this program and its options,
// what it has written so far, and its screens looked at.
#ifndef TOUCHTARGETS_TESTS_TARGETS_RUN_H
#define TOUCHTARGETS_TESTS_TARGETS_RUN_H

#include <string>
#include <vector>

#include "harness.h"
#include "target_test.h"

// Starts this build's touchtargets with `arguments` as start_utility starts
// the utility (the same run options and settings, but no TOUCHTEST_RUNNER:
// the emulator's runner takes no arguments after the program).
bool start_touchtargets(const run_options &options, const std::vector<std::string> &arguments,
                        stand_in_devices *devices, utility_run &run, std::string &error);

// Waits until standard output holds `text`.
testing::AssertionResult output_holds(const utility_run &run, const std::string &text,
                                      int timeout_ms = default_wait_ms);
// Waits until standard error holds `text`.
testing::AssertionResult errors_hold(const utility_run &run, const std::string &text,
                                     int timeout_ms = default_wait_ms);

// Writes records to the stand-in panel.
void write_records(stand_in_devices &devices, const std::vector<touch_sample> &records);

// Writes a press for target `t` (0-based) of `count` and waits until the
// report (on standard output, or standard error when the recording takes
// standard output) says what became of it: a press that came within the
// bounce window of the last one's pen-up would go on with it.
testing::AssertionResult press_answered(const utility_run &run, stand_in_devices &devices,
                                        const std::vector<touch_sample> &press, size_t t,
                                        size_t count);

// The picture `text` makes in arial.ttf at `points` in colour (r, g, b) on
// white, cropped to the pixels it changes.
rgb_image text_picture(const std::string &text, int points, uint8_t r, uint8_t g, uint8_t b);

// Where `picture` appears in `screen` pixel for pixel: false when nowhere.
bool find_picture(const rgb_image &screen, const rgb_image &picture, screen_point &at);

// Waits until the screen shows exactly the target screen: white, the cross
// at `target` (each arm 8 px, 1 px wide, black; 3 px wide and blue while
// `pressing`), the line `prompt` in 12-point text and under it the
// countdown "N s left" for some N from 0 to `most_seconds`; nothing else.
testing::AssertionResult screen_shows_target(const std::string &display, screen_point target,
                                             const std::string &prompt,
                                             int timeout_ms = default_wait_ms,
                                             bool pressing = false, int most_seconds = 20);

// Writes a press for target `t` (0-based) of `targets` and waits until the
// screen shows what comes after it was taken: the next cross, or after the
// last one the verdict PASS. For runs whose report cannot be read (standard
// output closed, --json).
testing::AssertionResult press_taken_on_screen(const std::string &display,
                                               stand_in_devices &devices,
                                               const std::vector<touch_sample> &press,
                                               const std::vector<screen_point> &targets, size_t t);

// Waits until the screen shows each of `lines` (text, points, colour).
struct shown_line {
    std::string text;
    int points;
    uint8_t r, g, b;
};
testing::AssertionResult screen_shows_lines(const std::string &display,
                                            const std::vector<shown_line> &lines,
                                            int timeout_ms = default_wait_ms);

#endif
