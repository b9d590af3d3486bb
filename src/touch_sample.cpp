#include "touch_sample.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

uint8_t calibration_pending = 1;
int32_t offset_x = 0;
int32_t offset_y = 0;
int32_t screen_x = 0;
int32_t screen_y = 0;

// The bytes of a record that has not fully arrived yet.
static uint8_t partial[sizeof(touch_sample)];
static size_t partial_length = 0;

int open_touch_device()
{
    // Non-blocking for good: the read of a pass never waits in the driver,
    // and an open of a FIFO that has no writer yet does not wait for one. A
    // signal during the open (the quit, say) is not a missing device: the
    // open is made again, and the quit is taken in the first pass.
    int fd;
    do
        fd = open("/dev/touchscreen/wm97xx", O_RDONLY | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    return fd;
}

static struct timespec later_by_ms(struct timespec t, int ms)
{
    t.tv_sec += ms / 1000;
    t.tv_nsec += (long)(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

ssize_t read_touch_device(int touch_fd, void *buffer, size_t room)
{
    // While the panel streams, a record is there: it is read at once, and
    // this read is the pass's only call on the device.
    ssize_t got = read(touch_fd, buffer, room);
    if (got > 0 || (got < 0 && errno == EINTR))
        return got;

    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline = later_by_ms(deadline, touch_wait_ms);
    if (got < 0 && errno == EAGAIN) {
        // Nothing there yet: wait in poll for the rest of the bound, then
        // read what came. A signal (perhaps the quit) lets the pass go on
        // at once.
        struct pollfd device = {touch_fd, POLLIN, 0};
        int ready = poll(&device, 1, touch_wait_ms);
        if (ready == 0) {
            errno = EAGAIN;
            return -1;
        }
        if (ready < 0 && errno == EINTR)
            return -1;
        got = ready < 0 ? -1 : read(touch_fd, buffer, room);
        if (got > 0 || (got < 0 && errno == EINTR))
            return got;
    }
    // A FIFO whose writer has gone, or that never had one, reports its end
    // again at once on every call, a failing driver its error, and a driver
    // without a poll method is reported ready while it has nothing: each
    // waits out the rest of the bound (a signal ends the wait early, as it
    // does the poll), so that the loop does not spin, and is then reported.
    int error = errno;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL);
    errno = error;
    return got;
}

size_t touch_bytes_wanted()
{
    return sizeof partial - partial_length;
}

int take_touch_bytes(const uint8_t *bytes, ssize_t got, touch_sample *sample)
{
    if (got == 0) {
        partial_length = 0;
        return 0;
    }
    if (got < 0)
        return 0;
    memcpy(partial + partial_length, bytes, (size_t)got);
    partial_length += (size_t)got;
    if (partial_length < sizeof partial)
        return 0;
    memcpy(sample, partial, sizeof partial);
    partial_length = 0;
    return 1;
}

int read_touch_sample(int touch_fd, touch_sample *sample)
{
    uint8_t bytes[sizeof(touch_sample)];
    ssize_t got = read_touch_device(touch_fd, bytes, touch_bytes_wanted());
    return take_touch_bytes(bytes, got, sample);
}

void reset_touch_state()
{
    calibration_pending = 1;
    offset_x = offset_y = screen_x = screen_y = 0;
    partial_length = 0;
}

int compose_status_text(char *text, size_t size, const touch_sample *sample)
{
    if (sample->pressure == 0)
        return snprintf(text, size, "%s", "Touchscreen not pressed");
    return snprintf(text, size, "X:%d,Y:%d,pressure:%d,pad:%d", (int)screen_x, (int)screen_y,
                    (int)sample->pressure, (int)sample->pad);
}
