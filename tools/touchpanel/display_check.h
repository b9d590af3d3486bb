// Before the panel window opens: SDL, when no video driver is named, tries
// X11 and then falls back to a text-console driver that takes over the
// terminal. The window wants X11, and a clear message when there is none.
#ifndef TOUCHPANEL_DISPLAY_CHECK_H
#define TOUCHPANEL_DISPLAY_CHECK_H

#include <string>

// Sets SDL_VIDEODRIVER to x11 when it is unset or empty, and then checks
// that the X display of DISPLAY opens. Another driver, set on purpose, is
// left to SDL. Returns false with `error` saying what to do.
bool check_display(std::string &error);

#endif
