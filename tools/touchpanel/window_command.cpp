// touchpanel window: the panel as a window, driven by the mouse.
#include <string>

#include "commands.h"
#include "panel_window.h"

// Turns the parsed command line of the window subcommand into a window_settings and passes it to
// run_panel_window, whose result becomes the exit status. The command entry below ties the name,
// help text and option list to this function, so a new option needs both a line in that list and
// an assignment here.
static int run_window(const option_values &values)
{
    window_settings settings;
    // Indexed without a size check, so this relies on the argument count having been enforced
    // before the call.
    settings.device = values.arguments[0];
    settings.buttons = text_or(values, opt_buttons, "");
    settings.make_fifo = flag(values, opt_make_fifo);
    settings.font_path = text_or(values, opt_font, TOUCHPANEL_FONT);
    settings.demo_script = text_or(values, opt_demo, "");
    // The fallback is the value the struct already holds, so the default for the rate lives in
    // window_settings and not here; pressure and jitter work the same way.
    settings.rate = (int)number_or(values, opt_rate, settings.rate);
    settings.pen_up_x = values.x[opt_pen_up];
    settings.pen_up_y = values.y[opt_pen_up];
    settings.pressure = (int)number_or(values, opt_pressure, settings.pressure);
    settings.jitter = (int)number_or(values, opt_jitter, settings.jitter);
    settings.seconds = number_or(values, opt_seconds, 0);
    // Seconds become milliseconds, so the fallback of 10 gives 10000. The cast comes before the
    // multiplication, which leaves whole seconds only; 0 stays 0.
    settings.stall_timeout_ms = (int)number_or(values, opt_stall_timeout, 10) * 1000;
    return run_panel_window(settings);
}

// The defaults quoted in the help are plain text, so changing a fallback in run_window or
// window_settings means changing them here too.
const command window_command = {
    "window",
    "DEVICE",
    1,
    1,
    "give the stand-in panel's device (its FIFO)",
    "be the panel in a window, touched by the mouse",
    "A 320 x 240 window standing for the touch panel over the device's screen.\n"
    "Hold the left mouse button to touch it and move to drag; the wheel changes the\n"
    "pressure. Raw x runs 200..3950 across, raw y 3950..200 down. Records go to\n"
    "DEVICE (a FIFO, a character device, or - for standard output) at a steady\n"
    "rate, pen-up records while the button is up. Keys: Return (or Space) presses\n"
    "the device's button 8, which ends the utility; 0-9 press buttons 0-9 (the\n"
    "events go to the --buttons FIFO). It needs an X display (DISPLAY).",
    {
        {opt_buttons, "the button stand-in (touchtest-sandbox --buttons FIFO)"},
        {opt_rate, "records a second (default 100)", 1},
        {opt_pen_up, "raw x and y of a pen-up record (default 0,0)"},
        {opt_pressure, "pressure of a press (default 400)"},
        {opt_jitter, "move each reading by up to N raw units (default 0)"},
        {opt_demo, "play RECORDING (a script, or a recording) in a loop until "
                   "the mouse is first pressed; its pen stays down between its "
                   "records until one of pressure 0 lifts it"},
        {opt_seconds, "close after S seconds (0: when closed, the default)"},
        {opt_font, "font for the hints (default: the font the build gives the "
                   "utility, Liberation Sans)"},
        {opt_stall_timeout, "give up when nobody has read DEVICE for S seconds while it "
                            "is full (default 10; 0 waits for ever)"},
        {opt_make_fifo, "make DEVICE and the --buttons FIFO when they are not there"},
    },
    run_window,
};
