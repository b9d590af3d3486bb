/*
 * Judges a finished run: where each press was shown and how far off, what pattern the errors
 * follow, whether the run passes, and which affine map from raw readings to targets fits best.
 * judge_run drives it: target_results converts the outcomes first, and the findings, the verdict
 * and the fit are then worked out from that one list. A pattern that would make other figures
 * meaningless, such as a run one cross behind or exchanged axes, holds those figures back. The
 * verdict looks at the targets alone, so the severity of a finding does not change it.
 */
#include "target_result.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "console_text.h"
#include "panel_geometry.h"

namespace
{

// The screen's centre, and how far the targets' columns and rows lie from
// it: what an error of scale grows to at the outer targets.
const double centre_x = 160, centre_y = 120;
// Columns 20 and 299, which corner_orientation reckons with, lie 140 and 139 px from 160; rows 20
// and 219 lie 100 and 99 px from 120.
const double edge_reach_x = 140, edge_reach_y = 100;
// Corners whose readings differ by less than this share of what the
// utility's span gives them say nothing about the axes' direction.
const double least_corner_step = 0.1;
// Readings spread less than this, in raw units (about 2 px), across every
// direction leave the affine fit undetermined.
const double least_fit_spread_raw = 20;

// `target` is the target's number counted from 1, or 0 when the finding concerns the whole run.
finding make_finding(const char *code, severity level, int target, const std::string &message)
{
    finding f;
    f.code = code;
    f.level = level;
    f.target = target;
    f.message = message;
    return f;
}

// A figure as %.0f prints it, without the minus of a negative zero.
double whole(double value)
{
    // round(-0.3) is -0.0, which %.0f prints as "-0"; it compares equal to 0, so a plain 0 is
    // returned in its place.
    double rounded = round(value);
    return rounded == 0 ? 0 : rounded;
}

// The orientation of the panel's readings from the corners' order.
struct orientation {
    // While this is false the three flags below stay false as well, so find_faults, which reads
    // only the flags, goes on as with a panel wired the expected way.
    bool known = false; // enough corners, far enough apart in their readings
    bool swapped = false, x_inverted = false, y_inverted = false;
    double across[2] = {0, 0}; // raw (x, y) change from the left corners to the right
    double down[2] = {0, 0};   // raw (x, y) change from the top corners to the bottom
};

// Averages the raw change over the two corner pairs across and the two down, using a pair only
// when both its corners were reached. One pair each way is enough: with the bottom right corner
// missing, the top pair still gives `across` and the left pair `down`. With only two opposite
// corners reached no pair is whole, and the orientation stays unknown.
orientation corner_orientation(const std::vector<target_result> &results)
{
    orientation o;
    std::vector<screen_point> targets;
    for (const target_result &r : results)
        targets.push_back(r.target);
    // The corners' indices, going round the screen: top left, top right, bottom right, bottom
    // left. They serve for `results` too, since `targets` was copied from it in the same order.
    int c[4];
    if (!corner_targets(targets, c))
        return o;
    // Corner pairs: top left to top right and bottom left to bottom right
    // go across; top left to bottom left and top right to bottom right go
    // down.
    const int across_pairs[2][2] = {{c[0], c[1]}, {c[3], c[2]}};
    const int down_pairs[2][2] = {{c[0], c[3]}, {c[1], c[2]}};
    int across_count = 0, down_count = 0;
    for (int p = 0; p < 2; ++p) {
        const target_result &from = results[across_pairs[p][0]], &to = results[across_pairs[p][1]];
        if (from.reached && to.reached) {
            o.across[0] += to.raw.x - from.raw.x;
            o.across[1] += to.raw.y - from.raw.y;
            ++across_count;
        }
        const target_result &top = results[down_pairs[p][0]], &bottom = results[down_pairs[p][1]];
        if (top.reached && bottom.reached) {
            o.down[0] += bottom.raw.x - top.raw.x;
            o.down[1] += bottom.raw.y - top.raw.y;
            ++down_count;
        }
    }
    if (across_count == 0 || down_count == 0)
        return o;
    for (int axis = 0; axis < 2; ++axis) {
        o.across[axis] /= across_count;
        o.down[axis] /= down_count;
    }
    // What the utility's span gives between the corners' columns and rows.
    const double span = panel_raw_high - panel_raw_low;
    // With corners at columns 20 and 299 and rows 20 and 219, 279/320 (about 87 %) of the span is
    // expected across and 199/240 (about 83 %) down.
    double across_expected = (299 - 20) * span / 320, down_expected = (219 - 20) * span / 240;
    // The larger change counts, whichever reading it is in, so that exchanged axes pass this test
    // as well as straight ones.
    double across_size = std::max(fabs(o.across[0]), fabs(o.across[1]));
    double down_size = std::max(fabs(o.down[0]), fabs(o.down[1]));
    if (across_size < least_corner_step * across_expected ||
        down_size < least_corner_step * down_expected)
        return o;
    // A change of (5, 3000) across and (-2900, 10) down makes both of these true: the axes are
    // swapped. (3000, 5) and (10, -2900) make both false: they are straight.
    bool across_is_y = fabs(o.across[1]) > fabs(o.across[0]);
    bool down_is_x = fabs(o.down[0]) > fabs(o.down[1]);
    if (across_is_y != down_is_x)
        return o; // both ways change the same reading: no order to read
    o.known = true;
    o.swapped = across_is_y;
    // Once exchanged, the reading that goes with the screen's x must rise
    // to the right, and the one with its y fall downward (the utility maps
    // raw y upward).
    o.x_inverted = (o.swapped ? o.across[1] : o.across[0]) < 0;
    o.y_inverted = (o.swapped ? o.down[0] : o.down[1]) > 0;
    return o;
}

void add_orientation_findings(const orientation &o, std::vector<finding> &findings)
{
    if (o.swapped)
        findings.push_back(make_finding(
            "axes_swapped", severity_fail, 0,
            format_text(
                "raw x and y are exchanged: from the left corners to the right ones raw y "
                "changes by %.0f and raw x by %.0f, from the top to the bottom raw x by %.0f "
                "and raw y by %.0f. The panel's x and y wires are swapped at its connector, "
                "or the driver reports them the other way round.",
                whole(o.across[1]), whole(o.across[0]), whole(o.down[0]), whole(o.down[1]))));
    const char *along_x = o.swapped ? "raw y (which goes with x, the axes being swapped)" : "raw x";
    const char *along_y = o.swapped ? "raw x (which goes with y, the axes being swapped)" : "raw y";
    // The change is negative in this case, so its sign is turned to print "falls by 2900"; the
    // rise in the y case below is positive as it stands.
    if (o.x_inverted)
        findings.push_back(make_finding(
            "x_inverted", severity_fail, 0,
            format_text(
                "%s falls by %.0f from the left corners to the right ones, where it should "
                "rise: presses are shown mirrored left to right. The two wires of that axis "
                "are reversed.",
                along_x, whole(-(o.swapped ? o.across[1] : o.across[0])))));
    if (o.y_inverted)
        findings.push_back(make_finding(
            "y_inverted", severity_fail, 0,
            format_text(
                "%s rises by %.0f from the top corners to the bottom ones, where it should "
                "fall: presses are shown mirrored top to bottom. The two wires of that axis "
                "are reversed.",
                along_y, whole(o.swapped ? o.down[0] : o.down[1]))));
}

// The callers pass only sizes above half the limit, so marginal means from there up to the limit,
// the limit itself included. With a limit of 10, sizes 6 and 10 are marginal and 10.1 fails.
severity size_severity(double size, double max_error_px)
{
    return size > max_error_px ? severity_fail : severity_marginal;
}

// offset and scale from straight lines through the shown positions.
void add_offset_and_scale(const std::vector<target_result> &results, const pen_up_offsets &offsets,
                          double max_error_px, std::vector<finding> &findings)
{
    // The same index in all these lists belongs to the same reached target; fit_line pairs its
    // values by index and relies on that.
    std::vector<double> target_x, target_y, shown_x, shown_y, plain_x, plain_y, raw_x, raw_y;
    for (const target_result &r : results) {
        if (!r.reached)
            continue;
        target_x.push_back(r.target.x);
        target_y.push_back(r.target.y);
        shown_x.push_back(r.shown.x);
        shown_y.push_back(r.shown.y);
        plain_x.push_back(r.shown_without_offsets.x);
        plain_y.push_back(r.shown_without_offsets.y);
        raw_x.push_back(r.raw.x);
        raw_y.push_back(r.raw.y);
    }
    if (target_x.empty())
        return;
    // Each axis is fitted as shown = slope * target + intercept; a panel that shows every press in
    // its place gives slope 1 and intercept 0.
    line_fit fx = fit_line(target_x, shown_x), fy = fit_line(target_y, shown_y);
    // The shift is the fitted line's error at the screen's centre and not its intercept, so that a
    // pure error of scale is not taken for a shift. Slope 0.9 with intercept 16 gives 0.9 * 160 +
    // 16 - 160 = 0 here, and is reported as scale further down.
    double shift_x = fx.slope * centre_x + fx.intercept - centre_x;
    double shift_y = fy.slope * centre_y + fy.intercept - centre_y;
    double shift = hypot(shift_x, shift_y);
    if (shift > max_error_px / 2) {
        // The same shift for the positions without offsets; comparing the two tells whether the
        // offsets or the panel's own readings cause it.
        line_fit px = fit_line(target_x, plain_x), py = fit_line(target_y, plain_y);
        double plain = hypot(px.slope * centre_x + px.intercept - centre_x,
                             py.slope * centre_y + py.intercept - centre_y);
        const std::string shifted = format_text(
            "every target is shown about %.1f px off in the same direction (%.1f px %s, %.1f px "
            "%s)",
            shift, fabs(shift_x), shift_x >= 0 ? "right" : "left", fabs(shift_y),
            shift_y >= 0 ? "down" : "up");
        // When the shift is all the offsets the first pen-up gave, the
        // panel sits right and the pen-up record is what is off.
        if (plain <= max_error_px / 2)
            findings.push_back(make_finding(
                "pen_up_offset", size_severity(shift, max_error_px), 0,
                shifted + format_text(", all of it the offsets (%d, %d) the utility took from the "
                                      "first pen-up at raw (%d, %d): without them it would be "
                                      "%.1f px. The panel sits right; the driver's pen-up record "
                                      "carries a position far from raw (200, 200): look at it "
                                      "with touchpanel watch.",
                                      (int)offsets.x, (int)offsets.y, offsets.raw.x, offsets.raw.y,
                                      plain)));
        else
            findings.push_back(make_finding(
                "offset", size_severity(shift, max_error_px), 0,
                shifted + format_text("; without the first pen-up's offsets it would be %.1f px. "
                                      "The panel sits shifted against the screen, or its range "
                                      "is shifted: a calibration from the fit corrects it.",
                                      plain)));
    }
    // An error of scale grows with the distance from the centre: slope 0.95 gives 0.05 * 140 = 7
    // px at the outer columns. When the reached targets share one column or row, the slope was not
    // measured and counts as no error.
    double edge_x = fx.spread ? fabs(fx.slope - 1) * edge_reach_x : 0;
    double edge_y = fy.spread ? fabs(fy.slope - 1) * edge_reach_y : 0;
    double edge = std::max(edge_x, edge_y);
    if (edge > max_error_px / 2) {
        std::string axes;
        const double screen_size[2] = {320, 240};
        // These lines give the raw reading for a screen position, so following them to 0 and to
        // 320 or 240 estimates the readings at the screen's edges, beyond the targets. Raw x can
        // be paired with x because find_faults comes here only when it found no swap.
        const line_fit raw_fit[2] = {fit_line(target_x, raw_x), fit_line(target_y, raw_y)};
        const line_fit shown_fit[2] = {fx, fy};
        const double edge_of[2] = {edge_x, edge_y};
        for (int axis = 0; axis < 2; ++axis) {
            if (edge_of[axis] <= max_error_px / 2)
                continue;
            double from = raw_fit[axis].intercept;
            double to = raw_fit[axis].slope * screen_size[axis] + raw_fit[axis].intercept;
            if (!axes.empty())
                axes += "; ";
            // Raw y falls down the screen, so its expected range is written from high to low, to
            // match `from` at the top and `to` at the bottom.
            axes += format_text("%s is shown at %.0f %% of its size, %.1f px off at the outer "
                                "targets; raw %s runs from about %.0f at the %s to %.0f at the %s, "
                                "where the utility expects %d to %d",
                                axis == 0 ? "x" : "y", shown_fit[axis].slope * 100, edge_of[axis],
                                axis == 0 ? "x" : "y", from, axis == 0 ? "left" : "top", to,
                                axis == 0 ? "right" : "bottom",
                                axis == 0 ? panel_raw_low : panel_raw_high,
                                axis == 0 ? panel_raw_high : panel_raw_low);
        }
        findings.push_back(make_finding(
            "scale", size_severity(edge, max_error_px), 0,
            format_text("the errors grow toward the edges: %s. The panel's range differs from the "
                        "one the utility assumes: a calibration from the fit corrects it; a "
                        "range that shrinks over time is a worn panel.",
                        axes.c_str())));
    }
}

// A run one cross behind: every target after the first that was reached
// (two at least) is shown within the limit of the target before it and
// beyond the limit from its own. The presses answered the cross before
// (a screen that shows late, a user a step behind), and the panel's
// wiring cannot be read from them.
bool lagging_run(const std::vector<target_result> &results, double max_error_px, int &behind)
{
    // The loop starts at the second target because the first has no cross before it. One reached
    // target that is within the limit of its own cross, or beyond it from the cross before,
    // settles that the run is not lagging. The count means something only when the result is true.
    behind = 0;
    for (size_t t = 1; t < results.size(); ++t) {
        const target_result &r = results[t];
        if (!r.reached)
            continue;
        const screen_point before = results[t - 1].target;
        if (r.error_px <= max_error_px ||
            hypot(r.shown.x - before.x, r.shown.y - before.y) > max_error_px)
            return false;
        ++behind;
    }
    return behind >= 2;
}

} // namespace

