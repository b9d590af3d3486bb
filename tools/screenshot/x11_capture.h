// Reading what an X display shows, and closing a window as a window manager
// would.
#ifndef TOUCHTEST_X11_CAPTURE_H
#define TOUCHTEST_X11_CAPTURE_H

#include <string>

#include "rgb_image.h"

// Captures the whole root window of `display` (e.g. ":7"). On a 16-bit
// screen the pixels are those the application wrote. Returns false with
// `error` set when the display cannot be opened or read.
bool capture_display(const std::string &display, rgb_image &image, std::string &error);

// Sends WM_DELETE_WINDOW to every top-level window that asks for it, as a
// window manager's close button does. Returns how many windows were asked,
// or -1 with `error` set when the display cannot be opened.
int close_windows(const std::string &display, std::string &error);

#endif
