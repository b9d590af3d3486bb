// touchpanel window: the panel as a window, driven by the mouse.
#include <stdio.h>

#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "panel_window.h"

const char window_usage[] =
    "usage: touchpanel window [--buttons FIFO] [--rate HZ] [--pen-up X,Y] [--pressure P]\n"
    "                         [--jitter N] [--demo RECORDING] [--seconds S] [--font FILE]\n"
    "                         [--stall-timeout S] DEVICE\n"
    "\n"
    "A 320 x 240 window standing for the touch panel over the device's screen.\n"
    "Hold the left mouse button to touch it and move to drag; the wheel changes\n"
    "the pressure. Raw x runs 200..3950 across, raw y 3950..200 down. Records go\n"
    "to DEVICE at a steady rate, pen-up records while the button is up.\n"
    "Keys: Return (or Space) presses the device's button 8, which ends the\n"
    "utility; 0-9 press buttons 0-9 (the events go to the --buttons FIFO).\n"
    "\n"
    "  --buttons FIFO     the button stand-in (touchtest-sandbox --buttons FIFO)\n"
    "  --rate HZ          records a second (default 100)\n"
    "  --pen-up X,Y       raw x and y of a pen-up record (default 0,0)\n"
    "  --pressure P       pressure of a press (default 400)\n"
    "  --jitter N         move each reading by up to N raw units (default 0)\n"
    "  --demo RECORDING     play RECORDING (a script, or a recorded recording) in a loop\n"
    "                     until the mouse is first pressed; its pen stays down\n"
    "                     between its records until one of pressure 0 lifts it\n"
    "  --seconds S        close after S seconds\n"
    "  --font FILE        font for the hints (default " TOUCHPANEL_FONT ")\n"
    "  --stall-timeout S  give up when nobody has read DEVICE for S seconds while\n"
    "                     it is full (default 10; 0 waits for ever)\n";

int run_window(int argc, char **argv)
{
    window_settings settings;
    settings.font_path = TOUCHPANEL_FONT;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        const char *u = window_usage;
        if (arg == "--help" || arg == "-h") {
            fputs(window_usage, stdout);
            return 0;
        } else if (arg == "--buttons" && has_value) {
            settings.buttons = argv[++i];
        } else if (arg == "--rate" && has_value) {
            settings.rate = (int)parse_whole(argv[++i], 10000, "rate", u);
            if (settings.rate == 0)
                fail_usage("the rate must be at least 1", u);
        } else if (arg == "--pen-up" && has_value) {
            parse_point(argv[++i], settings.pen_up_x, settings.pen_up_y, "pen-up", u);
        } else if (arg == "--pressure" && has_value) {
            settings.pressure = (int)parse_whole(argv[++i], 65535, "pressure", u);
            if (settings.pressure == 0)
                fail_usage("a press needs a pressure above 0", u);
        } else if (arg == "--jitter" && has_value) {
            settings.jitter = (int)parse_whole(argv[++i], 1000, "jitter", u);
        } else if (arg == "--demo" && has_value) {
            settings.demo_script = argv[++i];
        } else if (arg == "--seconds" && has_value) {
            settings.seconds = parse_positive(argv[++i], 86400 * 365, "seconds", u);
        } else if (arg == "--font" && has_value) {
            settings.font_path = argv[++i];
        } else if (arg == "--stall-timeout" && has_value) {
            settings.stall_timeout_ms =
                (int)parse_whole(argv[++i], 86400, "stall timeout", u) * 1000;
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg, u);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1)
        fail_usage("give the stand-in panel's device (its FIFO)", window_usage);
    settings.device = positional[0];
    return run_panel_window(settings);
}
