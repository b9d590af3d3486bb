// The bytes that the stand-in devices carry: the touch panel's 16-byte
// record and the joystick's button event. The record is built on the
// utility's own touch_sample, so that what the stand-ins write cannot drift
// from what the utility reads. touchpanel, the tests, the soak and the
// benchmark all encode with these.
#ifndef TOUCHTEST_SUPPORT_STAND_IN_EVENTS_H
#define TOUCHTEST_SUPPORT_STAND_IN_EVENTS_H

#include <stddef.h>
#include <stdint.h>

#include "touch_sample.h"

const size_t touch_record_size = sizeof(touch_sample);
const size_t button_event_size = 8;

// The button that ends the utility, as on the device.
const int quit_button = 8;

// A record with the given fields and its last 8 bytes zero.
touch_sample sample_of(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad = 0);

// The 16 bytes of a record as the driver delivers them: the four fields
// little-endian, then the 8 bytes the utility never looks at.
void encode_touch_sample(const touch_sample &sample, uint8_t out[16]);
void encode_record(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad, uint8_t out[16]);

// The record that 16 bytes of a stream hold.
touch_sample decode_touch_sample(const uint8_t bytes[16]);

// A Linux joystick button event (struct js_event: u32 time in ms, s16
// value, u8 type, u8 number), little-endian, as the joystick driver sends it.
void encode_button_event(uint32_t time_ms, uint8_t button, bool pressed, uint8_t out[8]);

#endif
