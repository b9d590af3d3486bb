/*
 * Puts the guided test into words: a line for one step of the run, a table for people and a JSON
 * object for scripts. The step line works from the run still under way and converts the raw
 * reading to a screen position itself, while the table and the JSON print the positions, errors,
 * findings and verdict already worked out in test_result. No press is judged here and the run is
 * not changed. Where a value was not measured, the table says so in words and the JSON holds null.
 */
#include "target_report.h"

#include <math.h>

#include <nlohmann/json.hpp>

#include "console_text.h"
#include "number_text.h"

namespace
{

// The index counts from 0 and the words from 1, so index 0 of 9 targets reads "target 1 of 9". The
// index must lie inside run.targets; step_line checks that before it calls.
std::string target_words(const target_run &run, size_t target)
{
    return format_text("target %d of %d at (%d, %d)", (int)target + 1, (int)run.targets.size(),
                       run.targets[target].x, run.targets[target].y);
}

// A coefficient of the fit, with no minus sign on a value that rounds to 0.
double tidy(double value)
{
    // 5e-7 is half the last of the six decimals the table prints: -0.0000003 would come out as
    // -0.000000, and becomes a plain 0 here.
    return fabs(value) < 5e-7 ? 0 : value;
}

// An ordered_json keeps its keys in the order they are first set, so the order of the assignments
// in result_json is the order in the output.
typedef nlohmann::ordered_json json;

// A distance as the table shows it, with one decimal (3.0, 12.5).
json json_px(double value)
{
    return rounded(value, 1);
}

// The limit and the fit's coefficients, to 6 significant digits as printf's
// "%g" gives them, so that the device and the desk write the same.
json json_figure(double value)
{
    return rounded_to_digits(value, 6);
}

} // namespace

std::string step_line(const target_run &run, const step_report &step, double target_seconds)
{
    // An index past the list is turned away too, since target_words and the step_taken case both
    // index run.targets.
    if (step.step == step_nothing || step.target >= run.targets.size())
        return "";
    std::string line = target_words(run, step.target) + ": ";
    const press_judgement &judged = step.judgement;
    switch (step.step) {
    case step_taken: {
        screen_point target = run.targets[step.target];
        // The reading is raw, so it goes through the same conversion, with the run's offsets, that
        // target_results uses; the distance printed here is worked out the way error_px is.
        int shown_x = touch_screen_x((uint16_t)judged.reading.x, run.offsets.x);
        int shown_y = touch_screen_y((uint16_t)judged.reading.y, run.offsets.y);
        return line + format_text("raw (%d, %d), shown at (%d, %d), %.1f px off", judged.reading.x,
                                  judged.reading.y, shown_x, shown_y,
                                  hypot(shown_x - target.x, shown_y - target.y));
    }
    case step_short:
        return line + format_text("the press had %d records (%d needed), asking again",
                                  judged.records, press_min_records);
    case step_moved:
        return line + format_text("the press moved %.1f px (at most %d), asking again",
                                  judged.largest_px, press_still_px);
    case step_not_reached:
        return line + format_text("not reached in %g s", target_seconds);
    case step_held:
        return line + format_text("the pen was still down after %g s: lift it, then touch the "
                                  "cross again (asking again)",
                                  target_seconds);
    case step_held_out:
        return line + format_text("the pen was still down after %g s again: given up, "
                                  "not measured",
                                  target_seconds);
    case step_nothing:
        break;
    }
    return "";
}

