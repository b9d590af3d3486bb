/*
 * Makes the text of a dump, piece by piece or all at once. The pieces go in order: heading,
 * start_dump, a dump_line for each record as recorded, then the ending; dump_recording runs
 * through the same steps. The order matters because the mapping keeps its calibration from one
 * record to the next, and the caller's previous_ms carries the time of the line before.
 */
#include "dump_text.h"

#include <stdio.h>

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

std::string where_shown(const mapped_record &shown)
{
    char text[80];
    if (shown.pressure != 0)
        snprintf(text, sizeof text, "X:%d,Y:%d", shown.x, shown.y);
    else if (shown.calibrates)
        snprintf(text, sizeof text, "not pressed; calibrates: offsets %d,%d", shown.offset_x,
                 shown.offset_y);
    else
        snprintf(text, sizeof text, "not pressed");
    return text;
}

std::string dump_heading(const std::string &name, recording_format format)
{
    return "# " + name + ": " + format_name(format) + "\n" +
           "# delay_ms pressure x y pad  # time in s; where the utility shows it\n";
}

void start_dump()
{
    start_mapping_afresh();
}

std::string dump_line(const timed_record &record, int64_t &previous_ms)
{
    char line[256];
    mapped_record shown = map_like_the_utility(record);
    // Delays from rounded times, so that rounding does not add up.
    int64_t time_ms = (record.time_us + 500) / 1000;
    int length =
        snprintf(line, sizeof line, "%lld %d %u %u %d", (long long)(time_ms - previous_ms),
                 shown.pressure, record_field(record, 1), record_field(record, 2), shown.pad);
    // Records at 10.4, 20.8 and 31.2 ms round to 10, 21 and 31, giving delays of 10, 11 and 10,
    // which add up to 31; rounding each delay of 10.4 would give 30.
    previous_ms = time_ms;
    // Pads the line so that the comments align: 18 characters get 8 spaces, and 26 or more get
    // one.
    length += snprintf(line + length, sizeof line - (size_t)length, "%*s# %.3f ",
                       length < 26 ? 26 - length : 1, "", (double)record.time_us / 1e6);
    return line + where_shown(shown) + "\n";
}

std::string dump_ending(size_t records)
{
    return "# " + std::to_string(records) + (records == 1 ? " record\n" : " records\n");
}

std::string dump_recording(const recording &played, const std::string &name)
{
    std::string text = dump_heading(name, played.format);
    start_dump();
    int64_t previous_ms = 0;
    for (const timed_record &record : played.records)
        text += dump_line(record, previous_ms);
    return text + dump_ending(played.records.size());
}
