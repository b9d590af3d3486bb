// The figures of a recording as one JSON object, for scripts and reports:
// the keys in a fixed order, times in seconds (the gaps in milliseconds),
// null for what the recording cannot tell (the timing of a plain copy, the
// calibration of a recording without a pen-up record).
#ifndef TOUCHPANEL_STATS_JSON_H
#define TOUCHPANEL_STATS_JSON_H

#include <string>

#include "stats.h"

std::string stats_json(const recording_stats &stats);

#endif
