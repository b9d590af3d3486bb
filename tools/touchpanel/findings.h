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
#include "finding.h"

namespace touchpanel
{

struct judgement {
    severity verdict = severity_info; // info: pass
    std::vector<finding> findings;
    // How many notes of each severity, uncapped: a finding counts one, one
    // that counts the holds beyond those named ("21 more holds with jumps")
    // counts them.
    size_t notes[3] = {0, 0, 0};
};

judgement judge(const recording_stats &stats);

// The summaries of the findings that decide the verdict, joined by "; ".
std::string verdict_reasons(const judgement &judged);

// The verdict in capitals and its reasons, as stats, check and compare say
// it: "PASS", "FAIL: 3 jumps in hold 2".
std::string verdict_line(const judgement &judged);

// "the utility shows every press 4 px right and 3 px down of where it is
// pressed", for the table and the plot.
std::string shift_of(int offset_x, int offset_y);

} // namespace touchpanel

#endif
