// touchpanel stats: the figures of a recording and what they mean for the
// panel, as a table to read or as JSON for a script, in one pass over the
// recording.
#ifndef TOUCHPANEL_STATS_H
#define TOUCHPANEL_STATS_H

#include <stdio.h>

#include <string>

#include "figures.h"
#include "recording.h"

namespace touchpanel
{

// Writes the report of the rest of `reader` (`name` in the table's
// heading) to `out`. False with `error` when the recording is wrong or the
// report cannot be written.
bool write_stats(recording_reader &reader, const figure_settings &settings, bool as_json,
                 const std::string &name, FILE *out, std::string &error);

} // namespace touchpanel

#endif
