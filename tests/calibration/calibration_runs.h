// Guided runs of the stand-in panels (tests/targets/panel_model.h) for the
// calibration's tests: judged in memory, or written out entry by entry as
// touchtargets --output keeps them.
#ifndef TOUCHTEST_TESTS_CALIBRATION_RUNS_H
#define TOUCHTEST_TESTS_CALIBRATION_RUNS_H

#include <string>
#include <vector>

#include "panel_model.h"
#include "target_result.h"

// The judged run of `fault` over `count` targets, a pen-up at raw (200, 200)
// first.
test_result judged_run(panel_fault fault, int count, double max_error_px = 8);

// The targets of a run whose target t read `readings[t]` (reached), or was
// missed where `reached[t]` is false.
std::vector<target_result> results_of(const std::vector<screen_point> &targets,
                                      const std::vector<raw_point> &readings,
                                      const std::vector<bool> &reached);

// The guided recording of a run of `fault` over 5 targets, each pressed
// still for 12 records and lifted, as touchtargets writes it; the targets
// after the first `pressed` are given up when their time runs out.
// `max_error_px` is the run's limit.
std::string guided_recording(panel_fault fault, double max_error_px = 8, int pressed = 5);

// The targets of that run, each with the reading its panel gives.
std::vector<target_result> recorded_results(panel_fault fault, int pressed = 5);

#endif
