#include "io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int64_t now_us()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

void sleep_until_us(int64_t moment_us)
{
    struct timespec t;
    t.tv_sec = (time_t)(moment_us / 1000000);
    t.tv_nsec = (long)(moment_us % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

bool sleep_until_us_unless(int64_t moment_us, const volatile sig_atomic_t &stop)
{
    struct timespec t;
    t.tv_sec = (time_t)(moment_us / 1000000);
    t.tv_nsec = (long)(moment_us % 1000000) * 1000;
    while (!stop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
    return !stop;
}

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

// Bytes in the FIFO that nobody has read yet.
static int queued_bytes(int fd)
{
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) < 0)
        return -1;
    return queued;
}

bool write_device(device_output &output, const void *bytes, size_t count, std::string &error)
{
    int64_t stalled_since = -1;
    int last_queued = -1;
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
        int queued = queued_bytes(output.fd);
        int64_t now = now_us();
        if (stalled_since < 0 || (queued >= 0 && queued < last_queued))
            stalled_since = now;
        last_queued = queued;
        if (output.stall_timeout_ms > 0 &&
            now - stalled_since >= (int64_t)output.stall_timeout_ms * 1000) {
            char seconds[32];
            snprintf(seconds, sizeof seconds, "%g", output.stall_timeout_ms / 1000.0);
            error = "nobody reads " + output.path + ": it has been full for " + seconds +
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

volatile sig_atomic_t stop_requested = 0;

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

static const char *content_name(output_content content)
{
    return content == output_binary ? "binary data" : "text";
}

bool open_output(const std::string &path, const std::vector<file_identity> &inputs, bool force,
                 output_content content, output_file &output, std::string &error)
{
    output = output_file();
    output.path = path;
    const bool to_standard_output = path == "-";
    const std::string shown = to_standard_output ? "standard output" : path;

    struct stat about;
    bool exists =
        to_standard_output ? fstat(STDOUT_FILENO, &about) == 0 : stat(path.c_str(), &about) == 0;
    if (!exists && errno != ENOENT) {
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
    if (exists && (S_ISFIFO(about.st_mode) || S_ISCHR(about.st_mode))) {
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

    std::string pattern = path + ".partial-XXXXXX";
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
                " (is its folder there, and may you write in it?)";
        return false;
    }
    output.temporary = name.data();
    // mkstemp makes the file readable by its owner alone: a replaced file
    // keeps its mode, a new one gets the usual.
    mode_t mode;
    if (exists) {
        mode = about.st_mode & 07777;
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
    if (written && !output.temporary.empty() && fsync(fileno(output.stream)) != 0) {
        written = false;
        failure = errno;
    }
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
