/*
 * Opens a FIFO, a character device or standard output and writes records to it whole.
 * open_device_output fills in the device_output that write_device and close_device_output then
 * use. A FIFO is opened without blocking, so a full one comes back to write_device as EAGAIN, and
 * that function does the waiting and decides when to give up. The caller sets stall_timeout_ms;
 * opening leaves it alone.
 */
#include "device_output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"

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
        // Asks again because the checks below need the type of the FIFO just made, which the
        // failed first call did not supply.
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
    // On Linux, O_RDWR opens a FIFO at once even with no reader, where O_WRONLY with O_NONBLOCK
    // would fail. This descriptor then counts as a reader itself, so an absent one shows as a FIFO
    // that stays full.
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

// Returns true only when all the bytes went out in one write. A partial write is an error and is
// not continued, since the reader would lose its place between records.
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
        // The clock starts when the FIFO is first found full and starts again whenever fewer bytes
        // are queued than last time, so a slow reader is not given up on. A failed count (-1)
        // never restarts it.
        if (stalled_since < 0 || (queued >= 0 && queued < last_queued))
            stalled_since = now;
        last_queued = queued;
        // The limit is in milliseconds and the clock in microseconds: 5000 becomes 5000000. 0
        // switches it off.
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
        // The result is not needed, as the loop tries the write again either way. Waking after 100
        // ms at the latest lets the limit be checked while nobody reads.
        poll(&wait_for, 1, 100);
    }
}

void close_device_output(device_output &output)
{
    // Standard output belongs to the process and stays open. Setting fd to -1 makes a second call
    // do nothing.
    if (output.fd >= 0 && output.fd != STDOUT_FILENO)
        close(output.fd);
    output.fd = -1;
}
