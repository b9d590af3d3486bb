// What the live tests of libinput and of the X server share: each stand-in
// panel's guided run calibrated by touchpanel, the panel emulated by
// umockdev pressing the readings of that run, a consumer of the emulated
// node run in a /run of its own (a private mount namespace, for udev's
// database: that needs root), and where it put each press.
#ifndef TOUCHTEST_TESTS_CALIBRATION_LIVE_RUNS_H
#define TOUCHTEST_TESTS_CALIBRATION_LIVE_RUNS_H

#include <string>
#include <vector>

#include "calibration_runs.h"
#include "command_runner.h"

// The emulated touchscreen's node (13:69 in make-emulation's device).
extern const std::string emulated_node;

// Why this machine cannot run the live tests (not root, or one of `programs`
// not on PATH), or "" when it can.
std::string live_runs_unavailable(const std::vector<std::string> &programs);

// `touchpanel calibrate --format FORMAT` of the guided run of `fault`,
// written into `folder`.
command_result calibrated(const std::string &folder, panel_fault fault, const std::string &format);

// Writes into `folder` the emulation of the panel of `fault` pressing each
// target's reading of its guided run (make-emulation's panel.*), with the
// udev properties `properties` ("NAME=VALUE") in its udev entry beside
// ID_INPUT and ID_INPUT_TOUCHSCREEN. Gives those targets, none with `error`
// set when make-emulation fails.
std::vector<target_result> emulate_pressing(const std::string &folder, panel_fault fault,
                                            const std::vector<std::string> &properties,
                                            std::string &error);

// The status run_on_emulated_panel ends with when a bound of its own passed.
const int live_run_timed_out = 4;

// Runs the sh script `inside` under umockdev's emulation of the panel in
// `folder`, with "$0" the folder, "$1" the node and "$2"... `arguments`.
// The panel's presses are replayed only once the script's standard error
// says "NAME: listening" (a consumer that drops what waited in the node
// when it opened it loses none of them, however slow the machine), and at
// most 20 s after it started: past that it ends with live_run_timed_out
// and says so. The script's standard error comes after the run's own.
command_result run_on_emulated_panel(const std::string &folder, const std::string &inside,
                                     const std::vector<std::string> &arguments);

// Expects "x y" lines in `output`, one for each target, each within 1 px of
// the middle of its target's pixel; `context` goes with each failure.
void expect_on_their_targets(const std::vector<target_result> &targets, const std::string &output,
                             const std::string &context);

#endif
