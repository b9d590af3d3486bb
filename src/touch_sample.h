// The touch panel's record, the one read of it per pass, and the mapping of
// its raw readings onto the 320 x 240 screen.
#ifndef TOUCHTEST_TOUCH_SAMPLE_H
#define TOUCHTEST_TOUCH_SAMPLE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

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

// The mapping of raw readings onto the screen, as pure functions: raw x runs
// from 200 to 3950 across the 320 columns, raw y from 3950 down to 200 over
// the 240 rows; the offsets, taken from the first pen-up at a quarter of that
// scale, are subtracted. Integer division truncates toward zero, which is
// what the panel's scale wants: raw 190 is column 0, not -1.
// Inline, so that a tool mapping millions of recorded records pays no call
// for each. Widened before any arithmetic: the readings are unsigned 16-bit
// values.
inline int32_t touch_offset_x(uint16_t raw_x)
{
    return ((int32_t)raw_x * 80 - 16000) / 3750;
}

inline int32_t touch_offset_y(uint16_t raw_y)
{
    return ((int32_t)raw_y * 60 - 12000) / 3750;
}

inline int32_t touch_screen_x(uint16_t raw_x, int32_t offset_x)
{
    return ((int32_t)raw_x * 320 - 64000) / 3750 - offset_x;
}

inline int32_t touch_screen_y(uint16_t raw_y, int32_t offset_y)
{
    return 240 - ((int32_t)raw_y * 240 - 48000) / 3750 - offset_y;
}

// Mapping state, kept for the life of the process.
extern uint8_t calibration_pending; // 1 until the first no-touch record
extern int32_t offset_x;
extern int32_t offset_y;
extern int32_t screen_x; // mapped position of the latest record
extern int32_t screen_y;

// Opens the panel's device node, non-blocking for the life of the process:
// the waits are read_touch_device's, and a FIFO without a writer opens at
// once. Returns the descriptor, or a negative value when the node cannot be
// opened.
int open_touch_device();

// How long one pass of the main loop waits for the panel.
const int touch_wait_ms = 100;

// Reads at most `room` bytes of the panel's stream into `buffer` from a
// non-blocking descriptor, waiting at most touch_wait_ms for them: it reads
// at once, and only when nothing is there (EAGAIN) it waits in poll and
// reads again. Returns the count as soon as there are bytes, with no added
// wait; 0 when the stream has ended (EOF); -1 with errno set when nothing
// came: EAGAIN when the wait passed without a byte, EINTR when a signal cut
// the wait short, another error when the poll or the read failed. At an
// end, a failure, or a poll that said ready for nothing, it returns only
// once the wait has passed, so that the loop does not spin.
ssize_t read_touch_device(int touch_fd, void *buffer, size_t room);

// How many bytes the next read asks for: the rest of the record under way,
// or a whole one.
size_t touch_bytes_wanted();

// Takes what one read of the device gave: `got` bytes of `bytes` (at most
// touch_bytes_wanted()), 0 for the end of the stream, or a negative value for
// nothing. The bytes are added to the record under way; the end of the
// stream drops it, so that whatever comes next (a new writer's stream, say)
// starts a new record; nothing (an interrupted or failed read) keeps it.
// Returns 1 when a whole record has now arrived and stands in `sample`, 0 when
// `sample` still holds the previous one.
int take_touch_bytes(const uint8_t *bytes, ssize_t got, touch_sample *sample);

// The read step of one pass: read_touch_device for the rest of the record
// under way, then take_touch_bytes. Returns 1 when a whole record arrived
// with this call and now stands in `sample`, else 0.
int read_touch_sample(int touch_fd, touch_sample *sample);

// Puts the mapping state and the partly read record back as a fresh
// process has them, for tests and checks that start over in one process.
void reset_touch_state();

// Updates the mapping state from `sample`. `record_arrived` says whether
// `sample` is a record that has just come from the device: only such a
// record can calibrate. The mapping itself runs on every call.
inline void map_touch_sample(const touch_sample *sample, int record_arrived)
{
    if (calibration_pending && record_arrived && sample->pressure == 0) {
        offset_x = touch_offset_x(sample->x);
        offset_y = touch_offset_y(sample->y);
        calibration_pending = 0;
    }
    screen_x = touch_screen_x(sample->x, offset_x);
    screen_y = touch_screen_y(sample->y, offset_y);
}

// Writes the status line for `sample` with the current mapping into `text`
// (at most `size` bytes, always terminated). Returns the length written.
int compose_status_text(char *text, size_t size, const touch_sample *sample);

#endif
