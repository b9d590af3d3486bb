/*
 * Opens the descriptors that touch records are read from and written to, and carries each record
 * out whole. An output goes through open, any number of writes, a drain and then a close, with the
 * descriptor, path, FIFO flag and stall timeout held in its device_output. Both the write loop and
 * the drain measure a reader's progress by the FIFO's queued byte count, and give up once it has
 * stood still for the timeout. Failures come back as a return value plus a message in the error
 * argument.
 */
#include "io.h"

#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace touchpanel
{

// Returns a descriptor, or -1 with the error set. The name is filled in before any check, so it is
// usable in messages after a failure too.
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
    // O_NONBLOCK lets a FIFO open at once even when nobody writes to it yet, and later reads on
    // this descriptor do not block either. O_NOCTTY keeps a terminal device from becoming the
    // controlling terminal.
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
        // The FIFO flag stays false here even if standard output is a pipe, so the drain returns
        // at once for it.
        output.path = "standard output";
        output.fd = STDOUT_FILENO;
        return true;
    }
    struct stat about;
    bool exists = stat(path.c_str(), &about) == 0;
    if (!exists && errno == ENOENT && make_fifo) {
        if (mkfifo(path.c_str(), 0666) != 0) {
            error = "cannot make the FIFO " + path + ": " + strerror(errno);
            return false;
        }
        // Looks again because the checks below need the new node's type; if this fails, errno now
        // describes this second look.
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
    // A non-blocking write-only open of a FIFO fails while it has no reader; read-write lets Linux
    // open it before the reader starts. Non-blocking mode makes a full FIFO report EAGAIN, which
    // the stall timing in write_device depends on.
    output.fd = output.is_fifo ? open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)
                               : open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (output.fd < 0) {
        error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    // A reader that has gone shows as a failed write (EPIPE), not as a
    // signal: the process's policy (process.h) sees to it.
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

// How long nothing has been taken out of a full FIFO: the time starts again
// whenever its reader takes some, however slowly it reads.
struct stall_watch {
    int64_t since = -1;
    int last_queued = -1;
};

// Looks at the FIFO once more; true when it has stalled for the timeout.
static bool stalled(device_output &output, stall_watch &watch, int queued)
{
    // The first call just starts the clock. With a 2000 ms timeout, a count standing at 4096 bytes
    // stalls after 2,000,000 us, while a fall to 4080 starts the wait afresh. A failed count (-1)
    // does not restart it, and a timeout of 0 never stalls.
    int64_t now = now_us();
    if (watch.since < 0 || (queued >= 0 && queued < watch.last_queued))
        watch.since = now;
    watch.last_queued = queued;
    return output.stall_timeout_ms > 0 &&
           now - watch.since >= (int64_t)output.stall_timeout_ms * 1000;
}

// Gives seconds without trailing zeros: 2500 becomes "2.5" and 10000 becomes "10".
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
        // The record goes out in a single write, since a partial one would leave the reader out of
        // step. A pipe takes up to PIPE_BUF bytes whole or, when non-blocking, refuses them with
        // EAGAIN, so retrying the full record duplicates nothing.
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
        // The 100 ms limit brings the loop back to the stall check even if no room appears. The
        // result is not needed, as the next write shows whether there is space.
        poll(&wait_for, 1, 100);
    }
}

// Call this before close_device_output: a FIFO's unread bytes are discarded when its last
// descriptor closes. The record size must not be zero, as it is a divisor below.
bool drain_device_output(device_output &output, size_t record_size, std::string &error)
{
    // Stopped by a signal: the person asked for it to end now.
    if (!output.is_fifo || stop_requested)
        return true;
    stall_watch watch;
    for (;;) {
        int queued = queued_bytes(output.fd);
        // A count that cannot be read (-1) ends the wait as success, just like an empty FIFO.
        if (queued <= 0 || stop_requested)
            return true;
        if (stalled(output, watch, queued)) {
            // Rounds up so that a partly read record counts as lost: 20 bytes left of 8-byte
            // records give (20 + 7) / 8 = 3.
            size_t records = ((size_t)queued + record_size - 1) / record_size;
            error = "nobody read the last " + std::to_string(records) +
                    (records == 1 ? " record" : " records") + " from " + output.path + " in " +
                    seconds_text(output.stall_timeout_ms) +
                    " s: they are lost with its closing (is the utility or a recorder reading it?)";
            return false;
        }
        // Polls the count every 10 ms, since poll() reports room for writing, not emptiness. A
        // signal cuts the sleep short, and the loop then checks for a stop.
        struct timespec a_while = {0, 10 * 1000 * 1000};
        nanosleep(&a_while, nullptr);
    }
}

// Standard output is left open because it was not opened here. Resetting the descriptor to -1
// makes a second call harmless.
void close_device_output(device_output &output)
{
    if (output.fd >= 0 && output.fd != STDOUT_FILENO)
        close(output.fd);
    output.fd = -1;
}

bool send_button(device_output &buttons, uint8_t button, bool pressed, std::string &error)
{
    uint8_t event[8];
    // The millisecond time is cut to 32 bits, so it wraps to zero about every 49.7 days.
    encode_button_event((uint32_t)(now_us() / 1000), button, pressed, event);
    return write_device(buttons, event, sizeof event, error);
}

} // namespace touchpanel
