// A recording: the records a touch panel's device node delivered, in order,
// with the time each one arrived.
//
// On disk a recording is one of
//   - a plain copy of the node (cat /dev/touchscreen/wm97xx > recording.raw):
//     16-byte records back to back, no timing;
//   - a timed recording, as `touchpanel record` writes it: the 16 bytes
//     "touchpanel-ses1\n", then for each record its time in microseconds
//     since the first record (unsigned 64 bits, little-endian) and its 16
//     bytes;
//   - the text form (see script.h), one record a line with the delay before
//     it, as `touchpanel dump` prints it and the record writer plays it.
// Which one a file holds is seen from its content: the header, else text
// when every byte of the first that is read is printable text, else a
// plain copy.
#ifndef TOUCHPANEL_RECORDING_H
#define TOUCHPANEL_RECORDING_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

enum recording_format { recording_plain, recording_timed, recording_text };

struct timed_record {
    int64_t time_us; // since the first record
    uint8_t bytes[16];
};

struct recording {
    recording_format format = recording_timed;
    std::vector<timed_record> records;
};

extern const char recording_magic[17]; // "touchpanel-ses1\n"

// The four fields of a record.
uint16_t record_field(const timed_record &record, int field); // 0 pressure, 1 x, 2 y, 3 pad

// Reads a recording record by record, from a file, standard input ("-") or
// bytes in memory, so that a long one or one still coming through a pipe
// need not be held whole.
struct recording_reader {
    int fd = -1; // -1: everything is in `pending`
    bool owns_fd = false;
    std::string name; // for messages: the path, or "standard input"
    recording_format format = recording_plain;
    int64_t plain_period_us = 10000; // a plain copy's records are taken to be this far apart
    std::string pending;             // read and not yet taken, from `taken` on
    size_t taken = 0;
    uint64_t offset = 0; // of pending[taken] in the file
    size_t records = 0;  // taken so far
    int line = 0;        // text: the last line taken
    int64_t text_time_us = 0;
    bool at_end = false;
    // Flushed before each read that may wait, so that what was made of the
    // records so far is out while the next ones are awaited.
    FILE *flush_before_read = nullptr;
};

// Opens `path` and tells its format from its first bytes. Returns false
// with `error` saying what the file is when it is no recording: a folder,
// an empty file, a cut header, a program ...
bool open_recording(const std::string &path, int64_t plain_period_us, recording_reader &reader,
                    std::string &error);

// The same over `data` (the content of the file `name`).
bool open_recording_data(const std::string &data, const std::string &name, int64_t plain_period_us,
                         recording_reader &reader, std::string &error);

// The next record: 1 with `record` filled in, 0 at the end, -1 with `error`
// naming the file and the record or line that is wrong.
int read_record(recording_reader &reader, timed_record &record, std::string &error);

void close_recording(recording_reader &reader);

// Reads `data` (the content of the file `name`) whole. A plain copy has no
// timing: its records are taken to have come `plain_period_us` apart.
// Returns false with `error` naming the file and the record or line that is
// wrong, and `result` as it was.
bool parse_recording(const std::string &data, const std::string &name, int64_t plain_period_us,
                     recording &result, std::string &error);

// Reads the recording file `path` ("-": standard input) whole.
bool load_recording(const std::string &path, int64_t plain_period_us, recording &result,
                    std::string &error);

// The bytes of a recording in `format` (plain or timed): the header, and
// then each record.
std::string recording_header(recording_format format);
std::string encode_timed_record(const timed_record &record, recording_format format);
std::string encode_recording(const std::vector<timed_record> &records, recording_format format);

#endif
