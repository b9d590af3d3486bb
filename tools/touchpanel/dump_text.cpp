#include "dump_text.h"

#include <stdio.h>

#include "utility_mapping.h"

static const char *format_name(recording_format format)
{
    switch (format) {
    case recording_plain:
        return "a plain copy of the device node, no timing";
    case recording_timed:
        return "a timed recording";
    case recording_text:
        return "text";
    }
    return "";
}

std::string dump_recording(const recording &played, const std::string &name)
{
    std::string text = "# " + name + ": " + format_name(played.format) + ", " +
                       std::to_string(played.records.size()) + " records\n" +
                       "# delay_ms pressure x y pad  # time in s; where the utility shows it\n";
    start_mapping_afresh();
    int64_t previous_ms = 0;
    char line[256];
    for (const timed_record &record : played.records) {
        mapped_record shown = map_like_the_utility(record);
        // Delays from rounded times, so that rounding does not add up.
        int64_t time_ms = (record.time_us + 500) / 1000;
        int length =
            snprintf(line, sizeof line, "%lld %d %u %u %d", (long long)(time_ms - previous_ms),
                     shown.pressure, record_field(record, 1), record_field(record, 2), shown.pad);
        previous_ms = time_ms;
        length += snprintf(line + length, sizeof line - (size_t)length, "%*s# %.3f ",
                           length < 26 ? 26 - length : 1, "", (double)record.time_us / 1e6);
        char *rest = line + length;
        size_t room = sizeof line - (size_t)length;
        if (shown.pressure != 0)
            snprintf(rest, room, "X:%d,Y:%d", shown.x, shown.y);
        else if (shown.calibrates)
            snprintf(rest, room, "not pressed; calibrates: offsets %d,%d", shown.offset_x,
                     shown.offset_y);
        else
            snprintf(rest, room, "not pressed");
        text += line;
        text += '\n';
    }
    return text;
}
