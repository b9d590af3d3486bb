// The files that touchpanel and touchtargets write (a recording, a dump, a
// picture), kept safe: a recording from the field may be the only one there
// is. The rules, as docs/output-files.md states them for the user:
//
//   - "-" is standard output;
//   - an output that is the same file as one of the command's inputs is
//     always refused, an existing regular file is replaced only when asked
//     (--force), a folder never, and never a file that appeared under the
//     name while the program ran unless --force was given;
//   - a new or replaced file is written under a temporary name beside it and
//     renamed over the target only once it is complete, keeping the mode and
//     (where this process may) the owner of the file it replaces; when the
//     data could not all be written, and on a signal that ends the process
//     (process.h), the temporary file is removed, so that no half-written
//     file is ever left under the target's name (a recording keeps its
//     whole records instead: finish_output_cut);
//   - an existing FIFO, character device, terminal or descriptor of /proc is
//     written in place, never renamed over (with --force neither);
//   - a symbolic link is followed: the file it leads to is replaced, the
//     link stays.
#ifndef TOUCHTEST_OUTPUT_FILE_H
#define TOUCHTEST_OUTPUT_FILE_H

#include <stdint.h>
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

#endif
