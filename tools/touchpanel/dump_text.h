// A recording as text: one record a line in the form the record writer plays
// ("delay_ms pressure x y pad"), with the time of the record and the screen
// position the utility would show for it in a comment after it.
#ifndef TOUCHPANEL_DUMP_TEXT_H
#define TOUCHPANEL_DUMP_TEXT_H

#include <string>

#include "recording.h"

// `name` goes into the heading. The positions come from the utility's own
// mapping, started afresh as in a new process, so the first pen-up record
// calibrates.
std::string dump_recording(const recording &played, const std::string &name);

#endif
