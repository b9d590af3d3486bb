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
// when every byte is printable text, else a plain copy.
#ifndef TOUCHPANEL_RECORDING_H
#define TOUCHPANEL_RECORDING_H

#include <stdint.h>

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

// Reads `data` (the content of the file `name`). A plain copy has no timing:
// its records are taken to have come `plain_period_us` apart. Returns false
// with `error` naming the file and the record or line that is wrong.
bool parse_recording(const std::string &data, const std::string &name, int64_t plain_period_us,
                     recording &result, std::string &error);

// Reads the recording file `path`.
bool load_recording(const std::string &path, int64_t plain_period_us, recording &result,
                    std::string &error);

// The bytes of `records` in `format` (plain or timed).
std::string encode_recording(const std::vector<timed_record> &records, recording_format format);

// Writes `data` to `path` whole or not at all: into a temporary file beside
// it, renamed over `path` only once everything is written. Returns false
// with `error` set, and nothing left behind, on failure.
bool write_file_whole(const std::string &path, const std::string &data, std::string &error);

#endif
