// Writing records into the stand-in panel: its FIFO, a character device, or
// standard output ("-"). Never a regular file: a mistyped device name must
// not become a file that fills up with records (nor replace a recording).
//
// A FIFO is opened read-write, so that opening it does not wait for the
// utility and the utility never reads EOF while this writer runs. A FIFO that
// nobody reads fills up; when it has stayed full, with not one byte taken
// out of it, for the stall timeout, the write gives up with a message instead
// of hanging for ever.
#ifndef TOUCHPANEL_DEVICE_OUTPUT_H
#define TOUCHPANEL_DEVICE_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

struct device_output {
    int fd = -1;
    bool is_fifo = false;
    std::string path;
    int stall_timeout_ms = 10000; // 0: wait for ever
};

// Opens `path` for writing; with `make_fifo` a path that is not there is
// made a FIFO first. Returns false with `error` saying what to try.
bool open_device_output(device_output &output, const std::string &path, bool make_fifo,
                        std::string &error);

// Writes `count` bytes (at most PIPE_BUF, so that they go into a FIFO whole).
// Returns false with `error` set when the device cannot take them.
bool write_device(device_output &output, const void *bytes, size_t count, std::string &error);

void close_device_output(device_output &output);

#endif
