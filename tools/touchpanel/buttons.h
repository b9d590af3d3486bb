// The device's buttons through the button stand-in: Linux joystick events
// (struct js_event: u32 time in ms, s16 value, u8 type, u8 number) written
// into the FIFO that SDL's joystick driver reads.
#ifndef TOUCHPANEL_BUTTONS_H
#define TOUCHPANEL_BUTTONS_H

#include <stdint.h>

#include <string>

#include "device_output.h"
#include "device_events.h"

// Writes one press or release of `button` to `buttons`.
bool send_button(device_output &buttons, uint8_t button, bool pressed, std::string &error);

#endif
