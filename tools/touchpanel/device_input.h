// Reading records from a touch device: the panel's node, the stand-in's
// FIFO, or standard input ("-", e.g. from ssh DEVICE cat NODE). A regular
// file is a recording, not a device, and is refused here.
#ifndef TOUCHPANEL_DEVICE_INPUT_H
#define TOUCHPANEL_DEVICE_INPUT_H

#include <string>

// Opens `path` for reading without blocking (a FIFO without a writer must
// not hold up a time limit; poll() waits for the records). Returns the
// descriptor, or -1 with `error` saying what to try; `name` is set to what
// messages call it.
int open_device_input(const std::string &path, std::string &name, std::string &error);

#endif
