/* Preload library for the tests: the touch panel's driver going wrong, each
 * fault chosen by a setting, for /dev/touchscreen/wm97xx only (other files
 * are left alone).
 *
 * TOUCHTEST_READS_FAIL_AFTER=N: once N bytes have come from the device,
 * every further read of it returns -1 with EIO at once; reads before that
 * are cut so that they never go past that byte.
 *
 * TOUCHTEST_DRIVER_HAS_NO_POLL=1: a poll of the device reports it readable
 * at once, whatever it holds, as the kernel does for a character driver
 * without a poll method. The reads are left as they are. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef int open_function(const char *path, int flags, ...);
typedef ssize_t read_function(int fd, void *buffer, size_t count);
typedef int poll_function(struct pollfd *fds, nfds_t count, int timeout_ms);

static const char device_path[] = "/dev/touchscreen/wm97xx";
static int device_fd = -1;
static long long delivered;

static int open_as(const char *name, const char *path, int flags, va_list more)
{
    open_function *real_open = (open_function *)dlsym(RTLD_NEXT, name);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(more, int) : 0;
    if (real_open == NULL) {
        errno = ENOSYS;
        return -1;
    }
    int fd = real_open(path, flags, mode);
    if (fd >= 0 && strcmp(path, device_path) == 0)
        device_fd = fd;
    return fd;
}

int open(const char *path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    int fd = open_as("open", path, flags, more);
    va_end(more);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    int fd = open_as("open64", path, flags, more);
    va_end(more);
    return fd;
}

ssize_t read(int fd, void *buffer, size_t count)
{
    static read_function *real_read;
    if (real_read == NULL)
        real_read = (read_function *)dlsym(RTLD_NEXT, "read");
    if (fd == device_fd && device_fd >= 0) {
        const char *setting = getenv("TOUCHTEST_READS_FAIL_AFTER");
        long long limit = setting != NULL ? atoll(setting) : -1;
        if (limit >= 0) {
            if (delivered >= limit) {
                errno = EIO;
                return -1;
            }
            if ((long long)count > limit - delivered)
                count = (size_t)(limit - delivered);
        }
        ssize_t got = real_read(fd, buffer, count);
        if (got > 0)
            delivered += got;
        return got;
    }
    return real_read(fd, buffer, count);
}

int poll(struct pollfd *fds, nfds_t count, int timeout_ms)
{
    static poll_function *real_poll;
    if (real_poll == NULL)
        real_poll = (poll_function *)dlsym(RTLD_NEXT, "poll");
    const char *setting = getenv("TOUCHTEST_DRIVER_HAS_NO_POLL");
    if (device_fd < 0 || setting == NULL || strcmp(setting, "1") != 0)
        return real_poll(fds, count, timeout_ms);
    /* The device is ready at once: the others are looked at without a wait. */
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].fd == device_fd)
            ready = 1;
    if (!ready)
        return real_poll(fds, count, timeout_ms);
    int others = real_poll(fds, count, 0);
    if (others < 0)
        return others;
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].fd == device_fd) {
            if (fds[i].revents == 0)
                ++others;
            fds[i].revents = (short)(fds[i].events & (POLLIN | POLLRDNORM));
        }
    return others;
}
