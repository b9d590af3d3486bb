/*
 * Builds the report as one string: a heading, the key figures, a table with a row for each hold,
 * and notes that put the figures into words. printed does the formatting under all of it, key_line
 * lays out the figures and note wraps the prose. The functions take what they say from
 * recording_stats and its holds and keep no state between calls. Holds are numbered from 1 in both
 * the table and the notes, so a reader can go from one to the other. stats_table sets the order
 * and stops early for an empty recording.
 */
#include "stats_table.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

// Offsets beyond this many pixels are more than the pen-up reading of 0,0
// gives (-4,-3), and shift every press visibly.
static const int large_offset_px = 5;
// At most this many holds are picked out by name; the table has them all.
static const size_t holds_named = 10;

// Declared apart from its definition because GCC does not take the attribute after the parameters
// of a definition. It has the compiler check the arguments, from the second on, against the format
// in the first.
static std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Formats twice, first to measure and then to write, so the text has no fixed limit. When the
// measuring fails, the result is an empty string.
static std::string printed(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf uses up its va_list, so the second needs a copy taken beforehand.
    va_list again;
    va_copy(again, arguments);
    int length = vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // One byte more than the text, for the terminating zero that vsnprintf writes; the resize
    // below drops it again. A text of 5 characters gets 6 bytes and ends with 5.
    std::string text(length > 0 ? (size_t)length + 1 : 1, '\0');
    vsnprintf(&text[0], text.size(), format, again);
    va_end(again);
    text.resize(text.size() - 1);
    return text;
}

// One key figure: its name in a column, then its value.
static std::string key_line(const char *name, const std::string &value)
{
    // The names are padded to 16 characters to line up the values; a longer name would push its
    // value out of the column.
    return printed("  %-16s %s\n", name, value.c_str());
}

// A note, wrapped at 78 columns under its dash.
static std::string note(const std::string &text)
{
    // Both line starts are three characters wide and each word brings its own space, so the text
    // of later lines begins right under that of the first.
    std::string wrapped, line = "  -";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        // A line of 70 characters takes a word of 7 (70 + 1 + 7 = 78) but not one of 8. The second
        // test is false while a line has no word yet, so a word too long for a line stands alone,
        // unbroken, with no bare dash before it.
        if (line.size() + 1 + word.size() > 78 && line.size() > 4) {
            wrapped += line + "\n";
            line = "   ";
        }
        line += " " + word;
        start = end + 1;
    }
    return wrapped + line + "\n";
}

// The last record is inclusive: a hold of 5 records from record 12 reads "records 12 to 16".
static std::string hold_name(const hold_stats &hold, size_t number)
{
    return printed("hold %zu (records %zu to %zu)", number, hold.first_record,
                   hold.first_record + hold.records - 1);
}

// How the utility shifts every press for these offsets.
static std::string shift_of(int offset_x, int offset_y)
{
    // screen = mapped - offset, and screen y counts downwards.
    int right = -offset_x, down = -offset_y;
    // The phrase must complete "shows every press ...". Offsets -4,-3 give right 4 and down 3, so
    // "4 px right and 3 px down of where it is pressed"; an axis with offset 0 is left out, and
    // the "and" with it.
    if (right == 0 && down == 0)
        return "right where it is pressed";
    std::string across =
        right == 0 ? "" : printed("%d px %s", abs(right), right > 0 ? "right" : "left");
    std::string upright = down == 0 ? "" : printed("%d px %s", abs(down), down > 0 ? "down" : "up");
    return across + (across.empty() || upright.empty() ? "" : " and ") + upright +
           " of where it is pressed";
}

// A figure whose flag is off loses its line rather than showing a zero that looks measured. The
// calibration is the exception and says why it is missing.
static std::string key_figures(const recording_stats &stats)
{
    std::string text = key_line("records", printed("%zu, %zu pressed, in %zu hold%s", stats.records,
                                                   stats.pressed_records, stats.holds.size(),
                                                   stats.holds.size() == 1 ? "" : "s"));
    if (!stats.timed) {
        text += key_line("timing", "none: a plain copy of the node");
    } else {
        if (stats.has_duration)
            text += key_line("duration", printed("%.3f s", stats.duration_s));
        // The median interval is printed on this flag alone, so has_rate must imply that the
        // interval is known.
        if (stats.has_rate)
            text += key_line("rate", printed("%.1f records a second, the median interval %.1f ms",
                                             stats.rate_hz, stats.interval_median_ms));
        if (stats.has_gaps)
            text += key_line("longest gap",
                             printed("%.1f ms, before record %zu; %zu over %g times the median",
                                     stats.longest_gap_ms, stats.longest_gap_record,
                                     stats.long_gaps, long_gap_factor));
    }
    if (stats.calibrated)
        text += key_line("calibration",
                         printed("record %zu, a pen-up at raw %d,%d: offsets %d,%d",
                                 stats.calibration_record, stats.calibration_raw_x,
                                 stats.calibration_raw_y, stats.offset_x, stats.offset_y));
    else
        text += key_line("calibration", "none: no record has pressure 0");
    if (stats.has_extent) {
        // A double, so that the divisions below keep their fraction until %.0f rounds it.
        const double span = assumed_raw_max - assumed_raw_min;
        text += key_line("raw x, pressed",
                         printed("%d to %d, %.0f %% of the assumed span %d to %d", stats.x_min,
                                 stats.x_max, 100 * (stats.x_max - stats.x_min) / span,
                                 assumed_raw_min, assumed_raw_max));
        text +=
            key_line("raw y, pressed", printed("%d to %d, %.0f %% of it", stats.y_min, stats.y_max,
                                               100 * (stats.y_max - stats.y_min) / span));
    }
    return text;
}

