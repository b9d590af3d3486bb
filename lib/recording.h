// The recording library: what a touch panel's device node delivered, record
// by record, with the time each one came; the forms it is kept in; what the
// utility shows for each record and the panel's geometry behind it.
#ifndef TOUCHPANEL_RECORDING_H
#define TOUCHPANEL_RECORDING_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include <functional>

#include "device_events.h"
#include "file_kind.h"
#include "guided_recording.h"
#include "panel_geometry.h"
#include "script.h"

// The latest time a recording holds, in milliseconds from its first record
// (some 146,000 years), so that every time of every form fits any other
// form and the clock: a timed recording's times, a text's delays and their
// sum are refused past it.
const int64_t recording_longest_ms = 4611686018427387;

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
//   - an evdev recording, a timed recording of an evdev device
//     (/dev/input/eventN) that says what the device is: the 16 bytes
//     "touchpanel-ses3\n", the length of the description (unsigned 32 bits,
//     little-endian), the description (text, recording_device below), and
//     then the entries of a timed recording. A touchpanel that knows only
//     "touchpanel-ses1\n" refuses it as another kind of timed recording;
//   - the text form (above), one record a line with the delay before
//     it, as `touchpanel dump` prints it and the record writer plays it.
// Which one a file holds is seen from its content: the header, else text
// when every byte of the first that is read is printable text, else a
// plain copy.
enum recording_format { recording_plain, recording_timed, recording_text };

struct timed_record {
    int64_t time_us; // since the first record
    uint8_t bytes[16];
};

// An absolute axis of an evdev device, as an evdev recording keeps it.
struct recording_axis {
    bool present = false;
    int32_t minimum = 0, maximum = 0;
    int32_t fuzz = 0;       // the kernel drops changes smaller than this
    int32_t resolution = 0; // units a millimetre; 0: not given
};

// What an evdev recording says about the device it came from. An evdev
// device drops unchanged values: a still finger sends no event, so a pause
// within a press is no lost record there.
struct recording_device {
    bool evdev = false; // the recording came from an evdev device
    std::string name;
    recording_axis x, y, pressure;
};

struct recording {
    recording_format format = recording_timed;
    recording_device device;
    std::vector<timed_record> records;
};

extern const char recording_magic[17];       // "touchpanel-ses1\n"
extern const char evdev_recording_magic[17]; // "touchpanel-ses3\n"

// The description of an evdev recording's header, one "key: value" line
// each: "evdev device", "name: NAME" (control bytes as \xNN), and for each
// axis the device has "x: MIN MAX fuzz FUZZ resolution RES" (x, y, pressure).
std::string describe_recording_device(const recording_device &device);
// Reads it back; false with `error` saying which line is wrong.
bool parse_recording_device(const std::string &text, recording_device &device, std::string &error);
// The one line dump keeps it in: "evdev device NAME: x MIN..MAX fuzz F res R, ...".
std::string recording_device_line(const recording_device &device);

// The record's fields (pressure, x, y, pad).
inline touch_sample record_sample(const timed_record &record)
{
    return decode_touch_sample(record.bytes);
}

// Reads a recording record by record, from a file, standard input ("-") or
// bytes in memory, so that a long one or one still coming through a pipe
// need not be held whole.
struct recording_reader {
    int fd = -1; // -1: everything is in `pending`
    bool owns_fd = false;
    std::string name; // for messages: the path, or "standard input"
    recording_format format = recording_plain;
    int64_t plain_period_us = 0; // a plain copy's records are taken to be this far apart
    std::string pending;         // read and not yet taken, from `taken` on
    size_t taken = 0;
    uint64_t offset = 0; // of pending[taken] in the file
    size_t records = 0;  // taken so far
    int line = 0;        // text: the last line taken
    // Text that touchpanel dump wrote (its first line says so), rather than
    // a script for the record writer.
    bool text_recording = false;
    // The text of a guided run (dump says so in that line): its marks are
    // comments, and it is judged as a panel's recording.
    bool guided_text = false;
    int64_t last_time_us = 0; // of the last record taken
    bool at_end = false;
    // A live device: each record gets the time its last byte arrived, from
    // the first record's. What comes is told apart by its first 16 bytes as
    // a file's is: a timed recording or text coming through a pipe keeps its
    // own times (`decided` once they are seen).
    bool live = false;
    bool decided = false;
    int64_t first_arrival_us = -1;
    // A guided recording (guided_recording.h, touchtargets --output) is read
    // as a timed one: its marks are taken apart from its records and checked
    // against what touchtargets writes, and each is handed to `take_mark`
    // (when set) as it comes, with the byte it starts at, each record to
    // `take_record` before read_record returns it, so that whoever judges the
    // run replays it as it streams.
    bool guided = false;
    // An evdev recording: what its header says about the device.
    recording_device device;
    guided_marks_seen marks_seen;
    std::function<void(const guided_mark &mark, uint64_t offset)> take_mark;
    std::function<void(const timed_record &record)> take_record;
    // read_records' block of the file and the records it decoded from it,
    // reused from read to read.
    std::vector<unsigned char> block;
    std::vector<timed_record> decoded;
};

