// touchpanel window: the panel as a window on the desktop.
#ifndef TOUCHPANEL_WINDOW_H
#define TOUCHPANEL_WINDOW_H

#include <stdint.h>
#include <string>

namespace touchpanel
{

// A faulty panel, for training and as a stand-in for the tests of the
// tools that judge one: each fault is a small transformation of the records
// the window sends, record for record, with what it needs to remember.
enum fault_kind {
    fault_none,
    fault_bounce,       // a release bounces: one pressed record again after it
    fault_release_jump, // the last reading as the pen lifts jumps away
    fault_jitter,       // presses wander by up to `amount` raw units
    fault_dead_zone,    // presses inside a rectangle of the screen are not felt
    fault_swap_xy,      // x and y swapped
    fault_invert_x,     // x runs the wrong way
    fault_invert_y,     // y runs the wrong way
    fault_pen_up_at     // pen-up records read raw (x, y)
};

struct panel_fault {
    fault_kind kind = fault_none;
    int amount = 0;                                     // jitter
    int x = 0, y = 0, width = 0, height = 0;            // dead zone (pixels); pen-up-at (raw x, y)
    bool pressed = false;                               // the last record that went out was a press
    int since_release = 0;                              // records since the pen lifted
    uint16_t last_pressure = 0, last_x = 0, last_y = 0; // of the last press
};

// "bounce", "jitter=N", "dead-zone=X,Y,W,H", "pen-up-at=X,Y" ... (a space
// may stand for the '='). False with `error` naming the faults.
bool parse_fault(const std::string &text, panel_fault &fault, std::string &error);

// Turns the record about to go out into what the faulty panel sends;
// `random_value` is for the jitter.
void apply_fault(panel_fault &fault, uint16_t &pressure, uint16_t &x, uint16_t &y,
                 int random_value);

// Where the readout goes (its top-left corner, in screen pixels) so that the
// crosshair at (column, row) does not run through it.
const int readout_width = 170, readout_height = 32;
void readout_place(bool crosshair, int column, int row, int &x, int &y);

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
    int scale = 1;      // window pixels per screen pixel
    int targets = 0;    // touchtargets' crosses drawn (5 or 9); 0: none
    panel_fault fault;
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

} // namespace touchpanel

#endif
