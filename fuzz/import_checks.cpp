// `touchpanel import` over any bytes, as a user runs it: the bytes are its
// input file, its command line is parsed as the program parses it, and it
// writes to standard output ('-'); both standard streams go to files in
// memory for the call, and the model (recording_checks.h) is checked on
// its status and what they hold. Only the command's entry is used, so that
// however import reads its input, the check stays the same.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "options.h"
#include "recording.h"
#include "recording_checks.h"

// Where the sanitizers write their reports (their interface, weak: a build
// without them has none): to the standard error the process had before
// the call, not into the file in memory that stands for it.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace
{

struct import_run {
    std::string folder; // the input's
    std::string input;  // its path, which the messages name
    int out = -1, err = -1;
    int saved_out = -1, saved_err = -1;
};

void remove_run_place();

import_run &run_place()
{
    static import_run place;
    if (place.out >= 0)
        return place;
    char folder[] = "/tmp/touchpanel-fuzz-import-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        perror("import check: cannot make a folder for the input");
        abort();
    }
    place.folder = folder;
    place.input = place.folder + "/fuzzed.input";
    place.out = memfd_create("import standard output", MFD_CLOEXEC);
    place.err = memfd_create("import standard error", MFD_CLOEXEC);
    place.saved_out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 10);
    place.saved_err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    if (place.out < 0 || place.err < 0 || place.saved_out < 0 || place.saved_err < 0) {
        perror("import check: cannot set up the standard streams");
        abort();
    }
    if (__sanitizer_set_report_fd != nullptr)
        __sanitizer_set_report_fd((void *)(intptr_t)place.saved_err);
    atexit(remove_run_place);
    return place;
}

// Nothing of the checks is left in /tmp once the process ends.
void remove_run_place()
{
    import_run &place = run_place();
    unlink(place.input.c_str());
    rmdir(place.folder.c_str());
}

bool write_file(const std::string &path, const std::string &data)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = write(fd, data.data(), data.size()) == (ssize_t)data.size();
    return close(fd) == 0 && written;
}

// What the memory file holds, and empties it for the next call.
std::string taken(int fd)
{
    std::string data;
    char chunk[65536];
    ssize_t got;
    for (off_t at = 0; (got = pread(fd, chunk, sizeof chunk, at)) > 0; at += got)
        data.append(chunk, (size_t)got);
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        perror("import check: cannot empty a standard stream's file");
        abort();
    }
    return data;
}

bool has_control_byte(const std::string &text)
{
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
            return true;
    return false;
}

} // namespace

const char *import_form_opening(import_form form)
{
    switch (form) {
    case import_evemu:
        return "# EVEMU 1.3\n";
    case import_evtest:
        return "Input driver version is 1.0.1\n";
    case import_libinput:
        return "# libinput record\nversion: 1\nndevices: 1\n";
    }
    return "";
}

std::string check_import(const std::string &file)
{
    import_run &place = run_place();
    if (!write_file(place.input, file)) {
        perror("import check: cannot write the input");
        abort();
    }
    std::string in = place.input, out = "-", command = touchpanel::import_command.name;
    char *argv[] = {&command[0], &in[0], &out[0], nullptr};
    touchpanel::set_command_name(touchpanel::import_command.name);
    touchpanel::option_values values;
    touchpanel::parse_command_line(touchpanel::import_command, 3, argv, values);

    fflush(stdout);
    fflush(stderr);
    dup2(place.out, STDOUT_FILENO);
    dup2(place.err, STDERR_FILENO);
    clearerr(stdout);
    int status = touchpanel::import_command.run(values);
    fflush(stdout);
    fflush(stderr);
    dup2(place.saved_out, STDOUT_FILENO);
    dup2(place.saved_err, STDERR_FILENO);
    clearerr(stdout);
    const std::string output = taken(place.out), messages = taken(place.err);

    if (has_control_byte(messages))
        return "a message carries a control byte: '" + messages + "'";
    if (status == 1) {
        const std::string prefix = touchpanel::message_prefix() + ": ";
        if (messages.compare(0, prefix.size(), prefix) != 0)
            return "a refusal does not start with '" + prefix + "': '" + messages + "'";
        if (messages.find(place.input) == std::string::npos)
            return "a refusal does not name the input: '" + messages + "'";
        return "";
    }
    if (status != 0)
        return "import ended with " + std::to_string(status);

    size_t lines = 0;
    for (char c : file)
        lines += c == '\n';
    recording_reader reader;
    std::string error;
    if (!open_recording_data(output, "imported.tps", 10000, reader, error))
        return "what import wrote is refused: " + error;
    if (reader.format != recording_timed || reader.guided)
        return "import wrote no timed recording";
    size_t records = 0;
    timed_record record;
    int got;
    while ((got = read_record(reader, record, error)) == 1)
        ++records;
    close_recording(reader);
    if (got != 0)
        return "what import wrote is refused at record " + std::to_string(records + 1) + ": " +
               error;
    if (records == 0)
        return "import wrote a recording without a record, with status 0";
    if (records > 2 * (lines + 1))
        return "import wrote " + std::to_string(records) + " records from " +
               std::to_string(lines + 1) + " lines";
    return "";
}
