// The panel as the utility expects it, and as every judgement of it assumes:
// the raw span its mapping is made for, the screen it maps onto, and the
// window pixel that a raw reading stands for.
#ifndef TOUCHTEST_PANEL_GEOMETRY_H
#define TOUCHTEST_PANEL_GEOMETRY_H

#include <stdint.h>

// The raw span the utility's mapping is made for, on both axes (its
// formulas, in src/touch_sample.h, are written out with these numbers).
const int panel_raw_low = 200;
const int panel_raw_high = 3950;
const int panel_raw_span = panel_raw_high - panel_raw_low; // 3750

// The limit that the panel tool's judgement of a recording and the guided
// test's of a run share: offsets from the first pen-up that move every
// press further than this, in px, miss a 16 px button by half.
const double large_offset_px = 8;

// A pen-up no longer than this between two contacts is a bounce of one
// press, not a lift: no hand lifts and presses again within 50 ms. The
// panel tool's press figures and the guided test's presses both join by it.
const int64_t bounce_gap_us = 50000;

// The geometry: raw x runs from 200 to
// 3950 across the 320 columns of the screen, raw y from 3950 down to 200
// over the 240 rows (the vertical axis is inverted).
//
// A press on window pixel (column, row) reads as the raw value at the edge
// of that pixel's span that the utility's truncating mapping takes back to
// the same pixel: with offsets (0, 0), that is with a pen-up reading of
// (200, 200), it is shown at exactly (column, row).
const int panel_width = 320;
const int panel_height = 240;

// A pixel of the screen: column x from the left, row y from the top.
struct screen_point {
    int x, y;
};

// Raw readings for a press at a window pixel (clamped to the window).
uint16_t raw_x_of_column(int column);
uint16_t raw_y_of_row(int row);

// The window pixel that a raw reading stands for (the inverse of the above,
// without any calibration offsets; may lie outside the window).
int column_of_raw_x(int raw_x);
int row_of_raw_y(int raw_y);

// A reading moved by up to `jitter` units either way, kept within 16 bits.
uint16_t jittered(uint16_t raw, int jitter, int random_value);

#endif
