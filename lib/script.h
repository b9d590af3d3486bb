// The text form of a record stream, one record a line, which the record
// writer plays and dump's text recordings are made of.
#ifndef TOUCHTEST_SCRIPT_H
#define TOUCHTEST_SCRIPT_H

#include <stdint.h>

#include <string>
#include <vector>

// The text form of a touch record stream: one record a line,
//
//     delay_ms pressure x y pad [rest]
//
// where delay_ms is how long to wait before the record goes out and the next
// four are the record's unsigned 16-bit fields. `rest`, when there, is the
// record's last 8 bytes as 16 hexadecimal digits, in the order they come
// (a driver may fill them); without it they are zero. '#' starts a comment;
// blank lines are ignored.
struct script_record {
    uint64_t delay_ms;
    uint16_t pressure;
    uint16_t x;
    uint16_t y;
    uint16_t pad;
    uint8_t rest[8];
};

// The record a script line stands for.
void encode_script_record(const script_record &line, uint8_t bytes[16]);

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
