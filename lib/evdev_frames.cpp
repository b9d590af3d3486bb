// The rule by which a touchscreen's evdev events become the panel's records
// (docs/import.md), one definition for import and the live readers.
#include "evdev_frames.h"

#include <stdio.h>

#include <string>

#include "panel_geometry.h"

evdev_axis *evdev_axis_of(evdev_device &device, long code)
{
    switch (code) {
    case abs_x:
        return &device.x;
    case abs_y:
        return &device.y;
    case abs_pressure:
        return &device.pressure;
    case abs_mt_slot:
        return &device.mt_slot;
    case abs_mt_position_x:
        return &device.mt_x;
    case abs_mt_position_y:
        return &device.mt_y;
    case abs_mt_tracking_id:
        return &device.mt_tracking_id;
    case abs_mt_pressure:
        return &device.mt_pressure;
    }
    return nullptr;
}

// "12.000345": a time of the events' own clock, as the tools print it.
static std::string clock_text(int64_t time_us)
{
    char text[32];
    snprintf(text, sizeof text, "%lld.%06lld", (long long)(time_us / 1000000),
             (long long)(time_us % 1000000));
    return text;
}

static uint16_t kept_in_16_bits(int64_t value, uint64_t &clamped)
{
    if (value >= 0 && value <= 65535)
        return (uint16_t)value;
    ++clamped;
    return value < 0 ? 0 : 65535;
}

// A reading on the axis's range onto the panel's 200 to 3950, rounded to
// the nearest (halves up). Readings and ranges are evdev's 32-bit numbers,
// so that no product here comes near 64 bits.
static int64_t scaled(int32_t value, const evdev_axis &axis)
{
    const int64_t span = (int64_t)axis.maximum - axis.minimum; // 1 to 2^32
    const int64_t numerator = 2 * ((int64_t)value - axis.minimum) * panel_raw_span + span;
    const int64_t denominator = 2 * span;
    int64_t whole = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0)
        --whole; // toward minus infinity
    return panel_raw_low + whole;
}

// x as scaled(); y turned over (its minimum at 3950, its maximum at 200):
// evdev's y grows downward, the panel's raw y upward.
static uint16_t position(frame_reader &frames, int32_t value, const evdev_axis &axis, bool is_y)
{
    if (frames.settings.keep_raw && value < 0 && value >= -32768) {
        // As the device reported it, in 16-bit two's complement: the reader
        // of a record sees 65536 + value, and takes a value past 32767 for
        // a negative one.
        if (frames.wrapped++ == 0)
            frames.first_wrapped = value;
        return (uint16_t)(65536 + value);
    }
    if (frames.settings.keep_raw)
        return kept_in_16_bits(value, frames.clamped);
    int64_t panel = scaled(value, axis);
    return kept_in_16_bits(is_y ? panel_raw_low + panel_raw_high - panel : panel, frames.clamped);
}

// The axes read as the panel's x and y.
static const evdev_axis &x_axis(const frame_reader &frames)
{
    return frames.multi_touch_only ? frames.device.mt_x : frames.device.x;
}

static const evdev_axis &y_axis(const frame_reader &frames)
{
    return frames.multi_touch_only ? frames.device.mt_y : frames.device.y;
}

static recording_axis recording_axis_of(const evdev_axis &axis)
{
    recording_axis kept;
    kept.present = axis.declared && axis.minimum <= axis.maximum && axis.fuzz >= 0;
    kept.minimum = axis.minimum;
    kept.maximum = axis.maximum;
    kept.fuzz = axis.fuzz;
    kept.resolution = axis.resolution;
    return kept;
}

recording_device recording_device_of(const frame_reader &frames, const std::string &name)
{
    recording_device device;
    device.evdev = true;
    device.name = name;
    device.x = recording_axis_of(x_axis(frames));
    device.y = recording_axis_of(y_axis(frames));
    device.pressure = recording_axis_of(frames.device.pressure);
    return device;
}

