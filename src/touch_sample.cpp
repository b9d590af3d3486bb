#include "touch_sample.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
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
    return open("/dev/touchscreen/wm97xx", O_RDONLY | O_NOCTTY);
}

int read_touch_sample(int touch_fd, touch_sample *sample)
{
    ssize_t got = read(touch_fd, partial + partial_length, sizeof partial - partial_length);
    if (got <= 0)
        return 0;
    partial_length += (size_t)got;
    if (partial_length < sizeof partial)
        return 0;
    memcpy(sample, partial, sizeof partial);
    partial_length = 0;
    return 1;
}

void reset_touch_state()
{
    calibration_pending = 1;
    offset_x = offset_y = screen_x = screen_y = 0;
    partial_length = 0;
}

void map_touch_sample(const touch_sample *sample, int record_arrived)
{
    // Widen before any arithmetic: the fields are unsigned 16-bit readings.
    int32_t x = sample->x;
    int32_t y = sample->y;

    if (calibration_pending && record_arrived && sample->pressure == 0) {
        offset_x = (x * 80 - 16000) / 3750;
        offset_y = (y * 60 - 12000) / 3750;
        calibration_pending = 0;
    }
    // C++ integer division truncates toward zero, which is what the panel's
    // scale wants: raw 190 is column 0, not -1.
    screen_x = (x * 320 - 64000) / 3750 - offset_x;
    screen_y = 240 - (y * 240 - 48000) / 3750 - offset_y;
}

int compose_status_text(char *text, size_t size, const touch_sample *sample)
{
    if (sample->pressure == 0)
        return snprintf(text, size, "%s", "Touchscreen not pressed");
    return snprintf(text, size, "X:%d,Y:%d,pressure:%d,pad:%d", (int)screen_x, (int)screen_y,
                    (int)sample->pressure, (int)sample->pad);
}
