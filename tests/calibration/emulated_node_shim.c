// The emulated node's device number for a program that cannot define fstat
// itself (the X server and its input drivers): preloaded, it answers fstat
// on an emulated node (a pty under umockdev 0.17) with the number umockdev
// keeps for it, UMOCKDEV_DIR/dev/.ptymap/_dev_pts_N -> "13:69", as
// libinput_client's own fstat64 does.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

static void emulated_number(int fd, struct stat64 *st)
{
    const char *folder = getenv("UMOCKDEV_DIR");
    if (!folder || !S_ISCHR(st->st_mode))
        return;
    char fd_link[64], opened[256] = {0}, map[512], number[64] = {0};
    snprintf(fd_link, sizeof fd_link, "/proc/self/fd/%d", fd);
    if (readlink(fd_link, opened, sizeof opened - 1) <= 0)
        return;
    for (char *c = opened; *c; ++c)
        if (*c == '/')
            *c = '_';
    snprintf(map, sizeof map, "%s/dev/.ptymap/%s", folder, opened);
    unsigned major_number, minor_number;
    if (readlink(map, number, sizeof number - 1) > 0 &&
        sscanf(number, "%u:%u", &major_number, &minor_number) == 2)
        st->st_rdev = makedev(major_number, minor_number);
}

int fstat64(int fd, struct stat64 *st)
{
    static int (*real_fstat)(int, struct stat64 *);
    if (!real_fstat)
        real_fstat = (int (*)(int, struct stat64 *))dlsym(RTLD_NEXT, "fstat64");
    const int status = real_fstat(fd, st);
    if (status == 0)
        emulated_number(fd, st);
    return status;
}

int fstat(int fd, struct stat *st)
{
    static int (*real_fstat)(int, struct stat *);
    if (!real_fstat)
        real_fstat = (int (*)(int, struct stat *))dlsym(RTLD_NEXT, "fstat");
    const int status = real_fstat(fd, st);
    if (status == 0)
        emulated_number(fd, (struct stat64 *)st);
    return status;
}
