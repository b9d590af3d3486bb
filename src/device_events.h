// The bytes of the device's two event streams, written down once: the touch
// panel's 16-byte record and the joystick driver's button event. Whatever
// writes or reads them (recordings, the stand-in panel and buttons, the
// tests) goes through these.
#ifndef TOUCHTEST_DEVICE_EVENTS_H
#define TOUCHTEST_DEVICE_EVENTS_H

#include <stddef.h>
#include <stdint.h>

#include "touch_sample.h"

const size_t touch_record_size = sizeof(touch_sample);

// A record with the given fields and its last 8 bytes zero.
touch_sample sample_of(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad = 0);

// The 16 bytes of a record as the driver delivers them: the four fields
// little-endian, then the 8 bytes that are never looked at.
void encode_touch_sample(const touch_sample &sample, uint8_t out[16]);
void encode_record(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad, uint8_t out[16]);
touch_sample decode_touch_sample(const uint8_t bytes[16]);

// A Linux joystick button event (struct js_event: u32 time in ms, s16
// value, u8 type, u8 number), little-endian, as the joystick driver sends it.
const size_t button_event_size = 8;
void encode_button_event(uint32_t time_ms, uint8_t button, bool pressed, uint8_t out[8]);

// The button that ends the utility, as on the device.
const int quit_button = 8;

#endif
