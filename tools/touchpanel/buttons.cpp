#include "buttons.h"

#include "clock.h"

void encode_button_event(uint32_t time_ms, uint8_t button, bool pressed, uint8_t out[8])
{
    const uint8_t js_event_button = 1; // JS_EVENT_BUTTON
    for (int b = 0; b < 4; ++b)
        out[b] = (uint8_t)(time_ms >> (8 * b));
    out[4] = pressed ? 1 : 0; // value, 16 bits little-endian
    out[5] = 0;
    out[6] = js_event_button;
    out[7] = button;
}

bool send_button(device_output &buttons, uint8_t button, bool pressed, std::string &error)
{
    uint8_t event[8];
    encode_button_event((uint32_t)(now_us() / 1000), button, pressed, event);
    return write_device(buttons, event, sizeof event, error);
}
