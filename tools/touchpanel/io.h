// What touchpanel reads and writes outside itself: the devices it
// reads records from and writes them into, the device's buttons, and the
// files it writes, kept safe.
#ifndef TOUCHPANEL_IO_H
#define TOUCHPANEL_IO_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <sys/types.h>
#include <vector>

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

// The files that touchpanel writes (a recording, a dump, a picture), kept
// safe: a recording from the field may be the only one there is.
//
//   - "-" is standard output;
//   - an output that is the same file as one of the command's inputs is
//     always refused, an existing regular file is replaced only when asked
//     (--force), a folder never;
//   - a new or replaced file is written under a temporary name beside it and
//     renamed over the target only once it is complete; on a failure, and
//     on SIGINT, SIGTERM or SIGHUP, the temporary file is removed, so that
//     no half-written file is ever left under the target's name;
//   - an existing FIFO or character device is written in place.
// Which file a path or a descriptor is, to tell when two are the same.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // as the person gave it
};

// False when `path` (or `fd`) cannot be looked at.
bool identify_path(const std::string &path, file_identity &identity);
bool identify_fd(int fd, const std::string &name, file_identity &identity);

struct output_file {
    std::string path;         // as given; "-" for standard output
    std::string target;       // the file it names, through a symbolic link
    std::string temporary;    // being written, renamed to `target` at the end; empty: in place
    bool may_replace = false; // --force: the end may replace a file there
    FILE *stream = nullptr;
};

// What kind of thing is written, for the refusal of a terminal.
enum output_content { output_text, output_binary };

// Checks `path` against the rules above and opens it for writing. Returns
// false with `error` saying what to do instead; then nothing is created.
//
// What is checked is what was opened: a name that leads to a terminal, a
// FIFO or a device (/dev/stdout, /dev/tty, /proc/self/fd/N) is written
// through, and a terminal takes no binary data; a symbolic link to a
// regular file leads to that file, and it is replaced beside it. A file
// that belongs to another user in a sticky folder, or a folder that may not
// be written, is refused here rather than at the end.
bool open_output(const std::string &path, const std::vector<file_identity> &inputs, bool force,
                 output_content content, output_file &output, std::string &error);

// Flushes, syncs and puts the file in place. Without --force a file that
// appeared under the name meanwhile is never replaced. False with `error`
// when that failed: when the data could not all be written the temporary
// file is removed; when only the last step failed (sync, close, putting in
// place) the complete file is kept under its temporary name, which `error`
// names.
bool finish_output(output_file &output, std::string &error);

// The same for an output whose writing failed part of the way: the first
// `whole_bytes` are kept (the rest of what went out is cut off) and put in
// place. In place (standard output, a FIFO) nothing can be cut back.
bool finish_output_cut(output_file &output, uint64_t whole_bytes, std::string &error);

// Closes and removes the temporary file: the target stays as it was.
void abandon_output(output_file &output);

// The end of a command's output: finish_output() when everything was
// `written`, else abandon_output() and false with `error` as the command set
// it (what failed).
bool end_output(output_file &output, bool written, std::string &error);

// What messages call the output: its path, or "standard output".
std::string output_name(const output_file &output);
// Where a summary says it went: "saved in PATH" or "written to standard output".
std::string where_saved(const output_file &output);

// SIGINT, SIGTERM and SIGHUP, the same for every command. At first they
// remove the temporary file of the output in progress, if there is one, and
// end the process by the signal (opening an output sets this up). A command
// that ends in order on them (record keeps what it has, play and watch say
// what they did) calls stop_on_signals(): from then on they set
// `stop_requested` and cut a wait short (poll, a sleep), and the command
// looks at it between records.
void remove_temporary_on_signals();
// Removes the temporary file of the output in progress, if there is one (a
// command that ends in a way it could not clean up after).
void remove_temporary_now();
extern volatile sig_atomic_t stop_requested;
void stop_on_signals();

} // namespace touchpanel

#endif
