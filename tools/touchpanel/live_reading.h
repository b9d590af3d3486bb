// stats and check on a device: what it delivers for a time, judged as a
// recording of it would be.
#ifndef TOUCHPANEL_LIVE_READING_H
#define TOUCHPANEL_LIVE_READING_H

#include <string>

namespace touchpanel
{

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
