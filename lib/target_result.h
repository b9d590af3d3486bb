// What a finished run of the guided test says: where the utility shows each
// target's press and how far off that is, the findings with their codes, the
// verdict, and the affine fit from raw readings to the targets. Pure
// functions of a run's targets, outcomes and offsets.
#ifndef TOUCHTARGETS_TARGET_RESULT_H
#define TOUCHTARGETS_TARGET_RESULT_H

#include <string>
#include <vector>

#include "finding.h"
#include "panel_geometry.h"
#include "target_test.h"

// The default largest error, in px, that a target may have and pass.
const double default_max_error_px = 8;

struct target_result {
    screen_point target;
    bool reached = false;
    raw_point raw = {0, 0};
    int records = 0;
    int presses_refused = 0;
    int held = 0; // times its time ran out with the pen still down
    // Where the utility shows the reading: with the first pen-up's offsets,
    // and without them.
    screen_point shown = {0, 0}, shown_without_offsets = {0, 0};
    double error_px = 0, error_px_without_offsets = 0;
};

// x = a * raw_x + b * raw_y + c and y = d * raw_x + e * raw_y + f, by least
// squares over the reached targets.
struct affine_fit {
    bool found = false; // needs three reached targets not on one line
    double x[3] = {0, 0, 0};
    double y[3] = {0, 0, 0};
    int targets = 0;
    double largest_residual_px = 0; // the farthest a reached target is from the fit
};

// y = slope * x + intercept by least squares; `spread` false when the x
// values are all the same (then only the mean difference y - x is known).
struct line_fit {
    bool spread = false;
    double slope = 1, intercept = 0;
};
line_fit fit_line(const std::vector<double> &x, const std::vector<double> &y);

struct test_result {
    std::vector<target_result> targets;
    pen_up_offsets offsets;
    double max_error_px = default_max_error_px;
    std::vector<finding> findings;
    bool pass = false;
    long records_seen = 0; // every record that came during the run
    affine_fit fit;
};

// Each target's result: its reading mapped as the utility maps it, with the
// offsets and without, and the straight-line distance to the target.
std::vector<target_result> target_results(const std::vector<screen_point> &targets,
                                          const std::vector<target_outcome> &outcomes,
                                          const pen_up_offsets &offsets);

// The findings, in the order: lagging, or else orientation (axes_swapped,
// x_inverted, y_inverted), offset or pen_up_offset, and scale; then
// large_offset; then held_too_long, not_reached and (unless lagging)
// too_far by target. A run that had no record at all has the one finding
// no_records (judge_run).
std::vector<finding> find_faults(const std::vector<target_result> &results,
                                 const pen_up_offsets &offsets, double max_error_px);

// A target passes when it was reached with an error of at most
// `max_error_px`; the test, when every target does.
bool target_passes(const target_result &result, double max_error_px);
bool test_passes(const std::vector<target_result> &results, double max_error_px);

affine_fit fit_raw_to_targets(const std::vector<target_result> &results);

// All of the above for a run whose every target has had its turn.
test_result judge_run(const target_run &run, double max_error_px);

#endif
