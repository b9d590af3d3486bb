// The desktop commands (window, plot) as the portable part knows them, and
// the desktop module, touchpanel-desktop.so, that runs them. Their entries
// (arguments, help, options) are here, so that the command table, the help
// and a mistyped command's "did you mean" never load the module; their runs,
// with what needs SDL, X11 or libpng, are in the module, loaded the first
// time one of them runs (or compare --plot draws).
//
// The module is code that runs with the user's rights, so it is looked for
// only where this touchpanel was put with it: beside the executable (a build
// tree) and in lib/touchpanel/ beside its bin/ (an installation), found from
// the executable's own folder as the kernel knows it, never from the working
// directory, argv[0] or PATH. When that folder cannot be known (no /proc),
// only the installed absolute path is tried. A module of another build is
// refused before any of its functions is called (what it runs as it loads,
// its initialisers, is trusted for the place it was found in).
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "options.h"
#include "process.h"

namespace touchpanel
{

static const char desktop_module_name[] = "touchpanel-desktop.so";

typedef int (*desktop_run)(const option_values &values);

// Runs `function` of the module, or says why it cannot.
#if defined(TOUCHPANEL_WINDOW_COMMAND) || defined(TOUCHPANEL_PLOT_COMMAND)
static int run_in_module(const char *function, const option_values &values)
{
    std::string error;
    desktop_run run = (desktop_run)desktop_function(function, error);
    if (run == nullptr) {
        report(error);
        return 1;
    }
    return run(values);
}
#endif

#ifdef TOUCHPANEL_WINDOW_COMMAND
static int run_window(const option_values &values)
{
    return run_in_module("touchpanel_run_window", values);
}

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
    "rate, pen-up records while the button is up. The readout shows the last\n"
    "record and where the utility shows it, with this run's offsets (from the\n"
    "window's first pen-up). Keys: Return (or Space) presses\n"
    "the device's button 8, which ends the utility; 0-9 press buttons 0-9 (the\n"
    "events go to the --buttons FIFO). It needs an X display (DISPLAY).",
    {
        {opt_buttons, "the button stand-in (touchtest-sandbox --buttons FIFO)"},
        {opt_rate, "records a second", 1},
        {opt_pen_up, "raw x and y of a pen-up record"},
        {opt_pressure, "pressure of a press"},
        {opt_jitter, "move each reading by up to N raw units"},
        {opt_scale, "window pixels per screen pixel"},
        {opt_fault, "be a faulty panel: bounce, release-jump, jitter=N, "
                    "dead-zone=X,Y,W,H (screen pixels), swap-xy, invert-x, invert-y, "
                    "pen-up-at=X,Y (raw)"},
        {opt_demo, "play RECORDING (a script, or a recording) in a loop until "
                   "the mouse is first pressed; its pen stays down between its "
                   "records until one of pressure 0 lifts it"},
        {opt_seconds, "close after S seconds (0: when closed)"},
        {opt_font, "font for the hints (default: the font the build gives the "
                   "utility, Liberation Sans)"},
        {opt_stall_timeout, "give up when nobody has read DEVICE for S seconds while it "
                            "is full (0 waits for ever)"},
        {opt_make_fifo, "make DEVICE and the --buttons FIFO when they are not there"},
        {opt_targets, "draw touchtargets' N crosses (5 or 9), the one it shows now in "
                      "black, to try the guided test by mouse"},
    },
    run_window,
};
#endif

#ifdef TOUCHPANEL_PLOT_COMMAND
static int run_plot(const option_values &values)
{
    return run_in_module("touchpanel_run_plot", values);
}