// Least squares for y = slope * x + intercept; y must be at least as long as x. For x {0, 10} and
// y {1, 21} the means are 5 and 11, sxx is 50 and sxy 100, which gives slope 2 and intercept 1.
line_fit fit_line(const std::vector<double> &x, const std::vector<double> &y)
{
    line_fit fit;
    if (x.empty())
        return fit;
    // Summed, then divided: whole readings give their mean exactly, so a
    // shift of +n and one of -n come out the same size.
    double mean_x = 0, mean_y = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mean_x += x[i];
        mean_y += y[i];
    }
    mean_x /= (double)x.size();
    mean_y /= (double)x.size();
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mean_x) * (x[i] - mean_x);
        sxy += (x[i] - mean_x) * (y[i] - mean_y);
    }
    // When all x are alike sxx is 0 and there is no slope to divide out. The slope then keeps its
    // starting value, and callers must look at `spread` before they read it as a measurement.
    if (sxx > 0) {
        fit.spread = true;
        fit.slope = sxy / sxx;
    }
    fit.intercept = mean_y - fit.slope * mean_x;
    return fit;
}

// Pairs the lists by index and stops at the shorter one, so a target without an outcome gives no
// result. For an unreached target only the counts are filled in; the positions and errors keep
// their starting values, so check `reached` before using them.
std::vector<target_result> target_results(const std::vector<screen_point> &targets,
                                          const std::vector<target_outcome> &outcomes,
                                          const pen_up_offsets &offsets)
{
    std::vector<target_result> results;
    for (size_t t = 0; t < targets.size() && t < outcomes.size(); ++t) {
        target_result r;
        r.target = targets[t];
        r.reached = outcomes[t].reached;
        r.records = outcomes[t].records;
        r.presses_refused = outcomes[t].presses_refused;
        r.held = outcomes[t].held;
        if (r.reached) {
            r.raw = outcomes[t].reading;
            uint16_t raw_x = (uint16_t)r.raw.x, raw_y = (uint16_t)r.raw.y;
            r.shown =
                screen_point{touch_screen_x(raw_x, offsets.x), touch_screen_y(raw_y, offsets.y)};
            // Offsets of 0 give the place the press would have been shown at had no pen-up set
            // any, which the pen_up_offset finding needs for its comparison.
            r.shown_without_offsets =
                screen_point{touch_screen_x(raw_x, 0), touch_screen_y(raw_y, 0)};
            r.error_px = hypot(r.shown.x - r.target.x, r.shown.y - r.target.y);
            r.error_px_without_offsets = hypot(r.shown_without_offsets.x - r.target.x,
                                               r.shown_without_offsets.y - r.target.y);
        }
        results.push_back(r);
    }
    return results;
}

