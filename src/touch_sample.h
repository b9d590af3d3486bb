// The touch panel's record, the one read of it per pass, and the mapping of
// its raw readings onto the 320 x 240 screen.
#ifndef TOUCHTEST_TOUCH_SAMPLE_H
#define TOUCHTEST_TOUCH_SAMPLE_H

#include <stddef.h>
#include <stdint.h>

// One record as the driver delivers it: 16 bytes, native (little-endian)
// byte order. The last 8 bytes are carried but never looked at.
struct touch_sample {
    uint16_t pressure; // 0: the panel is not being touched
    uint16_t x;
    uint16_t y;
    uint16_t pad; // shown raw, never used in arithmetic
    uint8_t unused[8];
};

static_assert(sizeof(touch_sample) == 16, "the driver's record is 16 bytes");

// Mapping state, kept for the life of the process.
extern uint8_t calibration_pending; // 1 until the first no-touch record
extern int32_t offset_x;
extern int32_t offset_y;
extern int32_t screen_x; // mapped position of the latest record
extern int32_t screen_y;

// Opens the panel's device node. Returns the descriptor, or a negative value
// when the node cannot be opened.
int open_touch_device();

// One read from the device towards the next whole record. A read that
// delivers only part of a record is kept aside and completed by the reads of
// the following calls, so that `sample` only ever holds a whole record.
// Returns 1 when a whole record arrived with this call and now stands in
// `sample`, 0 when `sample` still holds the previous one (a short read, an
// interrupted read, EOF, an error).
int read_touch_sample(int touch_fd, touch_sample *sample);

// Puts the mapping state and the partly read record back as a fresh
// process has them, for tests and checks that start over in one process.
void reset_touch_state();

// Updates the mapping state from `sample`. `record_arrived` says whether
// `sample` is a record that has just come from the device: only such a
// record can calibrate. The mapping itself runs on every call.
void map_touch_sample(const touch_sample *sample, int record_arrived);

// Writes the status line for `sample` with the current mapping into `text`
// (at most `size` bytes, always terminated). Returns the length written.
int compose_status_text(char *text, size_t size, const touch_sample *sample);

#endif