std::string result_table(const test_result &result)
{
    std::string table = format_text("%d targets, at most %g px off to pass\n",
                                    (int)result.targets.size(), result.max_error_px);
    table += " #  target      raw x raw y  shown        error  no offsets   error  records\n";
    for (size_t t = 0; t < result.targets.size(); ++t) {
        const target_result &r = result.targets[t];
        std::string row = format_text("%2d  (%3d,%4d)", (int)t + 1, r.target.x, r.target.y);
        // The order of the tests matters: a pen held down is named first, whatever the count of
        // refused presses, and only then does a count of 0 mean that no press came. find_faults
        // sorts unreached targets in the same order, so the row and the finding agree.
        if (!r.reached)
            row +=
                held_out(r.held) ? "  not reached: the pen held down past its time"
                : r.presses_refused == 0
                    ? "  not reached: no press"
                    : format_text("  not reached: %d presses, none held still", r.presses_refused);
        else
            row += format_text("  %5d %5d  (%4d,%4d) %6.1f  (%4d,%4d) %6.1f  %7d", r.raw.x, r.raw.y,
                               r.shown.x, r.shown.y, r.error_px, r.shown_without_offsets.x,
                               r.shown_without_offsets.y, r.error_px_without_offsets, r.records);
        table += row + "\n";
    }
    if (result.offsets.taken)
        table += format_text("offsets from the first pen-up at raw (%d, %d): (%d, %d)\n",
                             result.offsets.raw.x, result.offsets.raw.y, (int)result.offsets.x,
                             (int)result.offsets.y);
    else
        table += "no pen-up came, so the utility would take no offsets\n";
    // The + flag makes printf write the sign of positive numbers too, so the terms join into a sum
    // without a separate plus sign in the text.
    if (result.fit.found)
        table += format_text("fit:  x = %+.6f * raw_x %+.6f * raw_y %+.2f\n"
                             "      y = %+.6f * raw_x %+.6f * raw_y %+.2f\n"
                             "      over %d targets, the farthest %.1f px from it\n",
                             tidy(result.fit.x[0]), tidy(result.fit.x[1]), tidy(result.fit.x[2]),
                             tidy(result.fit.y[0]), tidy(result.fit.y[1]), tidy(result.fit.y[2]),
                             result.fit.targets, result.fit.largest_residual_px);
    else
        table += "fit: none (it needs three reached targets that are not on one line)\n";
    if (result.findings.empty())
        table += "findings: none\n";
    else
        table += "findings:\n";
    for (const finding &f : result.findings)
        table +=
            wrapped_under(std::string(severity_name(f.level)) + " " + f.code + ": " + f.message,
                          console_columns, "  ", "      ");
    table += result.pass ? "verdict: PASS\n" : "verdict: FAIL\n";
    return table;
}

std::string result_json(const test_result &result)
{
    // Starting from an array makes a result without targets come out as [] and not as null; the
    // findings below start the same way.
    json targets = json::array();
    for (const target_result &r : result.targets) {
        json target;
        target["x"] = r.target.x;
        target["y"] = r.target.y;
        target["reached"] = r.reached;
        // Where the press was, or null for each when none was taken.
        const bool taken = r.reached;
        // json() is null. The keys are set for unreached targets too, so a script tells them by
        // "reached" or by the nulls, not by a missing key.
        target["raw_x"] = taken ? json(r.raw.x) : json();
        target["raw_y"] = taken ? json(r.raw.y) : json();
        target["shown_x"] = taken ? json(r.shown.x) : json();
        target["shown_y"] = taken ? json(r.shown.y) : json();
        target["error_px"] = taken ? json_px(r.error_px) : json();
        target["shown_x_without_offsets"] = taken ? json(r.shown_without_offsets.x) : json();
        target["shown_y_without_offsets"] = taken ? json(r.shown_without_offsets.y) : json();
        target["error_px_without_offsets"] = taken ? json_px(r.error_px_without_offsets) : json();
        target["records"] = r.records;
        target["presses_refused"] = r.presses_refused;
        targets.push_back(target);
    }
    json findings = json::array();
    for (const finding &found : result.findings) {
        json each;
        each["code"] = found.code;
        each["severity"] = severity_name(found.level);
        // Findings number their target from 1 and use 0 for the run as a whole, so 0 becomes null.
        each["target"] = found.target > 0 ? json(found.target) : json();
        each["message"] = found.message;
        findings.push_back(each);
    }
    // Setting the first key turns this null into an object. Without a pen-up none is set, and
    // "calibration" is written as null rather than as zeros; "fit" below works the same way.
    json calibration;
    if (result.offsets.taken) {
        calibration["pen_up_raw_x"] = result.offsets.raw.x;
        calibration["pen_up_raw_y"] = result.offsets.raw.y;
        calibration["offset_x"] = (int)result.offsets.x;
        calibration["offset_y"] = (int)result.offsets.y;
    }
    json fit;
    if (result.fit.found) {
        // Three numbers in braces make a JSON array: the factor of raw x, the factor of raw y,
        // then the constant.
        fit["x"] = {json_figure(result.fit.x[0]), json_figure(result.fit.x[1]),
                    json_figure(result.fit.x[2])};
        fit["y"] = {json_figure(result.fit.y[0]), json_figure(result.fit.y[1]),
                    json_figure(result.fit.y[2])};
        fit["targets"] = result.fit.targets;
        fit["largest_residual_px"] = json_px(result.fit.largest_residual_px);
    }
    json object;
    object["version"] = result_json_version;
    object["verdict"] = result.pass ? "pass" : "fail";
    object["max_error_px"] = json_figure(result.max_error_px);
    object["targets"] = targets;
    object["findings"] = findings;
    object["calibration"] = calibration;
    object["fit"] = fit;
    // A name or message that is not UTF-8 keeps its bytes as U+FFFD rather
    // than ending the report.
    return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}