// Collects the findings on the whole run first, then at most one for each target. A lagging run
// leaves out orientation, offset, scale and too_far, since its presses belong to other crosses;
// the size of the pen-up offsets and the unreached targets are judged all the same.
std::vector<finding> find_faults(const std::vector<target_result> &results,
                                 const pen_up_offsets &offsets, double max_error_px)
{
    std::vector<finding> findings;
    int behind = 0;
    const bool lagging = lagging_run(results, max_error_px, behind);
    if (lagging) {
        findings.push_back(make_finding(
            "lagging", severity_fail, 0,
            format_text("%d presses landed on the cross before the one shown, each within %g px "
                        "of it: the presses answered the previous cross (the screen showed the "
                        "next one late, or the pen went back to the last one), so they say "
                        "nothing of the panel's wiring. Run the test again, touching only the "
                        "cross on the screen.",
                        behind, max_error_px)));
    } else {
        orientation o = corner_orientation(results);
        add_orientation_findings(o, findings);
        // Swapped or mirrored axes make every other figure of the errors
        // meaningless until they are set right.
        if (!o.swapped && !o.x_inverted && !o.y_inverted)
            add_offset_and_scale(results, offsets, max_error_px, findings);
    }
    // A positive offset is worded as left or up, the reverse of a positive shift in
    // add_offset_and_scale, because it names what the offset does to the press.
    double offset = hypot(offsets.x, offsets.y);
    if (offsets.taken && offset > large_offset_px)
        findings.push_back(make_finding(
            "large_offset", severity_fail, 0,
            format_text("the first pen-up (raw %d, %d) made the utility take offsets (%d, %d): it "
                        "shows every press %.1f px away, %d px %s and %d px %s. A pen-up record "
                        "should carry no position far from raw (200, 200); look at the driver's "
                        "pen-up records with touchpanel watch.",
                        offsets.raw.x, offsets.raw.y, (int)offsets.x, (int)offsets.y, offset,
                        abs((int)offsets.x), offsets.x >= 0 ? "left" : "right", abs((int)offsets.y),
                        offsets.y >= 0 ? "up" : "down")));
    // A held pen is tested first, so that presses refused on such a target are not put down to a
    // worn spot.
    for (size_t t = 0; t < results.size(); ++t) {
        const target_result &r = results[t];
        int number = (int)t + 1;
        if (!r.reached && held_out(r.held))
            findings.push_back(make_finding(
                "held_too_long", severity_fail, number,
                format_text("target %d at (%d, %d) was not measured: the pen was still down each "
                            "time its time ran out (%d times). Lift the pen within the cross's "
                            "time, then run the test again; this says nothing of the panel.",
                            number, r.target.x, r.target.y, r.held)));
        else if (!r.reached && r.presses_refused == 0)
            findings.push_back(make_finding(
                "not_reached", severity_fail, number,
                format_text("target %d at (%d, %d) got no press in its time: a dead area of the "
                            "panel there, or a break in one of its wires or its cable.",
                            number, r.target.x, r.target.y)));
        else if (!r.reached)
            findings.push_back(make_finding(
                "not_reached", severity_fail, number,
                format_text("target %d at (%d, %d) got %d presses in its time, but none held still "
                            "for %d records: readings that wander there, a worn spot or a loose "
                            "contact.",
                            number, r.target.x, r.target.y, r.presses_refused, press_min_records)));
        else if (r.reached && !lagging && r.error_px > max_error_px)
            findings.push_back(make_finding(
                "too_far", severity_fail, number,
                format_text(
                    "target %d at (%d, %d) is shown at (%d, %d), %.1f px off, more than %g.",
                    number, r.target.x, r.target.y, r.shown.x, r.shown.y, r.error_px,
                    max_error_px)));
    }
    return findings;
}

