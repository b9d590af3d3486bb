// The text form of a touch record stream: one record a line,
//
//     delay_ms pressure x y pad
//
// where delay_ms is how long to wait before the record goes out and the other
// four are the record's unsigned 16-bit fields. '#' starts a comment; blank
// lines are ignored.
#ifndef TOUCHPANEL_SCRIPT_H
#define TOUCHPANEL_SCRIPT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "device_events.h"

struct script_record {
    uint32_t delay_ms;
    uint16_t pressure;
    uint16_t x;
    uint16_t y;
    uint16_t pad;
};

// Parses line `number` of `name`. Returns 1 with `record` filled in, 0 for
// a blank or comment line, -1 with `error` naming the line and what is wrong.
int parse_script_line(std::string line, const std::string &name, int number, script_record &record,
                      std::string &error);

// Parses a whole script. On success fills `records` and returns true; on the
// first malformed line returns false with `error` saying which line of
// `name` is wrong and why, and leaves `records` empty.
bool parse_script(const std::string &text, const std::string &name,
                  std::vector<script_record> &records, std::string &error);

// Reads and parses the script file `path` ("-" is standard input). A
// folder, an empty file and one that is not text are refused.
bool load_script(const std::string &path, std::vector<script_record> &records, std::string &error);

#endif
