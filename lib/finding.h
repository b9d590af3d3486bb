// What a judgement of a panel says, for the panel tool's judgement of a
// recording and the guided test's of a run alike: findings with a stable
// code, a severity and a message in a technician's words, and a verdict,
// the worst of their severities.
#ifndef TOUCHTEST_FINDING_H
#define TOUCHTEST_FINDING_H

#include <stddef.h>

#include <string>

enum severity { severity_info, severity_marginal, severity_fail };

struct finding {
    std::string code; // "jumps", "axes_swapped", ...
    severity level = severity_info;
    size_t hold = 0; // a recording's hold it concerns, 1-based; 0: none
    int target = 0;  // a guided run's target it concerns, 1-based; 0: none
    bool has_record = false;
    size_t first_record = 0;
    std::string summary; // a few words for a one-line verdict: "3 jumps in hold 2"
    std::string message; // the whole note
};

// "pass", "marginal", "fail"
const char *verdict_name(severity verdict);
// "info", "marginal", "fail"
const char *severity_name(severity level);

// A name in capitals: "MARGINAL".
std::string in_capitals(std::string name);

#endif
