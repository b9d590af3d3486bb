/*
 * Stamps one button change in milliseconds, encodes it as eight bytes and writes them.
 */
#include "buttons.h"

#include "clock.h"

bool send_button(device_output &buttons, uint8_t button, bool pressed, std::string &error)
{
    uint8_t event[8];
    encode_button_event((uint32_t)(now_us() / 1000), button, pressed, event);
    return write_device(buttons, event, sizeof event, error);
}
