// The verdict that stands for a recording wherever one is judged (stats,
// compare, plot): a guided run's by the guided test's own rules, as check
// gives it, when it has one; the panel's, from the findings, otherwise.
#ifndef TOUCHPANEL_VERDICT_H
#define TOUCHPANEL_VERDICT_H

#include <string>

#include "findings.h"
#include "guided.h"

namespace touchpanel
{

struct standing_verdict {
    severity level = severity_info; // a guided pass is a pass, a fail a fail
    bool guided = false;            // the guided test's judgement
    std::string line;    // "FAIL: 3 jumps in hold 2", "FAIL by the guided test's rules: ..."
    std::string reasons; // what decides it, as the line gives it after the verdict
    // For a guided run that has no verdict of its own: why, the panel's
    // standing in its place.
    std::string guided_none;
};

// `guided` is null for a recording that is no guided run.
standing_verdict standing_verdict_of(const judgement &panel, const guided_run *guided);

// "the guided test" or "the panel": who judged, for a report's JSON.
const char *judged_by(const standing_verdict &verdict);

} // namespace touchpanel

#endif
