// What touchpanel reads and writes outside itself: the devices it reads
// records from and writes them into, and the device's buttons. The files it
// writes are output_file.h's, its signals process.h's (lib/).
#ifndef TOUCHPANEL_IO_H
#define TOUCHPANEL_IO_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <string>

#include "device_events.h"

#include "clock.h"

namespace touchpanel
{

// Reading records from a touch device: the panel's node, the stand-in's
// FIFO, or standard input ("-", e.g. from ssh DEVICE cat NODE). A regular
// file is a recording, not a device, and is refused here.
// Opens `path` for reading without blocking (a FIFO without a writer must
// not hold up a time limit; poll() waits for the records). Returns the
// descriptor, or -1 with `error` saying what to try; `name` is set to what
// messages call it.
int open_device_input(const std::string &path, std::string &name, std::string &error);

// Writing records into the stand-in panel: its FIFO, a character device, or
// standard output ("-"). Never a regular file: a mistyped device name must
// not become a file that fills up with records (nor replace a recording).
//
// A FIFO is opened read-write, so that opening it does not wait for the
// utility and the utility never reads EOF while this writer runs. A FIFO that
// nobody reads fills up; when it has stayed full, with not one byte taken
// out of it, for the stall timeout, the write gives up with a message instead
// of hanging for ever.
struct device_output {
    int fd = -1;
    bool is_fifo = false;
    std::string path;
    int stall_timeout_ms = 0; // 0: wait for ever
};

// Opens `path` for writing; with `make_fifo` a path that is not there is
// made a FIFO first. Returns false with `error` saying what to try.
bool open_device_output(device_output &output, const std::string &path, bool make_fifo,
                        std::string &error);

// Writes `count` bytes (at most PIPE_BUF, so that they go into a FIFO whole).
// Returns false with `error` set when the device cannot take them.
bool write_device(device_output &output, const void *bytes, size_t count, std::string &error);

// Waits, within the stall timeout (restarted whenever the reader takes
// some), until the FIFO's reader has taken everything written: records left
// in a FIFO are lost when it is closed. False with `error` saying how many
// of the records of `record_size` bytes nobody read. Not a FIFO, or stopped
// by a signal (stop_requested): true at once.
bool drain_device_output(device_output &output, size_t record_size, std::string &error);

void close_device_output(device_output &output);

// The device's buttons through the button stand-in: Linux joystick events
// (struct js_event: u32 time in ms, s16 value, u8 type, u8 number) written
// into the FIFO that SDL's joystick driver reads.
// Writes one press or release of `button` to `buttons`.
bool send_button(device_output &buttons, uint8_t button, bool pressed, std::string &error);

} // namespace touchpanel

#endif
