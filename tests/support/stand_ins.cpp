/*
 * Makes FIFOs that take the place of input devices, feeds them bytes and clears them away.
 * make_stand_ins creates the folder and one FIFO of each kind in it; the descriptor kept in each
 * stand_in is what writing, queue queries and hanging up share, with -1 meaning closed.
 * remove_stand_ins may follow a make that failed part of the way, because closed devices and an
 * empty folder name are passed over.
 */
#include "stand_ins.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device_events.h"
#include "test_files.h"

const stand_in_kind touch_panel_stand_in = {"stand-in panel", "wm97xx", "--touch",
                                            "/dev/touchscreen/wm97xx", touch_record_size};
const stand_in_kind buttons_stand_in = {"stand-in buttons", "js0", "--buttons",
                                        "SDL's joystick 0 (SDL_JOYSTICK_DEVICE)",
                                        button_event_size};

bool make_stand_in(const stand_in_kind &kind, const std::string &directory, stand_in &device,
                   std::string &error)
{
    // Only the address is kept, so the kind must outlive the device.
    device.kind = &kind;
    device.path = directory + "/" + kind.fifo_name;
    if (mkfifo(device.path.c_str(), 0600) != 0) {
        error = std::string("cannot make the ") + kind.name + " " + device.path + ": " +
                strerror(errno);
        return false;
    }
    // Read-write: the open does not wait, and the FIFO keeps a writer.
    device.fd = open(device.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (device.fd < 0) {
        error = std::string("cannot open the ") + kind.name + " " + device.path + ": " +
                strerror(errno);
        return false;
    }
    return true;
}

bool make_stand_ins(stand_in_devices &devices, std::string &error)
{
    devices.directory = make_scratch_folder("stand-ins", &error);
    if (devices.directory.empty())
        return false;
    // The second FIFO is not tried when the first fails. What was already made stays in `devices`
    // for remove_stand_ins to clear.
    return make_stand_in(touch_panel_stand_in, devices.directory, devices.touch, error) &&
           make_stand_in(buttons_stand_in, devices.directory, devices.buttons, error);
}

void remove_stand_ins(stand_in_devices &devices)
{
    hang_up(devices.touch);
    hang_up(devices.buttons);
    remove_folder(devices.directory);
    devices.directory.clear();
}

bool write_stand_in(stand_in &device, const void *bytes, size_t count, std::string &error,
                    int timeout_ms)
{
    const char *name = device.kind != nullptr ? device.kind->name : "stand-in";
    const char *next = (const char *)bytes;
    while (count > 0) {
        if (device.fd < 0) {
            error = std::string("the ") + name + " is hung up: nothing more can be written to it";
            return false;
        }
        // A write may take only part of the bytes: if 4096 of 10000 go in, `next` moves on by 4096
        // and the loop carries on with the other 5904.
        ssize_t put = write(device.fd, next, count);
        if (put > 0) {
            next += put;
            count -= (size_t)put;
            continue;
        }
        // EAGAIN means that the FIFO is full, and an interrupted write can be tried again, so both
        // go on to the wait below instead of failing.
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            error = std::string("cannot write to the ") + name + ": " + strerror(errno);
            return false;
        }
        // Full: wait until the reader takes something.
        std::string why;
        int fd = device.fd;
        // The poll itself does not wait, since wait_until does the waiting. Each pass starts a new
        // wait, so the time limit applies to one stretch without progress and not to the whole
        // write.
        bool room = wait_until(
            [fd] {
                struct pollfd ready = {fd, POLLOUT, 0};
                return poll(&ready, 1, 0) > 0;
            },
            timeout_ms, why);
        if (!room) {
            // An empty `why` is taken as the time running out; otherwise it holds the reason the
            // wait gave up early.
            error = std::string("the ") + name + " stayed full" +
                    (why.empty() ? " for " + std::to_string(timeout_ms / 1000) +
                                       " s: the utility stopped reading"
                                 : ": " + why);
            return false;
        }
    }
    return true;
}

int queued_bytes(const stand_in &device)
{
    int queued = 0;
    // A device that is hung up or cannot be queried also counts as 0.
    if (device.fd < 0 || ioctl(device.fd, FIONREAD, &queued) != 0)
        return 0;
    return queued;
}

// The reader sees end of file only when no writer is left. That is why the FIFO is opened
// close-on-exec: a program started meanwhile would otherwise hold a copy of the descriptor.
void hang_up(stand_in &device)
{
    if (device.fd >= 0)
        close(device.fd);
    // Makes a second call harmless; the old number may by then belong to another open file.
    device.fd = -1;
}
