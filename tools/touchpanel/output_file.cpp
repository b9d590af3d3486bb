/*
 * Opens an output so that a failed or interrupted write leaves an existing target untouched,
 * except for standard output, FIFOs and character devices, which are written in place. open_output
 * picks the way of writing and leaves a stream to write to; the caller then calls finish_output to
 * put the data in place, or abandon_output to drop it. An empty `temporary` marks writing in
 * place, and both closing functions go by it. A static copy of the temporary name is shared with
 * the signal handler; there is one slot, so the handler knows only the latest output opened.
 */
#include "output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Follows symbolic links, so a link and its target give the same identity. Device and inode are
// needed together, because an inode number is unique only within its device. `identity` is left
// alone on failure.
bool identify_path(const std::string &path, file_identity &identity)
{
    struct stat about;
    if (stat(path.c_str(), &about) != 0)
        return false;
    identity.device = about.st_dev;
    identity.inode = about.st_ino;
    identity.name = path;
    return true;
}

// A descriptor carries no name, so the caller gives the one to show in messages.
bool identify_fd(int fd, const std::string &name, file_identity &identity)
{
    struct stat about;
    if (fstat(fd, &about) != 0)
        return false;
    identity.device = about.st_dev;
    identity.inode = about.st_ino;
    identity.name = name;
    return true;
}

// The temporary file being written, for the signal handler (which may use
// no more than this fixed buffer and unlink).
static char temporary_in_progress[PATH_MAX];

