/*
 * LD_PRELOAD stand-in for the device's buttons.
 *
 * SDL's Linux joystick driver opens the path named by SDL_JOYSTICK_DEVICE and
 * reads `struct js_event` records from it. A FIFO at that path carries the
 * records well, but the joystick ioctls fail on a FIFO, and SDL then assumes a
 * two-button joystick and drops every button past the second. This library
 * answers those ioctls for that one FIFO, so that SDL sees a joystick with
 * TOUCHTEST_STUB_BUTTONS buttons (12 by default) and no axes; every other
 * call goes to the C library untouched.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/joystick.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

static const char stub_name[] = "touchtest button stand-in";

/* 1 when `fd` is the FIFO that SDL_JOYSTICK_DEVICE names. */
static int is_stub_joystick(int fd)
{
    const char *path = getenv("SDL_JOYSTICK_DEVICE");
    struct stat of_fd, of_path;
    if (path == NULL || fstat(fd, &of_fd) != 0 || stat(path, &of_path) != 0)
        return 0;
    return S_ISFIFO(of_fd.st_mode) && of_fd.st_dev == of_path.st_dev &&
           of_fd.st_ino == of_path.st_ino;
}

static unsigned char button_count(void)
{
    const char *setting = getenv("TOUCHTEST_STUB_BUTTONS");
    long count = setting ? strtol(setting, NULL, 10) : 12;
    return (unsigned char)(count < 1 ? 1 : count > 255 ? 255 : count);
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real_ioctl)(int, unsigned long, ...);
    va_list arguments;
    void *argument;

    va_start(arguments, request);
    argument = va_arg(arguments, void *);
    va_end(arguments);

    if (is_stub_joystick(fd)) {
        if (request == JSIOCGVERSION) {
            *(unsigned int *)argument = JS_VERSION;
            return 0;
        }
        if (request == JSIOCGAXES) {
            *(unsigned char *)argument = 0;
            return 0;
        }
        if (request == JSIOCGBUTTONS) {
            *(unsigned char *)argument = button_count();
            return 0;
        }
        if (_IOC_TYPE(request) == 'j' && _IOC_NR(request) == _IOC_NR(JSIOCGNAME(0))) {
            size_t room = _IOC_SIZE(request);
            if (room > 0) {
                strncpy((char *)argument, stub_name, room - 1);
                ((char *)argument)[room - 1] = '\0';
            }
            return (int)strlen((char *)argument);
        }
        /* Anything else (the event-device probes among them) is what a FIFO
         * would answer: not a tty, no such ioctl. */
        errno = ENOTTY;
        return -1;
    }

    if (real_ioctl == NULL)
        real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return real_ioctl(fd, request, argument);
}
