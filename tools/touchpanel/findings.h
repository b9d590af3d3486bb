// What the figures of a recording mean for the panel: findings with a
// stable code, a severity and a message in a technician's words, and the
// verdict of the worst of them. The rules and their thresholds are in
// docs/panel-judgement.md, so that a reading can be checked by hand.
#ifndef TOUCHPANEL_FINDINGS_H
#define TOUCHPANEL_FINDINGS_H

#include <stddef.h>

#include <string>
#include <vector>

#include "figures.h"

enum severity { severity_info, severity_marginal, severity_fail };

struct finding {
    std::string code; // "jumps", "bounce", ...
    severity level = severity_info;
    size_t hold = 0; // 1-based; 0: the recording as a whole
    bool has_record = false;
    size_t first_record = 0;
    std::string summary; // a few words for check's line: "3 jumps in hold 2"
    std::string message; // the whole note
};

struct judgement {
    severity verdict = severity_info; // info: pass
    std::vector<finding> findings;
};

judgement judge(const recording_stats &stats);

// "pass", "marginal", "fail"
const char *verdict_name(severity verdict);
const char *severity_name(severity level);

// The summaries of the findings that decide the verdict, joined by "; ".
std::string verdict_reasons(const judgement &judged);

// A name in capitals: "MARGINAL".
std::string in_capitals(std::string name);

// The verdict in capitals and its reasons, as stats, check and compare say
// it: "PASS", "FAIL: 3 jumps in hold 2".
std::string verdict_line(const judgement &judged);

// "the utility shows every press 4 px right and 3 px down of where it is
// pressed", for the table and the plot.
std::string shift_of(int offset_x, int offset_y);

#endif
