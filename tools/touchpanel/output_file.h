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
#ifndef TOUCHPANEL_OUTPUT_FILE_H
#define TOUCHPANEL_OUTPUT_FILE_H

#include <stdio.h>
#include <sys/types.h>

#include <string>
#include <vector>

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
    std::string path;      // as given; "-" for standard output
    std::string temporary; // being written, renamed to `path` at the end; empty: in place
    FILE *stream = nullptr;
};

// What kind of thing is written, for the refusal of a terminal.
enum output_content { output_text, output_binary };

// Checks `path` against the rules above and opens it for writing. Returns
// false with `error` saying what to do instead; then nothing is created.
bool open_output(const std::string &path, const std::vector<file_identity> &inputs, bool force,
                 output_content content, output_file &output, std::string &error);

// Flushes, syncs and renames into place. False with `error` (and the
// temporary file removed) when the data could not all be written.
bool finish_output(output_file &output, std::string &error);

// Closes and removes the temporary file: the target stays as it was.
void abandon_output(output_file &output);

// Removes the temporary file of the output in progress, if there is one,
// when one of these signals arrives, then ends by the signal. Opening an
// output installs it; a command that handles a signal itself (record stops
// on SIGINT) sets its own handler afterwards.
void remove_temporary_on_signals();

#endif
