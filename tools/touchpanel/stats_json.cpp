/*
 * Builds the JSON text by joining strings, with no JSON library. Figures become text through
 * number and whole, and a figure whose flag in recording_stats is off becomes null, so its key
 * stays in the object. The format name is the one string value and is not escaped, which holds as
 * long as the names need no escaping. The holds come last because their array also closes the
 * object.
 */
#include "stats_json.h"

#include <stdio.h>

// At most `decimals` decimals, without trailing zeros: 99.5, 10, 0.125.
// Rounded by printf, which rounds the same on every machine, so the device
// and the desk print the same object.
static std::string number(double value, int decimals = 3)
{
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // Zeros are cut only after a decimal point: 10.000 becomes "10." and then "10", but with 0
    // decimals a plain "100" would otherwise shrink to "1".
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.')
            result.pop_back();
    }
    // A small negative such as -0.0004 prints as "-0.000" and is cut to "-0".
    if (result == "-0")
        result = "0";
    return result;
}

// Overloaded with the int form below, so counts stay unsigned and offsets keep their sign. An
// argument of another integer type, such as long, is ambiguous and does not compile.
static std::string whole(size_t value)
{
    return std::to_string(value);
}

static std::string whole(int value)
{
    return std::to_string(value);
}

static const char *format_name(recording_format format)
{
    switch (format) {
    case recording_plain:
        return "plain";
    case recording_timed:
        return "timed";
    case recording_text:
        return "text";
    }
    return "";
}

static std::string hold_object(const hold_stats &hold, bool timed)
{
    // A hold has no flag of its own for timing, so the caller passes the recording's. The
    // parentheses around the choice are needed, since + binds tighter than ?:.
    return "{\"first_record\": " + whole(hold.first_record) +
           ", \"records\": " + whole(hold.records) +
           ", \"duration_s\": " + (timed ? number(hold.duration_s, 6) : "null") +
           ", \"pressure_min\": " + whole(hold.pressure_min) +
           ", \"pressure_max\": " + whole(hold.pressure_max) +
           ", \"pressure_median\": " + number(hold.pressure_median) +
           ", \"raw_x_mean\": " + number(hold.raw_x_mean) +
           ", \"raw_y_mean\": " + number(hold.raw_y_mean) +
           ", \"raw_x_sd\": " + number(hold.raw_x_sd) + ", \"raw_y_sd\": " + number(hold.raw_y_sd) +
           ", \"screen_x_median\": " + number(hold.screen_x_median) +
           ", \"screen_y_median\": " + number(hold.screen_y_median) +
           ", \"spread_px\": " + number(hold.spread_px) +
           ", \"outliers\": " + whole(hold.outliers) +
           ", \"low_pressure_outliers\": " + whole(hold.low_pressure_outliers) + "}";
}

std::string stats_json(const recording_stats &stats)
{
    std::string text = "{\n";
    // Ends each field with a comma, so something must follow the last call; the holds array does.
    auto field = [&text](const char *name, const std::string &value) {
        text += std::string("  \"") + name + "\": " + value + ",\n";
    };
    field("format", std::string("\"") + format_name(stats.format) + "\"");
    field("records", whole(stats.records));
    field("pressed_records", whole(stats.pressed_records));
    field("duration_s", stats.has_duration ? number(stats.duration_s, 6) : "null");
    field("rate_hz", stats.has_rate ? number(stats.rate_hz) : "null");
    field("longest_gap_ms", stats.has_gaps ? number(stats.longest_gap_ms) : "null");
    field("longest_gap_record", stats.has_gaps ? whole(stats.longest_gap_record) : "null");
    field("interval_median_ms", stats.has_gaps ? number(stats.interval_median_ms) : "null");
    field("long_gaps", stats.has_gaps ? whole(stats.long_gaps) : "null");
    field("calibration", stats.calibrated ? "{\"record\": " + whole(stats.calibration_record) +
                                                ", \"raw_x\": " + whole(stats.calibration_raw_x) +
                                                ", \"raw_y\": " + whole(stats.calibration_raw_y) +
                                                ", \"offset_x\": " + whole(stats.offset_x) +
                                                ", \"offset_y\": " + whole(stats.offset_y) + "}"
                                          : "null");
    field("raw_extent", stats.has_extent ? "{\"x_min\": " + whole(stats.x_min) +
                                               ", \"x_max\": " + whole(stats.x_max) +
                                               ", \"y_min\": " + whole(stats.y_min) +
                                               ", \"y_max\": " + whole(stats.y_max) + "}"
                                         : "null");
    field("outlier_px", number(stats.outlier_px));
    text += "  \"holds\": [";
    // The comma goes before each hold but the first, so none trails after the last. Without holds
    // the array closes on the same line, as [].
    for (size_t i = 0; i < stats.holds.size(); ++i)
        text += (i == 0 ? "\n    " : ",\n    ") + hold_object(stats.holds[i], stats.timed);
    text += stats.holds.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}
