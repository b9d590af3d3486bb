// The record path under arbitrary input: what the touch panel's driver
// delivers, cut into reads of any size, with ends of the stream, writers
// that come back and passes that get nothing, goes through reading,
// calibration, mapping and the status line exactly as the main loop does
// it, and every pass is checked against a model of the stream kept beside
// it, which decodes records and maps them with the stand-in kit's record
// encoding and reference mapping. The fuzz target (fuzz/) runs it under
// libFuzzer; the test suite replays that target's kept inputs through it.
#ifndef TOUCHTEST_FAULTS_RECORD_PATH_CHECK_H
#define TOUCHTEST_FAULTS_RECORD_PATH_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// Plays `data` as a sequence of steps, each one control byte and the bytes
// it takes; n is control / 8 (0 to 31):
//   control % 8 in 0..2  the writer writes the next n bytes of `data` (lost
//                        when there is no writer), then one pass
//   3                    the same, then a pass whose read delivers at most
//                        1 + n % 16 bytes (a driver's short read)
//   4                    the same, then a pass whose read goes through a real
//                        pipe and read_touch_sample, when bytes are there to
//                        be read without a wait
//   5                    one pass with nothing new written
//   6                    n even: the writer hangs up; n odd: a writer comes
//                        back (a new stream); then one pass
//   7                    one pass whose read gets nothing (the bound passed,
//                        a signal, a failed read), whatever is queued
// The device is in memory: a pass's read delivers what a FIFO would (the
// queued bytes, up to the rest of the record under way; the end of the
// stream once the writer has gone and everything is read; else nothing),
// with no wait.
//
// After every pass it checks: at most one record arrived, and one arrived
// exactly when the bytes read since the last end of the stream completed
// one; the record buffer holds that record (or is untouched); calibration
// happened at most once, only from a whole pen-up record, with the offsets of
// that record; the mapped position follows from the record and the offsets;
// the status line is one of its two forms for that record, at most 64
// characters, terminated, with nothing written past it, and a smaller buffer
// gets a terminated prefix of it and nothing past its end.
//
// Returns an empty string when everything held, else what did not.
std::string check_record_path(const uint8_t *data, size_t size);

#endif
