// A guided recording (touchtargets --output) in touchpanel: check judges the
// run again by touchtargets' own rules, dump shows its marks as comments.
#ifndef TOUCHPANEL_GUIDED_H
#define TOUCHPANEL_GUIDED_H

#include <stdio.h>

#include <string>
#include <vector>

#include "recording.h"

namespace touchpanel
{

// Reads the rest of the guided recording `reader` (`name` as the user gave
// it) through the test's rules and prints the result as touchtargets
// printed it. Returns 0 for pass, 3 for fail, 1 when it cannot be judged
// (the reason reported).
int check_guided(recording_reader &reader, const std::string &name);

// Writes the marks the reader has taken since the last call as comment
// lines, and forgets them. False when the write failed.
bool put_guided_marks(FILE *stream, recording_reader &reader);

// Each target of a guided recording read to its end, and where the utility
// showed the press taken for it (with the run's offsets), for plot.
struct guided_target_shown {
    int x, y;
    bool reached;
    int shown_x, shown_y;
    double error_px;
};
std::vector<guided_target_shown> guided_targets_shown(const recording_reader &reader);

} // namespace touchpanel

#endif
