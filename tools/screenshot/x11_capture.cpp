/*
 * Copies an X display's root window into RGB bytes, and asks top-level windows to close through
 * the WM_PROTOCOLS convention. Each call opens its own connection and closes it before returning.
 * Both install the same error handler, which is process-wide and stays in place after they return.
 */
#include "x11_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib reports protocol errors through a process-wide handler that exits by
// default; a capture that races with a window going away must not end the
// caller.
static int ignore_x_error(Display *, XErrorEvent *)
{
    return 0;
}

bool capture_display(const std::string &display_name, rgb_image &image, std::string &error)
{
    Display *display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        error = "cannot open X display " + display_name;
        return false;
    }
    XSetErrorHandler(ignore_x_error);
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // With the handler ignoring errors, a refused request shows up here as a null image.
    XImage *shot = XGetImage(display, root, 0, 0, (unsigned)attributes.width,
                             (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (shot == nullptr) {
        error = "cannot read the screen of X display " + display_name;
        XCloseDisplay(display);
        return false;
    }
    image.width = attributes.width;
    image.height = attributes.height;
    // The buffer gets its full size before the loop, which writes through pointers into it.
    image.rgb.assign((size_t)image.width * (size_t)image.height * 3, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            unsigned long pixel = XGetPixel(shot, x, y);
            uint8_t *out = &image.rgb[((size_t)y * (size_t)image.width + (size_t)x) * 3];
            // At depth 16 the pixel is taken as 5-6-5: 0xf800 becomes 255, 0, 0. Otherwise the
            // fixed shifts expect 8-bit channels with red on top: 0x123456 gives 0x12, 0x34, 0x56.
            if (shot->depth == 16) {
                rgb_from_565((uint16_t)pixel, out);
            } else {
                out[0] = (uint8_t)((pixel & shot->red_mask) >> 16);
                out[1] = (uint8_t)((pixel & shot->green_mask) >> 8);
                out[2] = (uint8_t)(pixel & shot->blue_mask);
            }
        }
    }
    XDestroyImage(shot);
    XCloseDisplay(display);
    return true;
}

int close_windows(const std::string &display_name, std::string &error)
{
    Display *display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        error = "cannot open X display " + display_name;
        return -1;
    }
    XSetErrorHandler(ignore_x_error);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned count = 0;
    int asked = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom *offered = nullptr;
            int offered_count = 0;
            // Zero means the window has no such list, so there is nothing to free.
            if (!XGetWMProtocols(display, children[i], &offered, &offered_count))
                continue;
            for (int j = 0; j < offered_count; ++j) {
                if (offered[j] != delete_window)
                    continue;
                XEvent message = {};
                message.xclient.type = ClientMessage;
                message.xclient.window = children[i];
                message.xclient.message_type = protocols;
                message.xclient.format = 32;
                message.xclient.data.l[0] = (long)delete_window;
                message.xclient.data.l[1] = CurrentTime;
                // With an empty event mask the server delivers the event to the client that
                // created the window.
                XSendEvent(display, children[i], False, NoEventMask, &message);
                ++asked;
            }
            XFree(offered);
        }
        XFree(children);
    }
    // XSendEvent only queues; this pushes the messages out and waits until the server has handled
    // them.
    XSync(display, False);
    XCloseDisplay(display);
    return asked;
}