bool start_frames(const evdev_device &device, const frame_settings &settings, frame_reader &frames,
                  std::string &error)
{
    frames = frame_reader();
    frames.device = device;
    frames.settings = settings;
    const evdev_device &own = frames.device;
    frames.multi_touch_only =
        !own.x.declared && !own.y.declared && own.mt_x.declared && own.mt_y.declared;
    if (!settings.keep_raw)
        for (const evdev_axis *axis : {&x_axis(frames), &y_axis(frames)}) {
            const bool is_x = axis == &x_axis(frames);
            const char *axis_name = frames.multi_touch_only
                                        ? (is_x ? "ABS_MT_POSITION_X" : "ABS_MT_POSITION_Y")
                                        : (is_x ? "ABS_X" : "ABS_Y");
            if (!axis->declared) {
                error = std::string("gives no range for ") + axis_name +
                        ", so its readings cannot be scaled onto the panel's: import the whole "
                        "recording, with the device's description at its top, or keep the "
                        "readings as they are with --keep-raw";
                return false;
            }
            if (axis->maximum <= axis->minimum) {
                error = std::string("gives ") + axis_name + " the empty range " +
                        std::to_string(axis->minimum) + " to " + std::to_string(axis->maximum) +
                        ": keep the readings as they are with --keep-raw";
                return false;
            }
        }
    // The state the header gives; a multi-touch header's values are those
    // of its current slot.
    frames.slot = own.mt_slot.has_value ? own.mt_slot.value : 0;
    const bool values_of_slot_0 = !frames.multi_touch_only || frames.slot == 0;
    if (x_axis(frames).has_value && values_of_slot_0) {
        frames.x_known = true;
        frames.x = x_axis(frames).value;
    }
    if (y_axis(frames).has_value && values_of_slot_0) {
        frames.y_known = true;
        frames.y = y_axis(frames).value;
    }
    if (own.touch_known) {
        frames.touch = own.touch_value;
        frames.touch_sent = true;
    }
    if (frames.multi_touch_only && own.mt_tracking_id.has_value && values_of_slot_0)
        frames.tracking_id = own.mt_tracking_id.value;
    return true;
}

// Which event tells whether the panel is touched, by the rule of
// docs/import.md.
enum touch_rule { touch_by_contact, touch_by_button, touch_by_pressure, touch_by_position };

static touch_rule rule_of(const frame_reader &frames)
{
    if (frames.multi_touch_only && frames.device.mt_slot.declared &&
        frames.device.mt_tracking_id.declared)
        return touch_by_contact;
    if (frames.device.declares_touch || frames.touch_sent)
        return touch_by_button;
    if (frames.pressure_sent)
        return touch_by_pressure;
    return touch_by_position;
}

// One event's value into the frame being read.
static void take_value(frame_reader &frames, const evdev_event &event)
{
    frame_reader::pending &frame = frames.frame;
    if (event.type == ev_key && event.code == btn_touch) {
        frame.touch = true;
        frame.touch_value = event.value != 0;
        frame.touched = frame.touched || frame.touch_value;
        return;
    }
    if (event.type != ev_abs)
        return;
    enum { none, x, y, pressure, tracking_id } role = none;
    if (!frames.multi_touch_only) {
        role = event.code == abs_x          ? x
               : event.code == abs_y        ? y
               : event.code == abs_pressure ? pressure
                                            : none;
    } else if (event.code == abs_mt_slot) {
        frames.slot = event.value;
    } else if (event.code == abs_pressure && !frames.device.mt_pressure.declared) {
        role = pressure;
    } else if (frames.slot == 0 && !frame.contact_done) {
        role = event.code == abs_mt_position_x    ? x
               : event.code == abs_mt_position_y  ? y
               : event.code == abs_mt_pressure    ? pressure
               : event.code == abs_mt_tracking_id ? tracking_id
                                                  : none;
    }
    switch (role) {
    case x:
        frame.x = true;
        frame.x_value = event.value;
        break;
    case y:
        frame.y = true;
        frame.y_value = event.value;
        break;
    case pressure:
        frame.pressure = true;
        frame.pressure_value = event.value;
        if (event.value > 0)
            frame.last_pressed = event.value;
        break;
    case tracking_id:
        frame.tracking_id = true;
        frame.tracking_id_value = event.value;
        frame.touched = frame.touched || event.value >= 0;
        break;
    case none:
        break;
    }
}

static timed_record record_of(int64_t time_us, uint16_t pressure, uint16_t x, uint16_t y)
{
    timed_record record;
    record.time_us = time_us;
    encode_record(pressure, x, y, 0, record.bytes);
    return record;
}

