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
#ifndef TOUCHTARGETS_GUIDED_RECORDING_H
#define TOUCHTARGETS_GUIDED_RECORDING_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "device_events.h"
#include "target_result.h"
#include "target_test.h"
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

struct guided_mark {
    int kind;
    long long time_us;
    // The run: how many targets (the layout of target_layout), each one's
    // time, and the largest error that passes.
    int targets;
    long long target_ms;
    double max_error_px;
    // A target: which (1-based) and where.
    int target;
    screen_point at;
    // Judged: the verdict on the device.
    bool pass;
};

guided_mark guided_run_mark(long long time_us, int targets, long long target_ms,
                            double max_error_px);
guided_mark guided_target_mark(long long time_us, int target, screen_point at);
guided_mark guided_judged_mark(long long time_us, bool pass);

// The bytes of an entry.
void encode_guided_record(long long time_us, const touch_sample &record,
                          uint8_t out[guided_entry_size]);
void encode_guided_mark(const guided_mark &mark, uint8_t out[guided_entry_size]);

// A mark's 16 bytes (after its word, whose top bit is set) with the time of
// the word. False for a kind this reader does not know.
bool decode_guided_mark(const uint8_t bytes[16], long long time_us, guided_mark &mark);

// A mark in words, for a dump's comment: "guided test: 5 targets, 20 s each,
// at most 8 px off".
std::string guided_mark_words(const guided_mark &mark);

// A run's clock is in milliseconds; the file's in microseconds.
long long guided_run_ms(long long time_us);

// A guided recording replayed entry by entry through the rules of the test.
struct guided_replay {
    bool started = false; // the run's mark has come
    target_run run;
    double max_error_px = default_max_error_px;
    bool device_judged = false, device_pass = false;
    std::string problem; // the first entry that does not fit a run, in words
};

// What a reader of a guided recording keeps as it reads: the replay, and the
// marks read and not yet shown.
struct guided_reading {
    guided_replay replay;
    std::vector<guided_mark> marks;
};

void replay_guided_mark(guided_replay &replay, const guided_mark &mark);
void replay_guided_record(guided_replay &replay, long long time_us, const touch_sample &record);

#endif
