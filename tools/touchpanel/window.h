// touchpanel window: the panel as a window on the desktop.
#ifndef TOUCHPANEL_WINDOW_H
#define TOUCHPANEL_WINDOW_H

#include <stdint.h>
#include <string>

// The panel as a window: a 320 x 240 window that stands for the touch panel
// laid over the device's screen. Holding the left mouse button is the pen on
// the panel, the wheel changes the pressure, keys stand for the device's
// buttons. Records go out at a steady rate, pen-up records while the button
// is up.
struct window_settings {
    std::string device;      // the stand-in panel
    std::string buttons;     // the button stand-in; empty: no buttons
    std::string demo_script; // played in a loop until the first press
    std::string font_path;   // for the hints in the window
    bool make_fifo = false;  // make the device and the buttons' FIFO when missing
    int rate = 0;            // records a second
    uint16_t pen_up_x = 0, pen_up_y = 0;
    int pressure = 0; // of a press; the wheel changes it
    int jitter = 0;   // raw units either way
    int stall_timeout_ms = 0;
    double seconds = 0; // end after this long; 0: when closed
};

// Runs the window until it is closed (or SIGINT/SIGTERM, or the time is up).
// Returns the exit status.
int run_panel_window(const window_settings &settings);

// Before the panel window opens: SDL, when no video driver is named, tries
// X11 and then falls back to a text-console driver that takes over the
// terminal. The window wants X11, and a clear message when there is none.
// Sets SDL_VIDEODRIVER to x11 when it is unset or empty, and then checks
// that the X display of DISPLAY opens. Another driver, set on purpose, is
// left to SDL. Returns false with `error` saying what to do.
bool check_display(std::string &error);

#endif
