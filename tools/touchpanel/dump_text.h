// A recording as text: one record a line in the form the record writer plays
// ("delay_ms pressure x y pad"), with the time of the record and the screen
// position the utility would show for it in a comment after it.
#ifndef TOUCHPANEL_DUMP_TEXT_H
#define TOUCHPANEL_DUMP_TEXT_H

#include <stdint.h>

#include <string>

#include "recording.h"
#include "utility_mapping.h"

// Where the utility shows a record, as dump and watch both say it:
// "X:120,Y:90", "not pressed; calibrates: offsets 40,30" or "not pressed".
std::string where_shown(const mapped_record &shown);

// The comment lines above the records; `name` is the recording's.
std::string dump_heading(const std::string &name, recording_format format);

// Line by line, with the utility's own mapping started afresh as in a new
// process (so the first pen-up record calibrates). `previous_ms` carries the
// time of the line before, from one call to the next: start it at 0.
void start_dump();
std::string dump_line(const timed_record &record, int64_t &previous_ms);

// The comment line below the records.
std::string dump_ending(size_t records);

// All of it at once.
std::string dump_recording(const recording &played, const std::string &name);

#endif
