// The guided test's words for the console and for scripts: a line as each
// target is taken, asked again or given up, the result as a table in at
// most 80 columns (the device's serial console), and as one JSON object.
#ifndef TOUCHTARGETS_TARGET_REPORT_H
#define TOUCHTARGETS_TARGET_REPORT_H

#include <string>

#include "console_text.h"
#include "target_result.h"
#include "target_test.h"

// The version of the JSON object's layout.
const int result_json_version = 1;

// What one step of the run did, as a line (without its line end); empty
// for a step that did nothing. `target_seconds` is each target's time.
std::string step_line(const target_run &run, const step_report &step, double target_seconds);

// The result as a table, its findings and its verdict; every line at most
// console_columns wide, each ending in a line end.
std::string result_table(const test_result &result);

// The result as one JSON object on one line (with a line end).
std::string result_json(const test_result &result);

#endif
