/* Preload library for the tests of touchpanel: the calls around a recording
 * fail as they do in the field, each from a point the test sets.
 *
 *   TOUCHPANEL_TEST_READS_FAIL_AFTER=N   reads of a FIFO fail with EIO once N
 *                                        bytes have come from FIFOs (a
 *                                        driver gone wrong); the reads before
 *                                        are cut so they never pass byte N
 *   TOUCHPANEL_TEST_POLLS_FAIL_AFTER=N   poll fails with ENOMEM after N calls
 *   TOUCHPANEL_TEST_FSYNC_FAILS=ERRNO    every fsync fails with ERRNO
 *   TOUCHPANEL_TEST_RENAME_FAILS=ERRNO   every rename, renameat2 and link
 *                                        fails with ERRNO (the folder gone,
 *                                        remounted read-only)
 *
 * Writes are not here: the C library's stdio writes through an internal
 * call that no preload library sees; the tests fill a small tmpfs, or limit
 * the file size, instead. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static long long setting(const char *name)
{
    const char *value = getenv(name);
    return value != NULL && *value != '\0' ? atoll(value) : -1;
}

ssize_t read(int fd, void *buffer, size_t count)
{
    static ssize_t (*real_read)(int, void *, size_t);
    static long long delivered;
    if (real_read == NULL)
        real_read = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    long long limit = setting("TOUCHPANEL_TEST_READS_FAIL_AFTER");
    struct stat about;
    if (limit < 0 || fstat(fd, &about) != 0 || !S_ISFIFO(about.st_mode))
        return real_read(fd, buffer, count);
    if (delivered >= limit) {
        errno = EIO;
        return -1;
    }
    if ((long long)count > limit - delivered)
        count = (size_t)(limit - delivered);
    ssize_t got = real_read(fd, buffer, count);
    if (got > 0)
        delivered += got;
    return got;
}

int poll(struct pollfd *fds, nfds_t count, int timeout)
{
    static int (*real_poll)(struct pollfd *, nfds_t, int);
    static long long calls;
    if (real_poll == NULL)
        real_poll = (int (*)(struct pollfd *, nfds_t, int))dlsym(RTLD_NEXT, "poll");
    long long limit = setting("TOUCHPANEL_TEST_POLLS_FAIL_AFTER");
    if (limit >= 0 && calls++ >= limit) {
        errno = ENOMEM;
        return -1;
    }
    return real_poll(fds, count, timeout);
}

int fsync(int fd)
{
    static int (*real_fsync)(int);
    if (real_fsync == NULL)
        real_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    long long failure = setting("TOUCHPANEL_TEST_FSYNC_FAILS");
    if (failure > 0) {
        errno = (int)failure;
        return -1;
    }
    return real_fsync(fd);
}

static int renaming_fails(void)
{
    long long failure = setting("TOUCHPANEL_TEST_RENAME_FAILS");
    if (failure <= 0)
        return 0;
    errno = (int)failure;
    return 1;
}

int rename(const char *from, const char *to)
{
    static int (*real_rename)(const char *, const char *);
    if (real_rename == NULL)
        real_rename = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
    return renaming_fails() ? -1 : real_rename(from, to);
}

int renameat2(int from_folder, const char *from, int to_folder, const char *to, unsigned flags)
{
    static int (*real_renameat2)(int, const char *, int, const char *, unsigned);
    if (real_renameat2 == NULL)
        real_renameat2 =
            (int (*)(int, const char *, int, const char *, unsigned))dlsym(RTLD_NEXT, "renameat2");
    return renaming_fails() ? -1 : real_renameat2(from_folder, from, to_folder, to, flags);
}

int link(const char *from, const char *to)
{
    static int (*real_link)(const char *, const char *);
    if (real_link == NULL)
        real_link = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "link");
    return renaming_fails() ? -1 : real_link(from, to);
}
