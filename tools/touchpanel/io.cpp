#include "io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace touchpanel
{

int open_device_input(const std::string &path, std::string &name, std::string &error)
{
    name = path == "-" ? "standard input" : path;
    struct stat about;
    if (path == "-") {
        if (fstat(STDIN_FILENO, &about) == 0 && S_ISREG(about.st_mode)) {
            error = "standard input is a regular file, not a device: to read a recording, give "
                    "it to touchpanel dump or play";
            return -1;
        }
        return STDIN_FILENO;
    }
    if (stat(path.c_str(), &about) != 0) {
        error = "cannot open " + path + ": " + strerror(errno);
        return -1;
    }
    if (S_ISDIR(about.st_mode)) {
        error = path + " is a folder, not a device";
        return -1;
    }
    if (S_ISREG(about.st_mode)) {
        error = path + " is a regular file, not a device: give the panel's node or the " +
                "stand-in's FIFO; a recording is read by touchpanel dump, play and plot";
        return -1;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        error = "cannot open " + path + ": " + strerror(errno);
    return fd;
}

bool open_device_output(device_output &output, const std::string &path, bool make_fifo,
                        std::string &error)
{
    output.path = path;
    output.is_fifo = false;
    if (path == "-") {
        if (isatty(STDOUT_FILENO)) {
            error = "standard output is a terminal, which is no place for records: "
                    "redirect it to a file or a pipe, or give the stand-in panel's FIFO";
            return false;
        }
        output.path = "standard output";
        output.fd = STDOUT_FILENO;
        signal(SIGPIPE, SIG_IGN);
        return true;
    }
    struct stat about;
    bool exists = stat(path.c_str(), &about) == 0;
    if (!exists && errno == ENOENT && make_fifo) {
        if (mkfifo(path.c_str(), 0666) != 0) {
            error = "cannot make the FIFO " + path + ": " + strerror(errno);
            return false;
        }
        exists = stat(path.c_str(), &about) == 0;
    }
    if (!exists) {
        error = "cannot use " + path + ": " + strerror(errno) +
                (errno == ENOENT ? " (make the stand-in panel's FIFO first: mkfifo " + path +
                                       ", or give --make-fifo)"
                                 : std::string());
        return false;
    }
    if (S_ISDIR(about.st_mode)) {
        error = path + " is a folder, not a device: give the stand-in panel's FIFO";
        return false;
    }
    if (S_ISREG(about.st_mode)) {
        error = path + " is a regular file, not a device: give the stand-in panel's FIFO " +
                "(mkfifo PATH, or --make-fifo), a character device, or - for standard output";
        return false;
    }
    if (!S_ISFIFO(about.st_mode) && !S_ISCHR(about.st_mode)) {
        error = path + " is neither a FIFO nor a character device";
        return false;
    }
    output.is_fifo = S_ISFIFO(about.st_mode);
    output.fd = output.is_fifo ? open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)
                               : open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (output.fd < 0) {
        error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    // A reader that has gone shows as a failed write, not as a signal.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

volatile sig_atomic_t stop_requested = 0;

// Bytes in the FIFO that nobody has read yet.
static int queued_bytes(int fd)
{
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) < 0)
        return -1;
    return queued;
}

// How long nothing has been taken out of a full FIFO: the time starts again
// whenever its reader takes some, however slowly it reads.
struct stall_watch {
    int64_t since = -1;
    int last_queued = -1;
};

// Looks at the FIFO once more; true when it has stalled for the timeout.
static bool stalled(device_output &output, stall_watch &watch, int queued)
{
    int64_t now = now_us();
    if (watch.since < 0 || (queued >= 0 && queued < watch.last_queued))
        watch.since = now;
    watch.last_queued = queued;
    return output.stall_timeout_ms > 0 &&
           now - watch.since >= (int64_t)output.stall_timeout_ms * 1000;
}

static std::string seconds_text(int ms)
{
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%g", ms / 1000.0);
    return seconds;
}

bool write_device(device_output &output, const void *bytes, size_t count, std::string &error)
{
    stall_watch watch;
    for (;;) {
        ssize_t written = write(output.fd, bytes, count);
        if (written == (ssize_t)count)
            return true;
        if (written >= 0) {
            error = "cannot write a record to " + output.path + ": it took only part of one";
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            error = "cannot write a record to " + output.path + ": " + strerror(errno);
            return false;
        }
        // The FIFO is full. Wait while the reader takes records out of it.
        if (stalled(output, watch, queued_bytes(output.fd))) {
            error = "nobody reads " + output.path + ": it has been full for " +
                    seconds_text(output.stall_timeout_ms) +
                    " s with nothing taken out.\n"
                    "  Start the utility on it (touchtest-sandbox --touch " +
                    output.path +
                    " -- ./touchtest) or a recorder (touchpanel record), "
                    "or give --stall-timeout 0 to wait for ever.";
            return false;
        }
        struct pollfd wait_for = {output.fd, POLLOUT, 0};
        poll(&wait_for, 1, 100);
    }
}

bool drain_device_output(device_output &output, size_t record_size, std::string &error)
{
    // Stopped by a signal: the person asked for it to end now.
    if (!output.is_fifo || stop_requested)
        return true;
    stall_watch watch;
    for (;;) {
        int queued = queued_bytes(output.fd);
        if (queued <= 0 || stop_requested)
            return true;
        if (stalled(output, watch, queued)) {
            size_t records = ((size_t)queued + record_size - 1) / record_size;
            error = "nobody read the last " + std::to_string(records) +
                    (records == 1 ? " record" : " records") + " from " + output.path + " in " +
                    seconds_text(output.stall_timeout_ms) +
                    " s: they are lost with its closing (is the utility or a recorder reading it?)";
            return false;
        }
        struct timespec a_while = {0, 10 * 1000 * 1000};
        nanosleep(&a_while, nullptr);
    }
}

void close_device_output(device_output &output)
{
    if (output.fd >= 0 && output.fd != STDOUT_FILENO)
        close(output.fd);
    output.fd = -1;
}

bool send_button(device_output &buttons, uint8_t button, bool pressed, std::string &error)
{
    uint8_t event[8];
    encode_button_event((uint32_t)(now_us() / 1000), button, pressed, event);
    return write_device(buttons, event, sizeof event, error);
}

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

static void request_stop(int)
{
    stop_requested = 1;
}

void stop_on_signals()
{
    struct sigaction stop = {};
    stop.sa_handler = request_stop; // no SA_RESTART: the waits return
    sigemptyset(&stop.sa_mask);
    for (int each : {SIGINT, SIGTERM, SIGHUP})
        sigaction(each, &stop, nullptr);
}

static void forget_temporary()
{
    temporary_in_progress[0] = '\0';
}

void remove_temporary_now()
{
    if (temporary_in_progress[0] != '\0')
        unlink(temporary_in_progress);
    forget_temporary();
}

static const char *content_name(output_content content)
{
    return content == output_binary ? "binary data" : "text";
}

static std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the symbolic links of `path` to the name they end at (which need
// not exist). `through_proc` tells whether the way went through /proc (the
// descriptors of a process, /dev/stdout among them), which names no file to
// replace but one already open.
static bool follow_links(const std::string &path, std::string &end, bool &through_proc)
{
    end = path;
    through_proc = path.compare(0, 6, "/proc/") == 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat about;
        if (lstat(end.c_str(), &about) != 0 || !S_ISLNK(about.st_mode))
            return true;
        char target[PATH_MAX];
        ssize_t length = readlink(end.c_str(), target, sizeof target - 1);
        if (length < 0)
            return true;
        target[length] = '\0';
        end = target[0] == '/' ? std::string(target) : folder_of(end) + "/" + target;
        if (end.compare(0, 6, "/proc/") == 0)
            through_proc = true;
    }
    errno = ELOOP;
    return false;
}

// The temporary file's name pattern beside `target`: the target's name and
// a suffix, or a short name of its own where that would be too long a name.
static std::string temporary_pattern(const std::string &target)
{
    size_t slash = target.rfind('/');
    size_t base = slash == std::string::npos ? target.size() : target.size() - slash - 1;
    const char suffix[] = ".partial-XXXXXX";
    if (base + sizeof suffix - 1 <= NAME_MAX)
        return target + suffix;
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
           ".touchpanel-XXXXXX";
}

bool open_output(const std::string &path, const std::vector<file_identity> &inputs, bool force,
                 output_content content, output_file &output, std::string &error)
{
    output = output_file();
    output.path = path;
    output.may_replace = force;
    const bool to_standard_output = path == "-";
    const std::string shown = to_standard_output ? "standard output" : path;

    bool through_proc = false;
    output.target = path;
    if (!to_standard_output && !follow_links(path, output.target, through_proc)) {
        error = "cannot use " + path + ": " + strerror(errno);
        return false;
    }
    struct stat about;
    bool exists = to_standard_output
                      ? fstat(STDOUT_FILENO, &about) == 0
                      : stat((through_proc ? path : output.target).c_str(), &about) == 0;
    if (!exists && (errno != ENOENT || through_proc)) {
        error = "cannot use " + shown + ": " + strerror(errno);
        return false;
    }
    if (exists) {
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
    // A FIFO, a device, a terminal, or a descriptor already open (whatever
    // it leads to) is written through, as it is.
    if (exists && (S_ISFIFO(about.st_mode) || S_ISCHR(about.st_mode) || S_ISSOCK(about.st_mode) ||
                   through_proc)) {
        int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | (S_ISREG(about.st_mode) ? O_APPEND : 0));
        if (fd < 0) {
            error = "cannot open " + path + ": " + strerror(errno);
            return false;
        }
        if (content == output_binary && isatty(fd)) {
            close(fd);
            error = path + " is a terminal, which is no place for " +
                    std::string(content_name(content)) +
                    ": redirect it to a file or a pipe, or give a file name";
            return false;
        }
        if ((output.stream = fdopen(fd, "w")) == nullptr) {
            error = "cannot open " + path + ": " + strerror(errno);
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
    const std::string folder = folder_of(output.target);
    if (folder == "/dev" || folder.compare(0, 5, "/dev/") == 0) {
        error = "will not make a file in " + folder + " (" + path +
                " is no device there): give a file elsewhere";
        return false;
    }
    // What would fail only at the end, after the whole recording: a folder
    // that may not be written, and in a sticky folder (/tmp) another user's
    // file, which only its owner may replace.
    struct stat folder_about;
    if (stat(folder.c_str(), &folder_about) == 0 && exists && (folder_about.st_mode & S_ISVTX) &&
        geteuid() != 0 && about.st_uid != geteuid() && folder_about.st_uid != geteuid()) {
        error = "cannot replace " + path + ": it belongs to another user, in " + folder +
                ", where only a file's owner may replace it; give another name";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0 && errno != ENOENT) {
        error = "cannot write " + path + ": " + strerror(errno) + " to write in " + folder +
                "; give a file in a folder of yours";
        return false;
    }

    std::string pattern = temporary_pattern(output.target);
    if (pattern.size() >= sizeof temporary_in_progress) {
        error = "cannot write " + path + ": the name is too long";
        return false;
    }
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    remove_temporary_on_signals();
    // A signal between the file's creation and its name reaching the
    // handler would leave the file behind: it waits until both are done.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int each : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, each);
    sigprocmask(SIG_BLOCK, &stops, &before);
    int fd = mkstemp(name.data());
    int made = errno;
    if (fd >= 0)
        memcpy(temporary_in_progress, name.data(), name.size());
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        error = "cannot write " + path + ": " + strerror(made) +
                (made == ENAMETOOLONG ? " (give a shorter name)"
                                      : " (is its folder there, and may you write in it?)");
        return false;
    }
    output.temporary = name.data();
    // mkstemp makes the file its maker's, readable by them alone: a replaced
    // file keeps its mode, and its owner and group where this process may
    // give them; a new one gets the usual.
    mode_t mode;
    if (exists) {
        mode = about.st_mode & 07777;
        if (fchown(fd, about.st_uid, about.st_gid) != 0 && fchown(fd, (uid_t)-1, about.st_gid)) {
            // Not allowed: the file becomes this user's, as any new file.
        }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    output.stream = fdopen(fd, "w");
    if (output.stream == nullptr) {
        error = "cannot write " + path + ": " + strerror(errno);
        close(fd);
        abandon_output(output);
        return false;
    }
    return true;
}

// Puts the complete temporary file in place: over whatever is there with
// --force, else only where nothing is (a file that appeared meanwhile stays).
static int put_in_place(const output_file &output)
{
    if (output.may_replace)
        return rename(output.temporary.c_str(), output.target.c_str()) == 0 ? 0 : errno;
    if (renameat2(AT_FDCWD, output.temporary.c_str(), AT_FDCWD, output.target.c_str(),
                  RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a second name, then the first goes.
    if (link(output.temporary.c_str(), output.target.c_str()) != 0)
        return errno;
    unlink(output.temporary.c_str());
    return 0;
}

// The end of a file written whole up to here: synced, closed, put in place.
static bool close_and_put_in_place(output_file &output, std::string &error)
{
    const std::string shown = output_name(output);
    int failure = 0;
    if (!output.temporary.empty() && fsync(fileno(output.stream)) != 0)
        failure = errno;
    if (fclose(output.stream) != 0 && failure == 0)
        failure = errno;
    output.stream = nullptr;
    if (failure == 0 && !output.temporary.empty())
        failure = put_in_place(output);
    if (failure != 0 && output.temporary.empty()) {
        error = "cannot write " + shown + ": " + strerror(failure);
        return false;
    }
    if (failure != 0) {
        // Everything was written: the data is kept where it is.
        if (failure == EEXIST)
            error = output.path + " appeared while this ran, and is left as it is; what was " +
                    "written is kept in " + output.temporary + " (give --force to replace a file)";
        else
            error = "cannot put " + output.path + " in place: " + strerror(failure) +
                    "; what was written is kept in " + output.temporary +
                    " (move it where it belongs)";
        output.temporary.clear();
        forget_temporary();
        return false;
    }
    output.temporary.clear();
    forget_temporary();
    return true;
}

bool finish_output(output_file &output, std::string &error)
{
    if (output.stream == nullptr) {
        error = "cannot write " + output.path + ": it is not open";
        return false;
    }
    const std::string shown = output_name(output);
    bool written = fflush(output.stream) == 0;
    int failure = errno;
    if (output.stream == stdout) {
        output.stream = nullptr;
        if (!written)
            error = "cannot write to " + shown + ": " + strerror(failure);
        return written;
    }
    if (!written) {
        error = "cannot write " + shown + ": " + strerror(failure);
        abandon_output(output);
        return false;
    }
    return close_and_put_in_place(output, error);
}

bool finish_output_cut(output_file &output, uint64_t whole_bytes, std::string &error)
{
    if (output.stream == nullptr) {
        error = "cannot write " + output.path + ": it is not open";
        return false;
    }
    // What did not go out is dropped, and what went out past the whole part
    // is cut off.
    __fpurge(output.stream);
    if (output.stream == stdout) {
        output.stream = nullptr;
        return true;
    }
    if (!output.temporary.empty() && ftruncate(fileno(output.stream), (off_t)whole_bytes) != 0) {
        error = "cannot cut " + output.temporary + " back to its whole records: " + strerror(errno);
        fclose(output.stream);
        output.stream = nullptr;
        output.temporary.clear();
        forget_temporary();
        return false;
    }
    return close_and_put_in_place(output, error);
}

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

bool end_output(output_file &output, bool written, std::string &error)
{
    if (written)
        return finish_output(output, error);
    abandon_output(output);
    return false;
}

std::string output_name(const output_file &output)
{
    return output.path == "-" ? "standard output" : output.path;
}

std::string where_saved(const output_file &output)
{
    return (output.path == "-" ? "written to " : "saved in ") + output_name(output);
}

} // namespace touchpanel
