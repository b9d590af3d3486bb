#include "target_report.h"

#include <math.h>

#include "text_format.h"

namespace
{

std::string target_words(const target_run &run, size_t target)
{
    return format_text("target %d of %d at (%d, %d)", (int)target + 1, (int)run.targets.size(),
                       run.targets[target].x, run.targets[target].y);
}

std::string json_string(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += std::string("\\") + c;
        else if ((unsigned char)c < 0x20)
            quoted += format_text("\\u%04x", (unsigned)c);
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string json_number(double value)
{
    return format_text("%.6g", value);
}

// A coefficient of the fit, with no minus sign on a value that rounds to 0.
double tidy(double value)
{
    return fabs(value) < 5e-7 ? 0 : value;
}

std::string json_px(double value)
{
    return format_text("%.1f", value);
}

} // namespace

std::string step_line(const target_run &run, const step_report &step, double target_seconds)
{
    if (step.step == step_nothing || step.target >= run.targets.size())
        return "";
    std::string line = target_words(run, step.target) + ": ";
    const press_judgement &judged = step.judgement;
    switch (step.step) {
    case step_taken: {
        screen_point target = run.targets[step.target];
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
    case step_nothing:
        break;
    }
    return "";
}

std::string wrap_text(const std::string &text, size_t width, const std::string &indent)
{
    // Leading spaces stay: they indent the first line.
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    std::string out, line = text.substr(0, start);
    const std::string first_indent = line;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        bool line_empty = out.empty() ? line == first_indent : line == indent;
        if (!line_empty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = indent;
            line_empty = true;
        }
        if (!line_empty)
            line += " ";
        line += word;
    }
    return out + line + "\n";
}

std::string result_table(const test_result &result)
{
    std::string table = format_text("%d targets, at most %g px off to pass\n",
                                    (int)result.targets.size(), result.max_error_px);
    table += " #  target      raw x raw y  shown        error  no offsets   error  records\n";
    for (size_t t = 0; t < result.targets.size(); ++t) {
        const target_result &r = result.targets[t];
        std::string row = format_text("%2d  (%3d,%4d)", (int)t + 1, r.target.x, r.target.y);
        if (!r.reached)
            row +=
                r.presses_refused == 0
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
            wrap_text("  " + std::string(severity_name(f.level)) + " " + f.code + ": " + f.message,
                      console_columns, "      ");
    table += result.pass ? "verdict: PASS\n" : "verdict: FAIL\n";
    return table;
}

std::string result_json(const test_result &result)
{
    std::string json = format_text("{\"version\": %d, \"verdict\": %s, \"max_error_px\": %s, "
                                   "\"targets\": [",
                                   result_json_version, result.pass ? "\"pass\"" : "\"fail\"",
                                   json_number(result.max_error_px).c_str());
    for (size_t t = 0; t < result.targets.size(); ++t) {
        const target_result &r = result.targets[t];
        json += t == 0 ? "" : ", ";
        json += format_text("{\"x\": %d, \"y\": %d, \"reached\": %s, ", r.target.x, r.target.y,
                            r.reached ? "true" : "false");
        if (r.reached)
            json +=
                format_text("\"raw_x\": %d, \"raw_y\": %d, \"shown_x\": %d, \"shown_y\": %d, "
                            "\"error_px\": %s, \"shown_x_without_offsets\": %d, "
                            "\"shown_y_without_offsets\": %d, \"error_px_without_offsets\": %s, ",
                            r.raw.x, r.raw.y, r.shown.x, r.shown.y, json_px(r.error_px).c_str(),
                            r.shown_without_offsets.x, r.shown_without_offsets.y,
                            json_px(r.error_px_without_offsets).c_str());
        else
            json += "\"raw_x\": null, \"raw_y\": null, \"shown_x\": null, \"shown_y\": null, "
                    "\"error_px\": null, \"shown_x_without_offsets\": null, "
                    "\"shown_y_without_offsets\": null, \"error_px_without_offsets\": null, ";
        json +=
            format_text("\"records\": %d, \"presses_refused\": %d}", r.records, r.presses_refused);
    }
    json += "], \"findings\": [";
    for (size_t f = 0; f < result.findings.size(); ++f) {
        const finding &found = result.findings[f];
        json += f == 0 ? "" : ", ";
        json += "{\"code\": " + json_string(found.code) +
                ", \"severity\": " + json_string(severity_name(found.level)) + ", \"target\": " +
                (found.target > 0 ? format_text("%d", found.target) : std::string("null")) +
                ", \"message\": " + json_string(found.message) + "}";
    }
    json += "], \"calibration\": ";
    if (result.offsets.taken)
        json += format_text("{\"pen_up_raw_x\": %d, \"pen_up_raw_y\": %d, \"offset_x\": %d, "
                            "\"offset_y\": %d}",
                            result.offsets.raw.x, result.offsets.raw.y, (int)result.offsets.x,
                            (int)result.offsets.y);
    else
        json += "null";
    json += ", \"fit\": ";
    if (result.fit.found)
        json += "{\"x\": [" + json_number(result.fit.x[0]) + ", " + json_number(result.fit.x[1]) +
                ", " + json_number(result.fit.x[2]) + "], \"y\": [" + json_number(result.fit.y[0]) +
                ", " + json_number(result.fit.y[1]) + ", " + json_number(result.fit.y[2]) +
                "], \"targets\": " + format_text("%d", result.fit.targets) +
                ", \"largest_residual_px\": " + json_px(result.fit.largest_residual_px) + "}";
    else
        json += "null";
    return json + "}\n";
}