static std::string hold_table(const recording_stats &stats)
{
    if (stats.holds.empty())
        return "";
    // The heading's right edges match the field widths of the row format below; a change to one
    // needs the same change in the other.
    std::string text = "\n  hold  first  records   time_s   pressure    raw x  x sd    raw y  y sd"
                       "   screen at  spread_px  outliers\n";
    for (size_t i = 0; i < stats.holds.size(); ++i) {
        const hold_stats &hold = stats.holds[i];
        // Time, pressure and position become strings first, so that a dash or a pair such as
        // 80-120 is aligned as one cell.
        std::string time = stats.timed ? printed("%.3f", hold.duration_s) : "-";
        std::string pressure = printed("%d-%d", hold.pressure_min, hold.pressure_max);
        std::string at = printed("%g,%g", hold.screen_x_median, hold.screen_y_median);
        text += printed("  %4zu %6zu %8zu %8s %10s %8.1f %5.1f %8.1f %5.1f %11s %10.1f %9zu\n",
                        i + 1, hold.first_record, hold.records, time.c_str(), pressure.c_str(),
                        hold.raw_x_mean, hold.raw_x_sd, hold.raw_y_mean, hold.raw_y_sd, at.c_str(),
                        hold.spread_px, hold.outliers);
    }
    return text;
}

static std::string range_note(char axis, int low, int high)
{
    const int span = assumed_raw_max - assumed_raw_min;
    // Tested first, because one stray high reading would stretch the coverage and make the range
    // look right. With the span 200 to 3950 a tenth is 375, so the limit is 4325.
    if (high > assumed_raw_max + span / 10)
        return note(printed("%c readings reach %d, far beyond the assumed span %d to %d: the "
                            "utility shows those presses far off the screen. A working panel "
                            "does not read that; look for a loose contact or a driver that "
                            "reports nonsense as the pen lifts.",
                            axis, high, assumed_raw_min, assumed_raw_max));
    // Adding 0.5 before the cut rounds to the nearest percent, which needs low to be no greater
    // than high. The rounded figure picks the text: with a span of 3750, readings 1870 apart are
    // 49.87 %, count as 50 and miss the first case.
    int cover = (int)(100.0 * (high - low) / span + 0.5);
    std::string text;
    if (cover < 50)
        text = printed("%c readings cover %d %% of the assumed span: a tap test, or a panel whose "
                       "range differs.",
                       axis, cover);
    else if (cover < 90)
        text = printed("%c readings cover %d %% of the assumed span: if the screen's edges were "
                       "touched, the panel's range is narrower than the utility assumes, and "
                       "positions near the edges are never shown.",
                       axis, cover);
    else
        text = printed("%c readings cover %d %% of the assumed span: the panel's range matches "
                       "what the utility assumes.",
                       axis, cover);
    // Added to whichever text was chosen, since coverage is only a width: 150 to 3900 covers 100 %
    // of 200 to 3950 and still lies partly outside it.
    if (low < assumed_raw_min || high > assumed_raw_max)
        text += printed(" Some lie beyond it (%d to %d): those presses are shown just off the "
                        "screen.",
                        low, high);
    return note(text);
}

static std::string calibration_note(const recording_stats &stats)
{
    if (!stats.calibrated)
        return note("No record has pressure 0, so the utility never calibrates: its offsets stay "
                    "0,0 and every press is shown where it is pressed.");
    std::string shift = shift_of(stats.offset_x, stats.offset_y);
    // One axis is enough, and the limit itself still passes: an offset of 5 is ordinary, -6 is
    // large.
    if (abs(stats.offset_x) > large_offset_px || abs(stats.offset_y) > large_offset_px)
        return note(printed("A large offset: the first pen-up record (record %zu) reads raw "
                            "%d,%d, so the utility shows every press %s. A pen-up that reads "
                            "0,0 gives offsets -4,-3; this one carries a position, as when the "
                            "pen was still on the panel or the driver repeats its last reading.",
                            stats.calibration_record, stats.calibration_raw_x,
                            stats.calibration_raw_y, shift.c_str()));
    return note(printed("The first pen-up record (record %zu) gives offsets %d,%d: the utility "
                        "shows every press %s.",
                        stats.calibration_record, stats.offset_x, stats.offset_y, shift.c_str()));
}