const command plot_command = {
    "plot",
    "RECORDING PICTURE.png",
    2,
    2,
    "give the recording and the picture to write",
    "draw a recording as a PNG picture",
    "Draws RECORDING (timed, a plain copy of the node, or text; - reads standard\n"
    "input) as the utility maps it, a picture to go with a repair report: the\n"
    "screen with a margin around it, axes in screen pixels (top, left) and raw\n"
    "units (bottom, right, as the panel reads them), the pen's path one screen\n"
    "pixel wide with pen-ups as gaps and the pressure as its colour, the start\n"
    "(green ring) and end (square) of each stroke, the records of a still hold as\n"
    "dots, jumps and release ghosts ringed in orange, the raw extent of the\n"
    "pressed records (before any offset) as a box, the calibration point (where\n"
    "the first pen-up record lands) as a red cross and its offset as an arrow,\n"
    "the cells of the screen no press reached hatched (tinted where reached only\n"
    "lightly), the holds numbered, and beside it the main figures and the verdict\n"
    "of touchpanel stats. Readings off the picture are cut off at its edge and\n"
    "counted in the caption. PICTURE.png may be - for standard output.",
    {
        {opt_scale, "picture pixels per screen pixel"},
        {opt_font, "font for the labels (default: the font the build gives the "
                   "utility, Liberation Sans)"},
        {opt_rate, "records a second of a plain copy", 1},
        {opt_outlier_px, "as for touchpanel stats"},
        {opt_ruler, "as for touchpanel stats"},
        {opt_force, "replace PICTURE.png if it exists"},
    },
    run_plot,
};
#endif

const command *const desktop_commands[] = {
#ifdef TOUCHPANEL_WINDOW_COMMAND
    &window_command,
#endif
#ifdef TOUCHPANEL_PLOT_COMMAND
    &plot_command,
#endif
    nullptr};

// The version a module says it is, or "" for a file that is not one.
static std::string module_version(void *module)
{
    const char *version = (const char *)dlsym(module, "touchpanel_module_version");
    const int *interface = (const int *)dlsym(module, "touchpanel_module_interface");
    if (version == nullptr || interface == nullptr)
        return "";
    return std::string(version, strnlen(version, 64)) + " (interface " +
           std::to_string(*interface) + ")";
}

static void *desktop_module = nullptr;
static std::string desktop_module_error;

static const char rebuild_advice[] =
    "rebuild touchpanel (cmake --build) or install it again, so that it and its module come from "
    "one build";

// Opens the module at `path` (absolute) and checks that it is this build's.
static bool open_module(const std::string &path)
{
    desktop_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (desktop_module == nullptr) {
        desktop_module_error = std::string("cannot load the display module: ") + dlerror() +
                               " (a module of another build may need what this touchpanel "
                               "lacks): " +
                               rebuild_advice;
        return false;
    }
    std::string theirs = module_version(desktop_module);
    std::string ours = std::string(TOUCHPANEL_VERSION) + " (interface " +
                       std::to_string(desktop_module_interface) + ")";
    if (theirs == ours)
        return true;
    dlclose(desktop_module);
    desktop_module = nullptr;
    desktop_module_error =
        theirs.empty() ? path + " is not a touchpanel display module (it says no version): install "
                                "touchpanel again"
                       : "the display module " + path + " is touchpanel " + theirs +
                             ", this touchpanel is " + ours + ": " + rebuild_advice;
    return false;
}

// Loads the module once; false (with desktop_module_error) when there is
// none where it belongs, or it is not this build's.
static bool load_desktop_module()
{
    static bool tried = false;
    if (tried)
        return desktop_module != nullptr;
    tried = true;
    std::string folder, why;
    std::vector<std::string> places;
    bool known = own_folder(folder, why);
    if (known) {
        places.push_back(folder + "/" + desktop_module_name);
        places.push_back(folder + "/" TOUCHPANEL_MODULE_FOLDER "/" + desktop_module_name);
    } else {
        places.push_back(std::string(TOUCHPANEL_INSTALLED_MODULE_FOLDER "/") + desktop_module_name);
    }
    for (const std::string &path : places)
        if (path[0] == '/' && access(path.c_str(), F_OK) == 0)
            return open_module(path);
    if (!known)
        desktop_module_error = "cannot tell which folder this touchpanel is in (" + why +
                               "), and there is no display module at " + places[0] +
                               ": mount /proc, start touchpanel by its absolute path, or install "
                               "it (cmake --install)";
    else
        desktop_module_error = "no display module " + places[0] + " or " + places[1] +
                               ": build it (cmake --build, target touchpanel_desktop) or install "
                               "touchpanel again";
    return false;
}

void *desktop_function(const char *name, std::string &error)
{
    if (!load_desktop_module()) {
        error = desktop_module_error;
        return nullptr;
    }
    void *found = dlsym(desktop_module, name);
    if (found == nullptr)
        error = std::string("the display module has no ") + name + ": " + rebuild_advice;
    return found;
}

} // namespace touchpanel