// An error equal to the limit passes, in step with too_far, which asks for more than the limit. An
// unreached target fails before its error is looked at.
bool target_passes(const target_result &result, double max_error_px)
{
    return result.reached && !(result.error_px > max_error_px);
}

// A run without results fails, although the loop finds no failing target in it.
bool test_passes(const std::vector<target_result> &results, double max_error_px)
{
    for (const target_result &r : results)
        if (!target_passes(r, max_error_px))
            return false;
    return !results.empty();
}

// Least squares for screen = a * raw_x + b * raw_y + c, once for x and once for y, over the
// reached targets. It starts from the raw readings, so the pen-up offsets play no part. Three
// unknowns need three targets; the count is stored before that test, so it is there even when no
// fit is found.
affine_fit fit_raw_to_targets(const std::vector<target_result> &results)
{
    affine_fit fit;
    double n = 0, mean_rx = 0, mean_ry = 0, mean_x = 0, mean_y = 0;
    for (const target_result &r : results)
        if (r.reached) {
            n += 1;
            mean_rx += r.raw.x;
            mean_ry += r.raw.y;
            mean_x += r.target.x;
            mean_y += r.target.y;
        }
    fit.targets = (int)n;
    if (n < 3)
        return fit;
    mean_rx /= n;
    mean_ry /= n;
    mean_x /= n;
    mean_y /= n;
    // Centred, the fit is two 2 x 2 systems with the same matrix.
    double sxx = 0, sxy = 0, syy = 0, sx_tx = 0, sy_tx = 0, sx_ty = 0, sy_ty = 0;
    for (const target_result &r : results) {
        if (!r.reached)
            continue;
        double rx = r.raw.x - mean_rx, ry = r.raw.y - mean_ry;
        double tx = r.target.x - mean_x, ty = r.target.y - mean_y;
        sxx += rx * rx;
        sxy += rx * ry;
        syy += ry * ry;
        sx_tx += rx * tx;
        sy_tx += ry * tx;
        sx_ty += rx * ty;
        sy_ty += ry * ty;
    }
    double det = sxx * syy - sxy * sxy;
    // Readings on one line (or all alike) leave the fit undetermined: the
    // readings' spread across their thinnest direction (the smaller
    // eigenvalue of their scatter) must be more than a pixel's worth of raw
    // units, least_fit_spread_raw.
    double trace = sxx + syy;
    // The smaller root of the matrix's characteristic equation. With sxx 400, syy 100 and sxy 0
    // the trace is 500, det 40000 and the square root 300, which leaves 100. std::max keeps a
    // rounding error from putting a negative number under the root.
    double thinnest = (trace - sqrt(std::max(0.0, trace * trace - 4 * det))) / 2;
    // Dividing by n and taking the root gives a spread in raw units: 100 over 4 targets is 5, not
    // above 20, so there is no fit. Written with the negation, the test also refuses the NaN that
    // a slightly negative `thinnest` would give. Beyond this line det is well above 0 and can
    // divide.
    if (!(sqrt(thinnest / n) > least_fit_spread_raw))
        return fit;
    fit.found = true;
    fit.x[0] = (sx_tx * syy - sy_tx * sxy) / det;
    fit.x[1] = (sy_tx * sxx - sx_tx * sxy) / det;
    // The constant undoes the centring: with it the map carries the mean reading to the mean
    // target.
    fit.x[2] = mean_x - fit.x[0] * mean_rx - fit.x[1] * mean_ry;
    fit.y[0] = (sx_ty * syy - sy_ty * sxy) / det;
    fit.y[1] = (sy_ty * sxx - sx_ty * sxy) / det;
    fit.y[2] = mean_y - fit.y[0] * mean_rx - fit.y[1] * mean_ry;
    for (const target_result &r : results) {
        if (!r.reached)
            continue;
        double x = fit.x[0] * r.raw.x + fit.x[1] * r.raw.y + fit.x[2];
        double y = fit.y[0] * r.raw.x + fit.y[1] * r.raw.y + fit.y[2];
        fit.largest_residual_px =
            std::max(fit.largest_residual_px, hypot(x - r.target.x, y - r.target.y));
    }
    return fit;
}

// target_results has to come first, since the findings, the verdict and the fit all read its list.
// The run's one pair of offsets is applied to every reached target, whenever in the run it was
// taken.
test_result judge_run(const target_run &run, double max_error_px)
{
    test_result result;
    result.targets = target_results(run.targets, run.outcomes, run.offsets);
    result.offsets = run.offsets;
    result.max_error_px = max_error_px;
    result.records_seen = run.records_seen;
    result.findings = find_faults(result.targets, run.offsets, max_error_px);
    // This replaces the list instead of adding to it: without any record the unreached targets
    // would bring a finding each, all from one cause.
    if (run.records_seen == 0)
        result.findings = {make_finding(
            "no_records", severity_fail, 0,
            format_text("no record at all came from the panel in the %d targets' time: not one "
                        "press, not one pen-up. The driver delivers nothing or the panel's cable "
                        "is off: check 'ls -l /dev/touchscreen/wm97xx', dmesg and the "
                        "connector, then watch it with touchpanel watch.",
                        (int)run.targets.size()))};
    result.pass = test_passes(result.targets, max_error_px);
    result.fit = fit_raw_to_targets(result.targets);
    return result;
}
