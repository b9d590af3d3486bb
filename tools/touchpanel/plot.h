// A recording as a picture to go with a repair report: the pen's path on the
// 320 x 240 screen as the utility maps it, drawn over a margin around the
// screen, with pen-ups as gaps, pressure as the weight of the line and every
// record as a dot; the calibration point marked; axes in screen pixels (top
// and left) and in raw units (bottom and right); the raw span the utility
// assumes and the raw extent of the pressed records as boxes; the holds
// numbered and their outliers ringed; and beside it the main figures of
// touchpanel stats. Readings beyond the picture are cut off at its edge and
// counted in the caption.
#ifndef TOUCHPANEL_PLOT_H
#define TOUCHPANEL_PLOT_H

#include <stddef.h>

#include <string>

#include "recording.h"
#include "rgb_image.h"

struct plot_settings {
    int scale = 2;          // picture pixels per screen pixel
    int margin = 24;        // screen pixels shown around the screen
    std::string font_path;  // for the labels; empty or unreadable: no labels
    double outlier_px = 10; // as for touchpanel stats
};

// Where things are in the picture, in picture pixels.
struct plot_layout {
    int width, height;
    // The drawn area: the screen and its margin. Nothing of the recording
    // is drawn outside it.
    int area_left, area_top, area_width, area_height;
    int panel_left; // the side panel with the figures
};
plot_layout layout_of(const plot_settings &settings);

// The picture pixel at the middle of screen pixel (x, y).
void picture_point(const plot_settings &settings, int x, int y, int &column, int &row);

// How many pressed records the utility shows where the picture's area does
// not reach.
size_t records_outside_the_picture(const recording &played, const plot_settings &settings);

// Draws `played` (named `name` in the title). `warning` is set when the
// labels could not be drawn.
rgb_image plot_recording(const recording &played, const std::string &name,
                         const plot_settings &settings, std::string &warning);

#endif
