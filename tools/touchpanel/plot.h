// touchpanel plot: a recording as a picture to go with a repair report, drawn
// in one pass over the recording. The pen's path on the 320 x 240 screen as
// the utility maps it, over a margin around the screen: a line one screen
// pixel wide with the pressure as its colour, pen-ups as gaps, each stroke's
// start and end marked, jumps and release ghosts ringed, the records of a
// still hold as dots; the screen and the raw extent of the pressed records
// (as the panel read them, before any offset) as the only boxes; axes in
// screen pixels (top, left) and raw units (bottom, right, unshifted); the
// offset of the calibration as an arrow; cells of the screen that no press
// reached shaded; the holds numbered; beside it the main figures and the
// verdict of touchpanel stats. Readings beyond the picture are cut off at
// its edge and counted in the caption. Desktop only (SDL_ttf, libpng).
#ifndef TOUCHPANEL_PLOT_H
#define TOUCHPANEL_PLOT_H

#include <stddef.h>

#include <string>
#include <vector>

#include "figures.h"
#include "recording.h"
#include "rgb_image.h"

namespace touchpanel
{

struct plot_settings {
    int scale = 2;          // picture pixels per screen pixel
    int margin = 24;        // screen pixels shown around the screen
    std::string font_path;  // for the labels; empty or unreadable: no labels
    double outlier_px = 10; // as for touchpanel stats
    bool ruler = false;     // as for touchpanel stats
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

// The path's colour for a pressure: from light blue at 0 to deep blue at
// `full` (the scale's top) and above.
void pressure_colour(int pressure, int full, uint8_t rgb[3]);

// The pressure scale's top: the firmest of the first this many pressed
// records (the whole recording's when it has no more).
const size_t plot_scale_records = 100000;

// A label as placed in the picture, in picture pixels: right and bottom
// just outside.
struct plot_label_box {
    std::string text;
    int left, top, right, bottom;
};

// What a plot found besides the picture.
struct plot_facts {
    size_t outside = 0; // pressed records the utility shows beyond the picture's area
    recording_stats stats;
    std::string caption;    // the line under the picture: the verdict, and what it leaves out
    int pressure_full = 1;  // the pressure scale's top
    size_t above_scale = 0; // pressed records firmer than it (after the first it was taken from)
    std::vector<plot_label_box> labels; // every label drawn, none over another
    size_t labels_left_out = 0;         // labels with no room beside their spot
};

// Draws the rest of `reader` (named `name` in the title) into `picture`.
// False with `error` when the recording is wrong; `warning` is set when the
// labels could not be drawn.
bool plot_recording(recording_reader &reader, const std::string &name,
                    const plot_settings &settings, rgb_image &picture, plot_facts &facts,
                    std::string &warning, std::string &error);

} // namespace touchpanel

#endif
