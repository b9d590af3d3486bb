/* xorg_client: where the X server puts each press, for the calibration's
 * tests:
 *
 *   xorg_client COUNT
 *
 * prints the root position in px of each button press of the master
 * pointer (a touchscreen's touch, emulated as a pointer, or an absolute
 * pointer's button) as "x y" a line; exits 0 after COUNT of them, 1 when
 * none comes for 5 s, 2 without a display. */
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "xorg_client: give COUNT\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    int opcode, event, error;
    if (!display || !XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        fprintf(stderr, "xorg_client: no X display with XInput (is DISPLAY set?)\n");
        return 2;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(bits, XI_ButtonPress);
    XIEventMask mask = {XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    /* The listener is ready: say so, for the script that waits for it. */
    fprintf(stderr, "xorg_client: listening\n");
    const int wanted = atoi(argv[1]);
    int seen = 0;
    struct pollfd ready = {ConnectionNumber(display), POLLIN, 0};
    while (seen < wanted && (XPending(display) || poll(&ready, 1, 5000) > 0)) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.xcookie.type == GenericEvent && e.xcookie.extension == opcode &&
            XGetEventData(display, &e.xcookie)) {
            if (e.xcookie.evtype == XI_ButtonPress) {
                const XIDeviceEvent *press = e.xcookie.data;
                printf("%.4f %.4f\n", press->root_x, press->root_y);
                fflush(stdout);
                seen++;
            }
            XFreeEventData(display, &e.xcookie);
        }
    }
    XCloseDisplay(display);
    if (seen < wanted)
        fprintf(stderr, "xorg_client: %d of %d presses came within 5 s\n", seen, wanted);
    return seen == wanted ? 0 : 1;
}
