// The kit's promises that the other tests build on: the stand-ins' bytes are
// what the kernel's joystick driver and the panel's driver deliver, and the
// reference mapping, which the soak and the fuzz check hold the utility to,
// says what the utility itself shows.
#include <gtest/gtest.h>

#include <linux/joystick.h>
#include <string.h>

#include <random>
#include <string>

#include "case_name.h"
#include "device_events.h"
#include "reference_mapping.h"
#include "touch_sample.h"

namespace
{

struct button_case {
    const char *what;
    uint32_t time_ms;
    uint8_t button;
    bool pressed;
};

void PrintTo(const button_case &c, std::ostream *out)
{
    *out << c.what;
}

const button_case button_cases[] = {
    {"press of 8", 1234, 8, true},
    {"release of 8", 0xfffffffe, 8, false},
    {"press of 0", 0, 0, true},
    {"release of 11 late in a day", 86399999, 11, false},
};

class button_event : public testing::TestWithParam<button_case>
{
};

TEST_P(button_event, is_the_struct_js_event_of_the_kernel)
{
    const button_case &c = GetParam();
    uint8_t bytes[button_event_size];
    encode_button_event(c.time_ms, c.button, c.pressed, bytes);
    static_assert(sizeof(struct js_event) == button_event_size, "one event");
    struct js_event event;
    memcpy(&event, bytes, sizeof event);
    EXPECT_EQ(event.time, c.time_ms);
    EXPECT_EQ(event.value, c.pressed ? 1 : 0);
    EXPECT_EQ(event.type, JS_EVENT_BUTTON);
    EXPECT_EQ(event.number, c.button);
}

INSTANTIATE_TEST_SUITE_P(stand_in_events, button_event, testing::ValuesIn(button_cases),
                         case_name<button_case>{&button_case::what});

TEST(stand_in_events, a_record_reads_back_as_the_utility_reads_it)
{
    touch_sample sent = sample_of(0xfffe, 0x8001, 3950, 0x1234);
    for (size_t i = 0; i < sizeof sent.unused; ++i)
        sent.unused[i] = (uint8_t)(0xa0 + i);
    uint8_t bytes[touch_record_size];
    encode_touch_sample(sent, bytes);

    // The utility copies the driver's bytes into its record as they are.
    touch_sample as_read;
    memcpy(&as_read, bytes, sizeof as_read);
    touch_sample decoded = decode_touch_sample(bytes);
    for (const touch_sample *got : {&as_read, &decoded}) {
        EXPECT_EQ(got->pressure, sent.pressure);
        EXPECT_EQ(got->x, sent.x);
        EXPECT_EQ(got->y, sent.y);
        EXPECT_EQ(got->pad, sent.pad);
        EXPECT_EQ(memcmp(got->unused, sent.unused, sizeof sent.unused), 0);
    }
}

// Random streams, each from a fresh process's state: pen-ups among the
// presses (the first one calibrates), readings across the panel and now and
// then anywhere in 16 bits, and passes on which no record arrived, which map
// the record shown before with the offsets as they are.
TEST(reference_mapping, says_what_the_utility_shows_for_every_pass)
{
    std::mt19937 random(20261222);
    auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int stream = 0; stream < 40; ++stream) {
        reset_touch_state();
        reference_mapping reference;
        touch_sample shown = {};
        for (int pass = 0; pass < 1000; ++pass) {
            bool arrived = between(0, 4) != 0;
            if (arrived) {
                int range = between(0, 9) == 0 ? 65535 : 4095;
                uint16_t pressure = between(0, 5) == 0 ? 0 : (uint16_t)between(1, 65535);
                uint16_t x = (uint16_t)between(0, range), y = (uint16_t)between(0, range);
                shown = sample_of(pressure, x, y, (uint16_t)between(0, 65535));
                reference_record_arrived(reference, shown);
            }
            map_touch_sample(&shown, arrived);
            char line[128];
            compose_status_text(line, sizeof line, &shown);
            ASSERT_EQ(std::string(line), reference_status_line(reference, shown))
                << "stream " << stream << ", pass " << pass << " (raw " << shown.x << "," << shown.y
                << ", pressure " << shown.pressure << ")";
            ASSERT_EQ(calibration_pending == 0, reference.calibrated);
            ASSERT_EQ(offset_x, reference.offset_x);
            ASSERT_EQ(offset_y, reference.offset_y);
        }
    }
}

} // namespace
