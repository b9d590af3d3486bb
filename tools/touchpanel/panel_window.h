// The panel as a window: a 320 x 240 window that stands for the touch panel
// laid over the device's screen. Holding the left mouse button is the pen on
// the panel, the wheel changes the pressure, keys stand for the device's
// buttons. Records go out at a steady rate, pen-up records while the button
// is up.
#ifndef TOUCHPANEL_PANEL_WINDOW_H
#define TOUCHPANEL_PANEL_WINDOW_H

#include <stdint.h>

#include <string>

struct window_settings {
    std::string device;      // the stand-in panel
    std::string buttons;     // the button stand-in; empty: no buttons
    std::string demo_script; // played in a loop until the first press
    std::string font_path;   // for the hints in the window
    bool make_fifo = false;  // make the device and the buttons' FIFO when missing
    int rate = 100;          // records a second
    uint16_t pen_up_x = 0, pen_up_y = 0;
    int pressure = 400; // of a press; the wheel changes it
    int jitter = 0;     // raw units either way
    int stall_timeout_ms = 10000;
    double seconds = 0; // end after this long; 0: when closed
};

// Runs the window until it is closed (or SIGINT/SIGTERM, or the time is up).
// Returns the exit status.
int run_panel_window(const window_settings &settings);

#endif
