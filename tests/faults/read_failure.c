/* Preload library for the tests: the touch device's reads fail from some
 * point on, as they do when the panel's driver goes wrong. Once
 * TOUCHTEST_READS_FAIL_AFTER bytes have come from /dev/touchscreen/wm97xx,
 * every further read of it returns -1 with EIO at once; reads before that
 * are cut so that they never go past that byte. Other files are left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef int open_function(const char *path, int flags, ...);
typedef ssize_t read_function(int fd, void *buffer, size_t count);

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
