// A device read live (record, watch, and stats and check on a device): the
// wait for its next record within a time limit, the header of a recording
// of it, and what it delivers for a time, judged as a recording of it would
// be.
#ifndef TOUCHPANEL_LIVE_READING_H
#define TOUCHPANEL_LIVE_READING_H

#include <stdint.h>

#include <string>

#include "evdev_source.h"
#include "recording.h"

namespace touchpanel
{

// The wait for the next record: `wait_ms` (-1: no limit) cut to what is
// left until `deadline` (now_us()'s time, rounded up to a whole ms; -1: no
// deadline). False once the deadline has passed.
bool wait_within(int64_t deadline, int &wait_ms);

// The header of a recording of what `input` delivers, in `format`: a timed
// one of an evdev device says what the device is, as does one of an evdev
// recording coming through (known once its first record has come).
std::string live_recording_header(const live_input &input, recording_format format);

// Reads the device `path` (the driver's node, the stand-in's FIFO, an evdev
// node, or - for standard input; through the one live input of
// evdev_source.h) for `seconds` (0: until it ends or a signal comes) and
// gives what came as the bytes of the recording `touchpanel record` would
// have made of it (an evdev device's says what the device is). A signal
// (Ctrl-C) ends the reading early; what came is kept. `notes` gets what the
// reading has to say beyond the records (events the kernel lost). False
// with `error` when the device cannot be read or gave no record.
bool read_device_for(const std::string &path, double seconds, std::string &data, std::string &name,
                     std::string &notes, std::string &error);

} // namespace touchpanel

#endif
