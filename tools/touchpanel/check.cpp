// touchpanel check: the verdict of each recording in a line, and an exit
// status a bench script can act on.
#include <stdio.h>

#include <string>

#include "figures.h"
#include "findings.h"
#include "guided.h"
#include "live_reading.h"
#include "options.h"
#include "recording.h"

namespace touchpanel
{

// A recording that fails, or is marginal under --strict.
static const int status_failed_check = 3;

// Goes through all the recordings even after a bad one, so that each gets its verdict or its
// reason. The two flags below are only ever set, not cleared, and decide the exit status after the
// loop.
static int run_check(const option_values &values)
{
    figure_settings settings;
    settings.outlier_px = number_of(values, opt_outlier_px);
    settings.ruler = flag(values, opt_ruler);
    const bool strict = flag(values, opt_strict);
    const bool json = flag(values, opt_json);
    bool unreadable = false, failed = false;
    for (const std::string &path : values.arguments) {
        recording_reader reader;
        recording_stats stats;
        std::string error;
        // --seconds: a device read live for that long, judged as its recording.
        std::string data;
        // The flag is passed beside the number because 0 seconds is a real request (read until the
        // device ends) and cannot stand for a missing option. Reader, figures and error text are
        // new for each path, so nothing carries over from the one before.
        if (!open_judged_recording(path, flag(values, opt_seconds), number_of(values, opt_seconds),
                                   plain_period_us(values), data, reader, error)) {
            report(error);
            unreadable = true;
            continue;
        }
        // A guided run is judged as touchtargets judged it.
        if (reader.guided) {
            guided_run run;
            follow_guided_run(reader, run);
            // check_guided answers with this command's own exit numbers: 1 counts as unreadable, 3
            // as failed, and anything else leaves both flags as they are.
            int status = check_guided(reader, run, strict, json);
            close_recording(reader);
            unreadable = unreadable || status == 1;
            failed = failed || status == status_failed_check;
            continue;
        }
        // Asking for JSON of a panel's recording counts as unreadable, so the command ends with 1,
        // but the remaining recordings are still judged.
        if (json) {
            report(reader.name + ": --json gives a guided run's result (touchtargets --output); "
                                 "this is a panel's recording: touchpanel stats --json gives "
                                 "its figures");
            close_recording(reader);
            unreadable = true;
            continue;
        }
        bool read = read_figures(reader, settings, stats, error);
        // Closed before the result is looked at, so that the failure path below needs no close of
        // its own.
        close_recording(reader);
        if (!read) {
            report(error);
            unreadable = true;
            continue;
        }
        judgement judged = judge(stats);
        printf("%s: %s%s\n", escaped_name(reader.name).c_str(), verdict_line(judged).c_str(),
               reader.guided_text ? " (as a panel's: in this text of a guided run its marks are "
                                    "comments, so the guided test does not judge it)"
                                  : "");
        // A marginal recording prints the same line with or without --strict; only the exit status
        // differs, 3 against 0.
        if (judged.verdict == severity_fail || (strict && judged.verdict == severity_marginal))
            failed = true;
    }
    // Standard output may be buffered, so a full disk can first show here. Verdicts that did not
    // get out end in 1, whatever they were.
    if (fflush(stdout) != 0) {
        report("cannot write the verdicts to standard output");
        return 1;
    }
    // Unreadable outranks failed: one failing and one unreadable recording give 1, not 3.
    return unreadable ? 1 : failed ? status_failed_check : 0;
}

// The two numbers are the fewest and the most arguments. The exit statuses in the text repeat what
// run_check returns and must be changed along with it.
const command check_command = {
    "check",
    "RECORDING...",
    1,
    100000,
    "give one or more recordings (or - for standard input)",
    "pass or fail for each recording, as an exit status",
    "Judges each RECORDING as touchpanel stats does and prints one line for it:\n"
    "NAME: PASS, NAME: MARGINAL: REASONS or NAME: FAIL: REASONS, the reasons being\n"
    "the findings that decide. Exits 0 when every recording passes (a marginal one\n"
    "passes unless --strict), 3 when one fails, 1 when one cannot be read (its\n"
    "reason on standard error), 2 on a bad command line. touchpanel stats shows\n"
    "the figures behind a verdict. A guided recording (touchtargets --output) is\n"
    "judged again by touchtargets' own rules, and its result table printed as\n"
    "touchtargets printed it.",
    {
        {opt_strict, "a marginal recording fails (a guided run: one\n"
                     "with a marginal finding)"},
        {opt_json, "a guided run's result as the JSON object that\n"
                   "touchtargets --json prints, one a line, instead\n"
                   "of its table; for a guided run only"},
        {opt_ruler, "the strokes were drawn along a straight edge:\n"
                    "one that strays over 2 % of its length fails"},
        {opt_outlier_px, "as for touchpanel stats"},
        {opt_seconds, "each RECORDING is a device (as for touchpanel\n"
                      "record): read it for S seconds (0: until it ends\n"
                      "or Ctrl-C), then judge what came"},
    },
    run_check,
};

} // namespace touchpanel
