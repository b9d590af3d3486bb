// The figures of a recording as a table for a person: the key figures, one
// line per hold, and what they mean for the panel in a technician's words
// (the raw range against the span the utility assumes, a large offset, holds
// whose readings jump, gaps in the rate).
#ifndef TOUCHPANEL_STATS_TABLE_H
#define TOUCHPANEL_STATS_TABLE_H

#include <string>

#include "stats.h"

// `name` is the recording's file name, for the heading.
std::string stats_table(const recording_stats &stats, const std::string &name);

#endif
