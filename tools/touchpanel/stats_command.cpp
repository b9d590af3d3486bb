// touchpanel stats: the figures of a recording that tell how a panel
// behaves, as a table to read or as JSON for a script.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "options.h"
#include "recording.h"
#include "stats.h"
#include "stats_json.h"
#include "stats_table.h"

// Builds the whole report in memory before writing it, so a failed load returns 1 with nothing of
// the report printed.
static int run_stats(const option_values &values)
{
    const std::string &path = values.arguments[0];
    recording played;
    std::string error;
    if (!load_recording(path, 10000, played, error)) {
        report(error);
        return 1;
    }
    recording_stats stats = compute_stats(played, number_of(values, opt_outlier_px));
    // The path serves only the table's heading, where - reads as standard input; the JSON carries
    // no name.
    std::string text = flag(values, opt_json)
                           ? stats_json(stats)
                           : stats_table(stats, path == "-" ? "standard input" : path);
    // The flush is part of the check: stdout may be buffered, so a full disk can show only when
    // the bytes leave the buffer, and without it a lost report could still return 0.
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
        report(std::string("cannot write the report: ") + strerror(errno));
        return 1;
    }
    return 0;
}

// The help spells the span out as 200 to 3950, while the table prints assumed_raw_min and
// assumed_raw_max, so a change of those constants must be carried over here by hand.
const command stats_command = {
    "stats",
    "RECORDING",
    1,
    1,
    "give one recording (or - for standard input)",
    "the panel's rate, range, offsets and jitter in a recording",
    "Reports how the panel behaved in RECORDING (timed, a plain copy of the node,\n"
    "text, or - for standard input): the number of records, the rate and its\n"
    "gaps, the raw range against the span 200 to 3950 the utility assumes, the\n"
    "offsets of its calibration, and for each hold (a run of pressed records) the\n"
    "pressure, the raw mean and standard deviation, the median position on the\n"
    "screen and how far the positions wander from it. Positions are the\n"
    "utility's own, with the calibration in force at each record. The table says\n"
    "what the figures mean for the panel; --json gives them to a script.",
    {
        {opt_json, "one JSON object instead of the table"},
        {opt_outlier_px, "a position further than PX screen pixels from\n"
                         "its hold's median is an outlier"},
    },
    run_stats,
};
