// How a touchscreen's evdev events become the panel's records
// (docs/import.md), for every reader of evdev events: import's readers of
// other tools' files, and the live readers of a device (lib/evdev_source.h).
//
// A touchscreen's evdev device sends only what changed, frame by frame (up
// to SYN_REPORT); the panel's driver sends its whole state in every record.
// So the device's state is followed through the events, and each frame that
// reported one of the panel's axes becomes one record (two for a tap within
// the frame) carrying the state at its end.
#ifndef TOUCHTEST_EVDEV_FRAMES_H
#define TOUCHTEST_EVDEV_FRAMES_H

#include <stdint.h>

#include <string>

#include "recording.h"

// The event types and codes that matter here (linux/input-event-codes.h).
const int ev_syn = 0, ev_key = 1, ev_abs = 3, ev_msc = 4;
const int syn_report = 0, syn_mt_report = 2, syn_dropped = 3;
const int abs_x = 0x00, abs_y = 0x01, abs_pressure = 0x18, abs_mt_slot = 0x2f,
          abs_mt_position_x = 0x35, abs_mt_position_y = 0x36, abs_mt_tracking_id = 0x39,
          abs_mt_pressure = 0x3a;
const int btn_touch = 0x14a;

struct evdev_event {
    int64_t time_us; // the event's own clock
    int type, code;
    int32_t value;
};

// An absolute axis as the device describes it.
struct evdev_axis {
    bool declared = false; // a range was given
    int32_t minimum = 0, maximum = 0;
    int32_t fuzz = 0, resolution = 0; // where given (resolution: units a millimetre)
    bool has_value = false;           // the device's state when the recording began
    int32_t value = 0;
};

// What a recording's header told about the device.
struct evdev_device {
    evdev_axis x, y, pressure;                                   // ABS_X, ABS_Y, ABS_PRESSURE
    evdev_axis mt_slot, mt_x, mt_y, mt_tracking_id, mt_pressure; // ABS_MT_*
    bool declares_touch = false;                                 // BTN_TOUCH
    // BTN_TOUCH's state when the recording began, where it is known.
    bool touch_known = false, touch_value = false;
};

// Events more than this apart are not of one frame (docs/import.md).
const int64_t frame_gap_us = 50000;

// The device's axis of absolute `code`, or nullptr for one that does not
// matter here.
evdev_axis *evdev_axis_of(evdev_device &device, long code);

struct frame_settings {
    bool keep_raw = false;    // x and y as the device reported them
    bool pen_up_last = false; // pen-ups where the pen was last
    uint16_t pen_up_x = 200, pen_up_y = 200;
};

// The state of a device followed through its events.
struct frame_reader {
    evdev_device device;
    frame_settings settings;
    // No ABS_X and ABS_Y: the contact of slot 0 (the first) is the record.
    bool multi_touch_only = false;

    // The device's state at the end of the last frame.
    bool x_known = false, y_known = false;
    int32_t x = 0, y = 0;
    bool pressure_sent = false; // an ABS_PRESSURE has come
    int32_t pressure = 0;
    bool pressure_touches = false; // sent since the last BTN_TOUCH 0
    bool touch_sent = false;       // a BTN_TOUCH has come
    bool touch = false;
    int32_t tracking_id = -1; // slot 0's contact, multi-touch only
    int32_t slot = 0;
    bool touching = false;

    // The frame being read: what it changed, applied at its SYN_REPORT.
    struct pending {
        bool x = false, y = false, pressure = false, touch = false, tracking_id = false;
        int32_t x_value = 0, y_value = 0, pressure_value = 0, tracking_id_value = -1;
        bool touch_value = false;
        bool touched = false;      // a touch within it (a tap that lifts in the same frame)
        int32_t last_pressed = 0;  // its last pressure above 0
        bool contact_done = false; // past its first contact (SYN_MT_REPORT)
        bool dropped = false;      // SYN_DROPPED: the kernel lost events
        bool open = false;         // an event has come since the last SYN_REPORT
        int64_t last_us = 0;       // the time of its last event
    } frame;

    int64_t first_us = -1;      // of the first record
    int64_t last_frame_us = -1; // of the last frame
    int64_t last_record_us = 0; // of the last record, from the first

    // What the summary names.
    uint64_t records = 0;
    uint64_t clamped = 0; // readings outside 0..65535, kept at its edge
    uint64_t wrapped = 0; // raw readings -32768..-1, kept in 16-bit two's complement
    int32_t first_wrapped = 0;
    uint64_t gap_closed = 0;     // frames closed by the time gap, not a SYN_REPORT
    uint64_t unplaced = 0;       // frames dropped: no position had come yet
    uint64_t dropped_frames = 0; // frames the kernel said it lost events of
};

// Starts following `device`. False with `error` when its readings cannot be
// scaled onto the panel's (no range, an empty one) unless settings.keep_raw.
bool start_frames(const evdev_device &device, const frame_settings &settings, frame_reader &frames,
                  std::string &error);

// What an evdev recording keeps of the device `frames` follow (`name` as
// it calls itself): the axes they read as the panel's x and y, and the
// pressure, each with its range, fuzz and resolution. An axis whose range a
// reader would refuse (backwards, a negative fuzz: a mangled header) says
// nothing of the device, and is left out.
recording_device recording_device_of(const frame_reader &frames, const std::string &name);

// Takes the next event. At the SYN_REPORT that ends a frame, puts its
// records (0, 1 or 2) into `records` and returns how many; -1 with `error`
// when its time goes back or lies past the longest recording.
int take_evdev_event(frame_reader &frames, const evdev_event &event, timed_record (&records)[2],
                     std::string &error);

// At the end of the events: a frame cut before its SYN_REPORT is closed at
// its last event (frames.frame.open says there was one). Returns as
// take_evdev_event().
int end_frames(frame_reader &frames, timed_record (&records)[2], std::string &error);

#endif