// The order of the tests matters: each case is ruled out before a later text uses the figures it
// lacks. A single record has no interval at all, while records that share one time have intervals
// but no rate.
static std::string rate_note(const recording_stats &stats)
{
    if (!stats.timed)
        return note("A plain copy has no timing: record with 'touchpanel record' to see the "
                    "panel's rate and its gaps.");
    if (!stats.has_gaps)
        return note("One record: no rate to tell.");
    if (!stats.has_rate)
        return note("All records carry the same time: no rate to tell.");
    if (stats.long_gaps == 0)
        return note(printed("Records come at a steady rate: no interval is over %g times the "
                            "usual %.1f ms (the longest is %.1f ms).",
                            long_gap_factor, stats.interval_median_ms, stats.longest_gap_ms));
    // The ending is glued to "interval", giving "1 interval is" or "3 intervals are". Only the
    // longest gap is explained by the pen's state; the others appear just in the count.
    return note(printed(
        "Gaps in the rate: %zu interval%s over %g times the usual %.1f ms. The longest, %.1f ms "
        "before record %zu, came %s.",
        stats.long_gaps, stats.long_gaps == 1 ? " is" : "s are", long_gap_factor,
        stats.interval_median_ms, stats.longest_gap_ms, stats.longest_gap_record,
        stats.longest_gap_pressed
            ? "while the pen was down: the driver stopped delivering during a press"
            : "with the pen up: a panel that reports only while pressed pauses like this, one "
              "that reports all the time has stalled"));
}

static std::string hold_notes(const recording_stats &stats)
{
    // Must come first, since the closing note indexes the holds.
    if (stats.holds.empty())
        return note("No record is pressed: the panel was not touched, or it reports no pressure.");
    std::string text;
    size_t named = 0, unnamed = 0, stillest = 0;
    for (size_t i = 0; i < stats.holds.size(); ++i) {
        const hold_stats &hold = stats.holds[i];
        // Keeps the index of the hold with the largest spread, the earliest one on a tie. It
        // stands before the skips below so that it sees each hold.
        if (hold.spread_px > stats.holds[stillest].spread_px)
            stillest = i;
        // Past this point a hold has at least one outlier, so the comparison with
        // low_pressure_outliers below cannot match as 0 against 0.
        if (hold.outliers == 0)
            continue;
        // Holds with outliers beyond the first ten are only counted: 13 of them give ten notes and
        // "3 more holds".
        if (named == holds_named) {
            ++unnamed;
            continue;
        }
        ++named;
        std::string name = hold_name(hold, i + 1);
        // Movement is ruled out before the causes of jitter, because a stroke puts positions far
        // from the median even on a steady panel.
        if (hold_moved(hold))
            text += note(printed("%s: %zu of its %zu positions lie more than %g px from its "
                                 "median: the pen moved (a stroke or a drag), so its spread of "
                                 "%.1f px says nothing about jitter.",
                                 name.c_str(), hold.outliers, hold.records, stats.outlier_px,
                                 hold.spread_px));
        else if (hold.low_pressure_outliers == hold.outliers)
            text += note(printed("%s: %zu of its %zu positions jump more than %g px from the "
                                 "rest (spread %.1f px), all of them pressed lightly (down to "
                                 "%d, against a median of %g): the position leaps as the "
                                 "pressure drops, a known fault of resistive panels.",
                                 name.c_str(), hold.outliers, hold.records, stats.outlier_px,
                                 hold.spread_px, hold.outlier_pressure_min, hold.pressure_median));
        else
            text += note(printed("%s: %zu of its %zu positions jump more than %g px from the "
                                 "rest (spread %.1f px), not all of them at low pressure: noise, "
                                 "or a contact that comes and goes.",
                                 name.c_str(), hold.outliers, hold.records, stats.outlier_px,
                                 hold.spread_px));
    }
    if (unnamed > 0)
        text += note(printed("%zu more holds have positions over %g px from their median (see "
                             "the table).",
                             unnamed, stats.outlier_px));
    // No named hold means no hold had outliers, as unnamed grows only once ten are named.
    if (named == 0)
        text += note(printed("No position of a hold lies more than %g px from its median: the "
                             "readings keep still while the pen does (the largest spread is "
                             "%.1f px, in hold %zu).",
                             stats.outlier_px, stats.holds[stillest].spread_px, stillest + 1));
    return text;
}

std::string stats_table(const recording_stats &stats, const std::string &name)
{
    const char *format = stats.format == recording_plain   ? "a plain copy of the node"
                         : stats.format == recording_timed ? "a timed recording"
                                                           : "a recording as text";
    std::string text = printed("%s: %s\n", name.c_str(), format);
    // Returns before the notes, whose texts would otherwise describe an empty recording as one
    // record or an untouched panel.
    if (stats.records == 0)
        return text + "  no records: nothing to tell\n";
    text += key_figures(stats);
    text += hold_table(stats);
    text += "\nWhat it means for the panel\n";
    // Without an extent the minima and maxima mean nothing, so both range notes are left out; the
    // other notes handle their own missing figures.
    if (stats.has_extent) {
        text += range_note('x', stats.x_min, stats.x_max);
        text += range_note('y', stats.y_min, stats.y_max);
    }
    text += calibration_note(stats);
    text += rate_note(stats);
    text += hold_notes(stats);
    return text;
}
