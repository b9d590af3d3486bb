// A recording as a picture: the pen's path on the 320 x 240 screen as the
// utility maps it, drawn over a margin around the screen (readings outside
// it are shown too), with pen-ups as gaps, pressure as the weight of the
// line, every record as a dot and the calibration point marked.
#ifndef TOUCHPANEL_PLOT_H
#define TOUCHPANEL_PLOT_H

#include <string>

#include "recording.h"
#include "rgb_image.h"

struct plot_settings {
    int scale = 2;         // picture pixels per screen pixel
    int margin = 24;       // screen pixels shown around the screen
    std::string font_path; // for the labels; empty or unreadable: no labels
};

// Draws `played` (named `name` in the legend). `warning` is set when the
// labels could not be drawn.
rgb_image plot_recording(const recording &played, const std::string &name,
                         const plot_settings &settings, std::string &warning);

#endif
