// The record path under arbitrary input: what the touch panel's driver
// delivers, cut into reads of any size, goes through reading, calibration,
// mapping and the status line exactly as the main loop does it, and every
// pass is checked against a model of the stream kept beside it.
#ifndef TOUCHTEST_FUZZ_RECORD_PATH_CHECK_H
#define TOUCHTEST_FUZZ_RECORD_PATH_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// Plays `data` as a sequence of steps, each one control byte and the bytes
// it takes:
//   control % 8 in 0..4  write the next control / 8 (0 to 31) bytes of
//                        `data` to the device, then run one pass
//   5                    run one pass with nothing new written
//   6                    hang up the device (EOF once it is drained), pass
//   7                    run one pass whose read fails (a bad descriptor)
// The device is a non-blocking pipe, so a pass with nothing queued gets an
// empty or failing read instead of waiting.
//
// After every pass it checks: at most one record arrived, and one arrived
// exactly when the bytes read completed one; the record buffer holds the
// last whole record of the stream (or is untouched); calibration happened at
// most once, only from a whole pen-up record, with the offsets of that
// record; the mapped position follows from the record and the offsets; the
// status line is one of its two forms for that record, at most 64
// characters, terminated, with nothing written past it, and a smaller buffer
// gets a terminated prefix of it and nothing past its end.
//
// Returns an empty string when everything held, else what did not.
std::string check_record_path(const uint8_t *data, size_t size);

#endif
