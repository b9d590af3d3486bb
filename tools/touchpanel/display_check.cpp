/*
 * Settles through the environment which video driver SDL will take, and tries the X display before
 * a window needs it. The setenv has to come before SDL starts its video, or it has no effect. The
 * trial connection is closed at once, and the caller gets back only success or a message.
 */
#include "display_check.h"

#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>

bool check_display(std::string &error)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || *driver == '\0') {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        driver = "x11";
    }
    if (strcmp(driver, "x11") != 0)
        return true;
    const char *display = getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        error = "no display: DISPLAY is not set, and the window needs an X display. Start it in "
                "a desktop session, or on a virtual screen (xvfb-run touchpanel window ...)";
        return false;
    }
    // With nullptr Xlib reads DISPLAY itself, the same value that the message names.
    Display *connection = XOpenDisplay(nullptr);
    if (connection == nullptr) {
        error = std::string("cannot open the display ") + display +
                " (DISPLAY): is its X server running, and may you use it? Set DISPLAY to a "
                "display that works, or use a virtual one (xvfb-run touchpanel window ...)";
        return false;
    }
    XCloseDisplay(connection);
    return true;
}