static void remove_and_end(int signal_number)
{
    if (temporary_in_progress[0] != '\0')
        unlink(temporary_in_progress);
    // The signal is blocked while its handler runs, so the raised one waits until the return and
    // then meets the default action: the parent sees a process ended by that signal, not an
    // ordinary exit.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void remove_temporary_on_signals()
{
    struct sigaction removal = {};
    removal.sa_handler = remove_and_end;
    sigemptyset(&removal.sa_mask);
    for (int each : {SIGINT, SIGTERM, SIGHUP})
        sigaction(each, &removal, nullptr);
}

// Clearing the first byte is enough, since the handler tests only that one.
static void forget_temporary()
{
    temporary_in_progress[0] = '\0';
}

static const char *content_name(output_content content)
{
    return content == output_binary ? "binary data" : "text";
}

bool open_output(const std::string &path, const std::vector<file_identity> &inputs, bool force,
                 output_content content, output_file &output, std::string &error)
{
    // Starting from an empty output means that after a refusal the stream is null and no temporary
    // is named, so abandon_output then has nothing to close or unlink.
    output = output_file();
    output.path = path;
    const bool to_standard_output = path == "-";
    const std::string shown = to_standard_output ? "standard output" : path;

    struct stat about;
    bool exists =
        to_standard_output ? fstat(STDOUT_FILENO, &about) == 0 : stat(path.c_str(), &about) == 0;
    // ENOENT only means a new file is to be made; any other failure, such as a folder that may not
    // be searched, ends here.
    if (!exists && errno != ENOENT) {
        error = "cannot use " + shown + ": " + strerror(errno);
        return false;
    }
    if (exists) {
        // This comes before the branches for standard output and `force`, so neither a shell
        // redirection onto an input nor --force gets past it.
        for (const file_identity &input : inputs)
            if (input.device == about.st_dev && input.inode == about.st_ino) {
                error = "will not write " + shown + ": it is " +
                        (input.name == shown ? "" : "the same file as ") + "the input " +
                        (input.name == shown ? "" : input.name + " ") +
                        "(and would be lost); give another file to write";
                return false;
            }
    }
    if (to_standard_output) {
        if (content == output_binary && isatty(STDOUT_FILENO)) {
            error = "standard output is a terminal, which is no place for " +
                    std::string(content_name(content)) +
                    ": redirect it to a file or a pipe, or give a file name";
            return false;
        }
        output.stream = stdout;
        return true;
    }
    if (exists && S_ISDIR(about.st_mode)) {
        error = path + " is a folder: give the name of a file to write";
        return false;
    }
    if (exists && (S_ISFIFO(about.st_mode) || S_ISCHR(about.st_mode))) {
        // Without O_NONBLOCK, opening a FIFO waits here until a reader opens it. O_NOCTTY keeps a
        // terminal device from becoming the controlling terminal.
        int fd = open(path.c_str(), O_WRONLY | O_NOCTTY);
        if (fd < 0 || (output.stream = fdopen(fd, "w")) == nullptr) {
            error = "cannot open " + path + ": " + strerror(errno);
            if (fd >= 0)
                close(fd);
            return false;
        }
        return true;
    }
    if (exists && !S_ISREG(about.st_mode)) {
        error = path + " is neither a regular file nor a FIFO: give another file to write";
        return false;
    }
    if (exists && !force) {
        error = path + " exists: give --force to replace it, or another name";
        return false;
    }

    // The temporary lies in the target's own folder because rename cannot cross file systems.
    std::string pattern = path + ".partial-XXXXXX";
    // The name and its final NUL must fit the handler's buffer: with a PATH_MAX of 4096 and a
    // suffix of 15 characters, a path of 4080 passes and one of 4081 is refused.
    if (pattern.size() >= sizeof temporary_in_progress) {
        error = "cannot write " + path + ": the name is too long";
        return false;
    }
    // mkstemp writes the chosen letters over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    remove_temporary_on_signals();
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + strerror(errno) +
                " (is its folder there, and may you write in it?)";
        return false;
    }
    memcpy(temporary_in_progress, name.data(), name.size());
    output.temporary = name.data();
    // mkstemp makes the file readable by its owner alone: a replaced file
    // keeps its mode, a new one gets the usual.
    mode_t mode;
    if (exists) {
        mode = about.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is put back at once. With a mask of 022,
        // 0666 becomes 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    output.stream = fdopen(fd, "w");
    if (output.stream == nullptr) {
        error = "cannot write " + path + ": " + strerror(errno);
        // No stream took over the descriptor, so it is closed here; abandon_output sees a null
        // stream and only removes the file.
        close(fd);
        abandon_output(output);
        return false;
    }
    return true;
}

// The steps run in a fixed order: flush, sync, close, rename. The first failure sets the errno
// reported, and a failure at any step before the rename leaves the target as it was.
bool finish_output(output_file &output, std::string &error)
{
    if (output.stream == nullptr) {
        error = "cannot write " + output.path + ": it is not open";
        return false;
    }
    const std::string shown = output.path == "-" ? "standard output" : output.path;
    bool written = fflush(output.stream) == 0;
    int failure = errno;
    if (output.stream == stdout) {
        output.stream = nullptr;
        if (!written)
            error = "cannot write to " + shown + ": " + strerror(failure);
        return written;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file. Outputs written in place are not synced.
    if (written && !output.temporary.empty() && fsync(fileno(output.stream)) != 0) {
        written = false;
        failure = errno;
    }
    // fclose stands first in the condition so that the stream is closed even after an earlier
    // failure, whose errno is then kept.
    if (fclose(output.stream) != 0 && written) {
        written = false;
        failure = errno;
    }
    output.stream = nullptr;
    if (written && !output.temporary.empty() &&
        rename(output.temporary.c_str(), output.path.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        error = "cannot write " + shown + ": " + strerror(failure);
        abandon_output(output);
        return false;
    }
    output.temporary.clear();
    forget_temporary();
    return true;
}

// May be called twice: the first call clears both the stream and the temporary name. Standard
// output is never closed here.
void abandon_output(output_file &output)
{
    if (output.stream != nullptr && output.stream != stdout)
        fclose(output.stream);
    output.stream = nullptr;
    if (!output.temporary.empty())
        unlink(output.temporary.c_str());
    output.temporary.clear();
    forget_temporary();
}
