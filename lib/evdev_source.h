// A touch panel read live through the kernel's evdev interface
// (/dev/input/eventN), with libevdev: what the device says about itself,
// and its events turned into the panel's records by import's rule
// (evdev_frames.h), each with its frame's own time. And the one live input
// of the commands that read a device: the driver's node (its 16-byte
// records), or an evdev node, told apart by what the node answers.
#ifndef TOUCHTEST_EVDEV_SOURCE_H
#define TOUCHTEST_EVDEV_SOURCE_H

#include <stdint.h>

#include <string>

#include "evdev_frames.h"
#include "recording.h"

struct libevdev;

// Whether `fd` is an evdev node: it answers EVIOCGVERSION, which the
// driver's node, a FIFO and a pipe do not.
bool is_evdev_node(int fd);

// An absolute axis as the device declares it (EVIOCGABS).
struct evdev_range {
    bool present = false;
    int32_t minimum = 0, maximum = 0, fuzz = 0;
    int32_t resolution = 0; // units a millimetre; 0: not given
};

// What an evdev device says about itself.
struct evdev_facts {
    std::string name;
    unsigned bus = 0, vendor = 0, product = 0;
    evdev_range x, y, pressure, mt_x, mt_y; // ABS_X, ABS_Y, ABS_PRESSURE, ABS_MT_POSITION_*
    bool touch_button = false;              // BTN_TOUCH
    bool direct = false;                    // INPUT_PROP_DIRECT: on a screen, not a touchpad
    bool multi_touch = false;               // has ABS_MT_POSITION_X and _Y
    int slots = 0;                          // ABS_MT_SLOT's count, 0 without slots
};

// A touchscreen: on the screen (INPUT_PROP_DIRECT), with a position
// (ABS_X/ABS_Y or ABS_MT_POSITION_X/Y) and BTN_TOUCH.
bool is_touchscreen(const evdev_facts &facts);

// "ADS7846 Touchscreen (bus 0x18 vendor 0x0 product 0x0), x 0..4095 y 0..4095
// pressure 0..255, single touch"
std::string describe_facts(const evdev_facts &facts);

// Reads what the evdev device on `fd` says about itself. False with `error`.
bool read_evdev_facts(int fd, evdev_facts &facts, std::string &error);

struct evdev_source {
    struct libevdev *device = nullptr;
    int fd = -1;
    std::string name; // for messages: the path
    evdev_facts facts;
    frame_reader frames;
    bool grabbed = false;
    // The records of the last frame not yet handed out (a tap gives two).
    timed_record waiting[2];
    int waiting_count = 0, waiting_next = 0;
    uint64_t resyncs = 0;        // SYN_DROPPED: the kernel's buffer overflowed
    uint64_t other_contacts = 0; // multi-touch: contacts that began in a slot other than 0
    uint64_t other_slots = 0;    // which slots (bit N: slot N, up to 63) held them
    int slot = 0;                // the slot the events speak of
    bool at_end = false;         // the device has gone
};

// Starts reading the evdev device on `fd` (opened without blocking); with
// `grab`, takes it for this process alone (EVIOCGRAB), so that a desktop
// under test does not act on the touches. False with `error`.
bool open_evdev_source(int fd, const std::string &name, bool grab, evdev_source &source,
                       std::string &error);

// As read_live_record(): 1 with `record`, 0 when the device has gone, 2
// when nothing came within `wait_ms` (-1: no limit) or a signal cut the wait
// short, -1 with `error`.
int read_evdev_record(evdev_source &source, int wait_ms, timed_record &record, std::string &error);

// What the summary says beyond the records: the events the kernel lost, the
// other contacts of a multi-touch panel; "" when there is nothing to say.
std::string evdev_source_notes(const evdev_source &source);

// Lets the device go (the grab too) and frees the reader; `fd` stays open.
void close_evdev_source(evdev_source &source);

// The input of a command that reads a device live.
struct live_input {
    bool evdev = false;
    recording_reader reader; // the driver's node, a FIFO, a pipe
    evdev_source source;     // an evdev node
};

// Opens `fd` as the one or the other. `grab` is refused with `error` for a
// node that is not evdev (nothing else can be taken).
bool open_live_input(int fd, const std::string &name, bool grab, live_input &input,
                     std::string &error);
int read_live_input(live_input &input, int wait_ms, timed_record &record, std::string &error);
void close_live_input(live_input &input);

#endif