// Whether the times of the records read are made up, not measured: a plain
// copy of the node read from a file has none, and its records are given the
// assumed rate's (a device read live is timed as its records arrive).
inline bool timing_made_up(const recording_reader &reader)
{
    return reader.format == recording_plain && !reader.live;
}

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

// The next records, many at a time: sets `records` to them and returns
// how many (1 or more), 0 at the end, -1 with `error` as read_record's. The
// records stay there until the next call. The same records as read_record
// gives one by one, for a fraction of its cost a record.
int read_records(recording_reader &reader, const timed_record *&records, std::string &error);

void close_recording(recording_reader &reader);

// A device read live (record, watch): `fd` is the device, opened without
// blocking; its bytes are records back to back, as the node gives them.
void open_live_recording(int fd, const std::string &name, recording_reader &reader);

// Waits at most `wait_ms` (-1: as long as it takes) for the next record of a
// live device (or of the recording that comes through it; reader.format
// says which it is once the first record has come). Returns 1 with `record` filled in, 0 when the
// device has ended (EOF: its last writer has gone), 2 when nothing came within the wait or a signal
// cut it short, -1 with `error` when a wait or a read failed.
int read_live_record(recording_reader &reader, int wait_ms, timed_record &record,
                     std::string &error);

// Waits up to `wait_ms` (-1: no limit) for something to read on a live
// input's `fd` (`name` for the message): 1 when there is, with what poll()
// said of it in `revents`; 2 when nothing came within the wait or a signal
// cut it short; -1 with `error`.
int wait_for_input(int fd, const std::string &name, int wait_ms, short &revents,
                   std::string &error);

// How many bytes of an unfinished record a reader holds (at the end of a
// device that stopped inside one).
size_t cut_record_bytes(const recording_reader &reader);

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
// A timed recording's header for `device`: an evdev recording's when it is
// an evdev device, else recording_header(recording_timed).
std::string timed_recording_header(const recording_device &device);
std::string encode_timed_record(const timed_record &record, recording_format format);
std::string encode_recording(const std::vector<timed_record> &records, recording_format format);

// Where the utility shows a record: its own mapping (touchtest_core), run
// over a recording from the state of a new process, so that the first pen-up
// record calibrates exactly as it does on the device.
struct mapped_record {
    int x, y;               // screen position (shown only when pressed)
    int raw_x, raw_y;       // as the panel read them
    int pressure, pad;      // raw
    bool calibrates;        // this record set the offsets
    int offset_x, offset_y; // the offsets after this record
};

// Puts the utility's mapping state back to that of a new process.
void start_mapping_afresh();

// Maps the next record of a recording, as the utility would on its arrival.
// Inline with the utility's mapping, which the figures run on every record.
inline mapped_record map_like_the_utility(const timed_record &record)
{
    touch_sample sample;
    static_assert(sizeof sample == sizeof record.bytes, "one record");
    memcpy(&sample, record.bytes, sizeof sample);
    bool calibrates = calibration_pending && sample.pressure == 0;
    map_touch_sample(&sample, 1);
    mapped_record mapped;
    mapped.x = screen_x;
    mapped.y = screen_y;
    mapped.raw_x = sample.x;
    mapped.raw_y = sample.y;
    mapped.pressure = sample.pressure;
    mapped.pad = sample.pad;
    mapped.calibrates = calibrates;
    mapped.offset_x = offset_x;
    mapped.offset_y = offset_y;
    return mapped;
}

// A recording as text: one record a line in the form the record writer plays
// ("delay_ms pressure x y pad"), with the time of the record and the screen
// position the utility would show for it in a comment after it.
// Where the utility shows a record, as dump and watch both say it:
// "X:120,Y:90", "not pressed; calibrates: offsets 40,30" or "not pressed".
std::string where_shown(const mapped_record &shown);

// Text into a line by hand, for the commands that write a line a record or
// a hold (dump, watch, stats; snprintf's parsing of a format costs more than
// the rest of a line together; their numbers: number_text.h). Each returns
// the end of what it wrote. Inline, so that a constant's length is known
// where it is written.
inline char *put_text(char *at, const char *text)
{
    const size_t size = strlen(text);
    memcpy(at, text, size);
    return at + size;
}
// where_shown's text.
char *put_where_shown(char *at, const mapped_record &shown);

// `name` as it may go into a line of text: a control byte as \xNN (a
// newline in it would start a line of its own), a backslash as \\.
std::string escaped_name(const std::string &name);

// The comment lines above the records; `name` is the recording's, `guided`
// whether it is a guided run (whose text is no more judged as one).
// An evdev recording's description goes into a comment line of its own.
std::string dump_heading(const std::string &name, recording_format format, bool guided = false,
                         const recording_device *device = nullptr);

// Line by line, with the utility's own mapping started afresh as in a new
// process (so the first pen-up record calibrates). `previous_ms` carries the
// time of the line before, from one call to the next: start it at 0.
void start_dump();
// The line goes into `line`; returns its length.
const size_t dump_line_room = 160;
size_t dump_line(const timed_record &record, int64_t &previous_ms, char (&line)[dump_line_room]);

// The comment line below the records.
std::string dump_ending(size_t records);

// All of it at once.
std::string dump_recording(const recording &played, const std::string &name);

#endif