// The end of a frame at `time_us`: its changes applied, and its records.
static int close_frame(frame_reader &frames, int64_t time_us, timed_record (&records)[2],
                       std::string &error)
{
    const frame_reader::pending frame = frames.frame;
    frames.frame = frame_reader::pending();
    if (frames.last_frame_us >= 0 && time_us < frames.last_frame_us) {
        error = "its time " + clock_text(time_us) + " is before the previous frame's, " +
                clock_text(frames.last_frame_us) + ": the events are out of order";
        return -1;
    }
    frames.last_frame_us = time_us;
    if (frame.dropped) {
        ++frames.dropped_frames;
        return 0;
    }
    const bool touched_by_pressure =
        frame.pressure_value > 0 || (frame.pressure && frame.last_pressed > 0);
    if (frame.x) {
        frames.x = frame.x_value;
        frames.x_known = true;
    }
    if (frame.y) {
        frames.y = frame.y_value;
        frames.y_known = true;
    }
    if (frame.pressure) {
        frames.pressure = frame.pressure_value;
        frames.pressure_sent = true;
    }
    if (frame.touch) {
        frames.touch = frame.touch_value;
        frames.touch_sent = true;
    }
    // A pressure above 0 is a touch, unless BTN_TOUCH 0 ended it: then the
    // last pressure is kept for the next press, which the kernel does not
    // repeat when it is the same, until a new pressure comes.
    if (frame.touch && !frame.touch_value)
        frames.pressure_touches = false;
    else if (frame.pressure)
        frames.pressure_touches = true;
    if (frame.tracking_id)
        frames.tracking_id = frame.tracking_id_value;
    if (!frame.x && !frame.y && !frame.pressure && !frame.touch && !frame.tracking_id)
        return 0;

    const touch_rule rule = rule_of(frames);
    const bool now_touching = rule == touch_by_contact ? frames.tracking_id >= 0
                              : rule == touch_by_button
                                  ? frames.touch || (frames.pressure_touches && frames.pressure > 0)
                              : rule == touch_by_pressure ? frames.pressure > 0
                                                          : frame.x || frame.y;
    // A tap within the frame (down and up again before its SYN_REPORT).
    const bool touched_within = (rule == touch_by_contact || rule == touch_by_button)
                                    ? frame.touched
                                : rule == touch_by_pressure ? touched_by_pressure
                                                            : false;
    const bool pressed = now_touching || (touched_within && !frames.touching);
    frames.touching = now_touching;
    const bool needs_position = pressed || (!now_touching && frames.settings.pen_up_last);
    if (needs_position && !(frames.x_known && frames.y_known)) {
        ++frames.unplaced;
        return 0;
    }
    if (frames.first_us < 0)
        frames.first_us = time_us;
    const int64_t since_us = time_us - frames.first_us;
    if (since_us / 1000 > recording_longest_ms) {
        error = "its time " + clock_text(time_us) + " lies " + std::to_string(since_us / 1000000) +
                " s after the first record's, past the longest recording (" +
                std::to_string(recording_longest_ms / 1000) + " s)";
        return -1;
    }
    int count = 0;
    uint16_t x = 0, y = 0;
    if (needs_position) {
        x = position(frames, frames.x, x_axis(frames), false);
        y = position(frames, frames.y, y_axis(frames), true);
    }
    if (pressed) {
        // Never 0 while touching: a pressure of 0 is a pen-up, which the
        // utility calibrates on. Without a pressure reading (none has come,
        // or the device has none), a press is 255.
        int64_t pressure = frames.pressure_sent && frames.pressure > 0 ? frames.pressure
                           : frame.last_pressed > 0                    ? frame.last_pressed
                           : frames.pressure_sent                      ? 1
                                                                       : 255;
        records[count++] = record_of(since_us, kept_in_16_bits(pressure, frames.clamped), x, y);
    }
    if (!now_touching) {
        const bool last = frames.settings.pen_up_last;
        records[count++] = record_of(since_us, 0, last ? x : frames.settings.pen_up_x,
                                     last ? y : frames.settings.pen_up_y);
    }
    frames.records += (uint64_t)count;
    frames.last_record_us = since_us;
    return count;
}

int take_evdev_event(frame_reader &frames, const evdev_event &event, timed_record (&records)[2],
                     std::string &error)
{
    const bool report = event.type == ev_syn && event.code == syn_report;
    // The events of one frame come together; one that comes long after the
    // frame's last belongs to a later frame, and the SYN_REPORT between
    // them was lost (cut from an excerpt): the frame ends at its last event.
    int count = 0;
    if (frames.frame.open && event.time_us - frames.frame.last_us > frame_gap_us) {
        ++frames.gap_closed;
        count = close_frame(frames, frames.frame.last_us, records, error);
        if (count < 0 || report)
            return count; // a SYN_REPORT alone ends an empty frame
    }
    if (report)
        return close_frame(frames, event.time_us, records, error);
    frames.frame.open = true;
    frames.frame.last_us = event.time_us;
    if (event.type == ev_syn && event.code == syn_mt_report)
        frames.frame.contact_done = true; // the first contact of a frame without slots
    else if (event.type == ev_syn && event.code == syn_dropped)
        frames.frame.dropped = true;
    else if (!frames.frame.dropped)
        take_value(frames, event);
    return count;
}

int end_frames(frame_reader &frames, timed_record (&records)[2], std::string &error)
{
    if (!frames.frame.open)
        return 0;
    return close_frame(frames, frames.frame.last_us, records, error);
}
