/*
 * Turns touch records and button events into bytes and touch records back again, building each
 * number by shifts so the host's byte order doesn't matter. Encoder and decoder take field
 * positions from the same struct offsets, so a round trip keeps all four fields and the trailing
 * bytes. Callers must supply full-sized buffers, as no length is checked.
 */
#include "device_events.h"

#include <string.h>

// These offsets decide where bytes land, so moving a field stops the build instead of changing the
// format.
static_assert(offsetof(touch_sample, pressure) == 0 && offsetof(touch_sample, x) == 2 &&
                  offsetof(touch_sample, y) == 4 && offsetof(touch_sample, pad) == 6 &&
                  offsetof(touch_sample, unused) == 8,
              "the driver's record: four 16-bit fields, then 8 bytes");

static void put_u16(uint16_t value, uint8_t *out)
{
    out[0] = (uint8_t)(value & 0xff);
    out[1] = (uint8_t)(value >> 8);
}

static uint16_t get_u16(const uint8_t *bytes)
{
    return (uint16_t)(bytes[0] | (bytes[1] << 8));
}

touch_sample sample_of(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad)
{
    // Zeroing first is what leaves the trailing bytes zero.
    touch_sample sample = {};
    sample.pressure = pressure;
    sample.x = x;
    sample.y = y;
    sample.pad = pad;
    return sample;
}

void encode_touch_sample(const touch_sample &sample, uint8_t out[16])
{
    put_u16(sample.pressure, out + offsetof(touch_sample, pressure));
    put_u16(sample.x, out + offsetof(touch_sample, x));
    put_u16(sample.y, out + offsetof(touch_sample, y));
    put_u16(sample.pad, out + offsetof(touch_sample, pad));
    memcpy(out + offsetof(touch_sample, unused), sample.unused, sizeof sample.unused);
}

void encode_record(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad, uint8_t out[16])
{
    encode_touch_sample(sample_of(pressure, x, y, pad), out);
}

touch_sample decode_touch_sample(const uint8_t bytes[16])
{
    touch_sample sample = sample_of(get_u16(bytes + offsetof(touch_sample, pressure)),
                                    get_u16(bytes + offsetof(touch_sample, x)),
                                    get_u16(bytes + offsetof(touch_sample, y)),
                                    get_u16(bytes + offsetof(touch_sample, pad)));
    // Replaces the zeros from sample_of with the record's own bytes.
    memcpy(sample.unused, bytes + offsetof(touch_sample, unused), sizeof sample.unused);
    return sample;
}

void encode_button_event(uint32_t time_ms, uint8_t button, bool pressed, uint8_t out[8])
{
    const uint8_t js_event_button = 1; // JS_EVENT_BUTTON
    // Lowest byte first: 1000 (0x3E8) gives E8 03 00 00.
    for (int b = 0; b < 4; ++b)
        out[b] = (uint8_t)(time_ms >> (8 * b));
    put_u16(pressed ? 1 : 0, out + 4);
    out[6] = js_event_button;
    out[7] = button;
}
