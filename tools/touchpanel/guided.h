// A guided recording (touchtargets --output) in touchpanel: its run replayed
// by touchtargets' own rules as the recording library hands out its marks
// and records, judged at its judged mark; check prints the result, stats,
// compare and plot give its verdict, dump shows its marks as comments.
#ifndef TOUCHPANEL_GUIDED_H
#define TOUCHPANEL_GUIDED_H

#include <stdio.h>

#include <string>
#include <vector>

#include <memory>

#include "recording.h"

struct test_result;

namespace touchpanel
{

// A guided run as it is read: the replay of the test's rules and the marks
// taken and not yet shown (a run has at most 12), kept in guided.cpp, where
// the replay is. The reader that it follows shares it.
struct guided_replay;
struct guided_run {
    std::shared_ptr<guided_replay> replay;
};

// Replays what `reader` (just opened, a guided recording) reads into `run`,
// from here on.
void follow_guided_run(recording_reader &reader, guided_run &run);

// What a guided run read to its end comes to by the guided test's rules.
struct guided_verdict {
    bool given = false; // false: it has none, and `why` says why
    std::string why;
    bool pass = false;
    std::string reasons; // the failing findings' codes: "too_far (target 3); large_offset"
};
guided_verdict judge_guided_run(const guided_run &run);

// The result of a guided run read to its end, judged with `max_error_px`
// (below 0: the run's own limit), for check, calibrate and the verdict
// above. False with `why` saying why it has none.
bool guided_run_result(const guided_run &run, double max_error_px, test_result &result,
                       std::string &why);

// As stats, compare and plot say it: "FAIL by the guided test's rules:
// too_far (target 3)".
std::string guided_verdict_line(const guided_verdict &verdict);

// Reads the rest of the guided recording `reader` through the test's rules
// and prints the result as touchtargets printed it: its table, or with
// `json` the object of touchtargets --json. Returns 0 for pass, 3 for fail
// (and, when `strict`, for a pass with a marginal finding), 1 when it
// cannot be judged (the reason reported).
int check_guided(recording_reader &reader, guided_run &run, bool strict, bool json);

// Writes the marks taken since the last call as comment lines, and forgets
// them. False when the write failed.
bool put_guided_marks(FILE *stream, guided_run &run);

// Each target of a guided run read to its end, and where the utility
// showed the press taken for it (with the run's offsets), for plot.
struct guided_target_shown {
    int x, y;
    bool reached;
    int shown_x, shown_y;
    double error_px;
};
std::vector<guided_target_shown> guided_targets_shown(const guided_run &run);

} // namespace touchpanel

#endif
