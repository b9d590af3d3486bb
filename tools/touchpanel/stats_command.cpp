// touchpanel stats: the figures of a recording that tell how a panel
// behaves, as a table to read or as JSON for a script.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "recording.h"
#include "stats.h"
#include "stats_json.h"
#include "stats_table.h"

const char stats_usage[] =
    "usage: touchpanel stats [--json] [--outlier-px PX] RECORDING\n"
    "\n"
    "Reports how the panel behaved in RECORDING (timed, a plain copy of the node,\n"
    "text, or - for standard input): the number of records, the rate and its\n"
    "gaps, the raw range against the span 200 to 3950 the utility assumes, the\n"
    "offsets of its calibration, and for each hold (a run of pressed records)\n"
    "the pressure, the raw mean and standard deviation, the median position on\n"
    "the screen and how far the positions wander from it. Positions are the\n"
    "utility's own, with the calibration in force at each record. The table says\n"
    "what the figures mean for the panel.\n"
    "\n"
    "  --json            one JSON object instead of the table\n"
    "  --outlier-px PX   a position further than PX screen pixels from its hold's\n"
    "                    median is an outlier (default 10)\n";

// The whole of standard input.
static bool read_standard_input(std::string &data, std::string &error)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::string("cannot read standard input: ") + strerror(errno);
            return false;
        }
        if (got == 0)
            return true;
        data.append(buffer, (size_t)got);
    }
}

// The stats of the recording `path` ("-": standard input) in the form asked
// for, on standard output.
static int report_stats(const std::string &path, bool json, double outlier_px)
{
    recording played;
    std::string error;
    bool loaded = false;
    if (path == "-") {
        std::string data;
        loaded = read_standard_input(data, error) &&
                 parse_recording(data, "standard input", 10000, played, error);
    } else {
        loaded = load_recording(path, 10000, played, error);
    }
    if (!loaded) {
        fprintf(stderr, "touchpanel stats: %s\n", error.c_str());
        return 1;
    }
    recording_stats stats = compute_stats(played, outlier_px);
    std::string text =
        json ? stats_json(stats) : stats_table(stats, path == "-" ? "standard input" : path);
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
        fprintf(stderr, "touchpanel stats: cannot write the report: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}

int run_stats(int argc, char **argv)
{
    bool json = false;
    double outlier_px = 10;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(stats_usage, stdout);
            return 0;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--outlier-px" && i + 1 < argc) {
            outlier_px = parse_positive(argv[++i], 100000, "outlier distance", stats_usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg, stats_usage);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1)
        fail_usage("give one recording (or - for standard input)", stats_usage);
    return report_stats(positional[0], json, outlier_px);
}
