// The guided recording: what touchtargets --output keeps of a run, so that
// the run can be judged again at the desk by the same rules.
//
// It is a timed recording of another kind: the 16 bytes "touchpanel-ses2\n",
// then entries of 24 bytes, each an 8-byte word (little-endian) and 16
// bytes. When the word's top bit is clear the entry is a record, as in a
// timed recording: the word is its time in microseconds, here since the
// first target was shown, and the 16 bytes are the record as the device
// delivered it. When the top bit is set the entry is a mark: the low 63
// bits are its time, and the 16 bytes say what happened (the run began, a
// target was shown, every target had its turn). Marks come in time order
// among the records, so that the file is read, and a run replayed, as it
// streams.
//
// A reader of plain timed recordings ("touchpanel-ses1\n") refuses the
// header as another kind of timed recording, rather than taking the marks
// for records.
//
// This is the form alone: what the marks mean for a run is the test's rules
// (target_test.h), which whoever judges the run replays.
#ifndef TOUCHTARGETS_GUIDED_RECORDING_H
#define TOUCHTARGETS_GUIDED_RECORDING_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "device_events.h"
#include "touch_sample.h"

extern const char guided_recording_magic[17]; // "touchpanel-ses2\n"
const size_t guided_header_size = 16;
const size_t guided_entry_size = 24;
const uint64_t guided_mark_bit = (uint64_t)1 << 63;

enum guided_mark_kind {
    guided_mark_run = 1,    // the run began: its targets and limits
    guided_mark_target = 2, // a target was shown
    guided_mark_judged = 3  // every target had its turn: the verdict given
};

// What touchtargets lets a run be, and so all a run's mark may say: 5 or 9
// targets, each shown for 0.1 s to an hour, and a largest error that passes
// of 0 to 400 px.
const long long guided_least_target_ms = 100;
const long long guided_most_target_ms = 3600000;
const double guided_most_max_error_px = 400;

struct guided_mark {
    int kind;
    long long time_us;
    // The run: how many targets (the layout of target_layout), each one's
    // time, and the largest error that passes.
    int targets;
    long long target_ms;
    double max_error_px;
    // A target: which (1-based) and where, in screen pixels.
    int target;
    int x, y;
    // Judged: the verdict on the device.
    bool pass;
};

guided_mark guided_run_mark(long long time_us, int targets, long long target_ms,
                            double max_error_px);
guided_mark guided_target_mark(long long time_us, int target, int x, int y);
guided_mark guided_judged_mark(long long time_us, bool pass);

// The bytes of an entry.
void encode_guided_record(long long time_us, const touch_sample &record,
                          uint8_t out[guided_entry_size]);
void encode_guided_mark(const guided_mark &mark, uint8_t out[guided_entry_size]);

// Where a reader is in the marks of one run: touchtargets writes the run's
// mark first and target 1's, both at time 0 and before any record; then
// each next target's in turn, 2 to the count; after the last the judged
// mark; after that only records (the tap that leaves the result screen).
// Records come only once target 1 is marked (`shown` above 0).
struct guided_marks_seen {
    int targets = 0; // the run's count, once its mark has come
    int shown = 0;   // the last target marked
    bool judged = false;
};

// Takes a mark's 16 bytes (after its word, whose top bit is set) with the
// time of the word, as the next mark after `seen`. True with `mark` filled
// in and `seen` moved on; false with `reason` saying how it differs from
// what touchtargets writes ("a mark of a kind ...", "its largest error that
// passes is nan px, ..."), `seen` as it was.
bool take_guided_mark(const uint8_t bytes[16], long long time_us, guided_marks_seen &seen,
                      guided_mark &mark, std::string &reason);

// A mark in words, for a dump's comment: "guided test: 5 targets, 20 s each,
// at most 8 px off".
std::string guided_mark_words(const guided_mark &mark);

// A run's clock is in milliseconds; the file's in microseconds.
long long guided_run_ms(long long time_us);

#endif
