// libinput_client: libinput itself (its path backend) reading an emulated
// touchscreen, for the calibration's tests:
//
//   libinput_client NODE COUNT
//
// prints each touch-down's position in px on the 320x240 screen, after the
// LIBINPUT_CALIBRATION_MATRIX that the device's udev properties carry, as
// "x y" a line; exits 0 after COUNT of them, 1 when none comes for 5 s.
// Says "libinput_client: listening" on stderr once libinput has the device
// (and has dropped what waited in its node), for the test that replays the
// presses then.
#include <dlfcn.h>
#include <fcntl.h>
#include <libinput.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

// libinput checks that the node it opened is the udev device's, by the
// device number fstat gives. Under umockdev (0.17) the emulated node is a
// pty, and fstat, which umockdev does not wrap, gives the pty's number. This
// answers the emulation's number instead, which umockdev keeps for the pty
// as a link in its folder (UMOCKDEV_DIR/dev/.ptymap/_dev_pts_N -> "13:69").
// Defined in the program, it comes before the C library for libinput.
extern "C" int fstat64(int fd, struct stat64 *st)
{
    using fstat_function = int (*)(int, struct stat64 *);
    static fstat_function real_fstat = (fstat_function)dlsym(RTLD_NEXT, "fstat64");
    const int status = real_fstat(fd, st);
    const char *folder = getenv("UMOCKDEV_DIR");
    if (status != 0 || !folder || !S_ISCHR(st->st_mode))
        return status;
    char opened[256] = {0}, number[64] = {0};
    const std::string fd_link = "/proc/self/fd/" + std::to_string(fd);
    if (readlink(fd_link.c_str(), opened, sizeof opened - 1) <= 0)
        return status;
    std::string name = opened;
    for (char &c : name)
        if (c == '/')
            c = '_';
    const std::string map = std::string(folder) + "/dev/.ptymap/" + name;
    unsigned major_number, minor_number;
    if (readlink(map.c_str(), number, sizeof number - 1) > 0 &&
        sscanf(number, "%u:%u", &major_number, &minor_number) == 2)
        st->st_rdev = makedev(major_number, minor_number);
    return status;
}

namespace
{

int open_node(const char *path, int flags, void *)
{
    const int fd = open(path, flags);
    return fd < 0 ? -1 : fd;
}

void close_node(int fd, void *)
{
    close(fd);
}

const libinput_interface node_access = {open_node, close_node};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "libinput_client: give NODE COUNT\n");
        return 2;
    }
    libinput *context = libinput_path_create_context(&node_access, nullptr);
    if (!context || !libinput_path_add_device(context, argv[1])) {
        fprintf(stderr, "libinput_client: libinput cannot add %s (see its messages above)\n",
                argv[1]);
        return 1;
    }
    fprintf(stderr, "libinput_client: listening\n");
    const int wanted = atoi(argv[2]);
    int seen = 0;
    pollfd ready{libinput_get_fd(context), POLLIN, 0};
    while (seen < wanted && poll(&ready, 1, 5000) > 0) {
        libinput_dispatch(context);
        while (libinput_event *event = libinput_get_event(context)) {
            if (libinput_event_get_type(event) == LIBINPUT_EVENT_TOUCH_DOWN) {
                libinput_event_touch *touch = libinput_event_get_touch_event(event);
                printf("%.4f %.4f\n", libinput_event_touch_get_x_transformed(touch, 320),
                       libinput_event_touch_get_y_transformed(touch, 240));
                fflush(stdout);
                seen++;
            }
            libinput_event_destroy(event);
        }
    }
    libinput_unref(context);
    if (seen < wanted)
        fprintf(stderr, "libinput_client: %d of %d touches came within 5 s\n", seen, wanted);
    return seen == wanted ? 0 : 1;
}
