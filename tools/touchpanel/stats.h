// The figures a panel engineer asks of a recording: how steadily the panel
// delivers, how far its readings wander while the pen is held still, what
// raw range it covers and which offsets the utility's calibration takes
// from it. Positions are the utility's own mapping, with the calibration in
// force at each record, as in a new process.
#ifndef TOUCHPANEL_STATS_H
#define TOUCHPANEL_STATS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "recording.h"

// The raw span that the utility maps onto the screen, on both axes.
const int assumed_raw_min = 200;
const int assumed_raw_max = 3950;

struct screen_point {
    int x, y;
};

// Mapped positions around their median point: the median of the x values and
// of the y values (for an even count the mean of the two middle ones), the
// largest distance of a position from it, and how many lie more than
// `outlier_px` from it.
struct spread_figures {
    double median_x = 0, median_y = 0;
    double spread_px = 0;
    size_t outliers = 0;
};
spread_figures spread_of(const std::vector<screen_point> &points, double outlier_px);
// Whether `point` is an outlier of `figures` (more than `outlier_px` away).
bool is_outlier(const screen_point &point, const spread_figures &figures, double outlier_px);

// A hold: a maximal run of consecutive records with pressure not 0.
struct hold_stats {
    size_t first_record = 0; // 0-based index into the recording
    size_t records = 0;
    double duration_s = 0; // last record's time minus the first's; not for a plain copy
    int pressure_min = 0, pressure_max = 0;
    double pressure_median = 0;
    double raw_x_mean = 0, raw_y_mean = 0;
    double raw_x_sd = 0, raw_y_sd = 0; // population standard deviations
    double screen_x_median = 0, screen_y_median = 0;
    double spread_px = 0;
    size_t outliers = 0;
    // Of the outliers, those pressed lighter than the hold's median pressure,
    // and the lightest pressure among the outliers.
    size_t low_pressure_outliers = 0;
    int outlier_pressure_min = 0;
};

// Whether the pen moved during the hold (a stroke or a drag): most of its
// positions are outliers, so its spread is not jitter and its outliers are
// not jumps.
bool hold_moved(const hold_stats &hold);

struct recording_stats {
    recording_format format = recording_timed;
    double outlier_px = 10;
    size_t records = 0, pressed_records = 0;

    // Timing: only a timed recording (or text, which has delays) has it.
    bool timed = false;
    bool has_duration = false; // timed, with at least one record
    double duration_s = 0;
    bool has_rate = false; // timed, with a duration above 0
    double rate_hz = 0;
    bool has_gaps = false; // timed, with at least two records
    double longest_gap_ms = 0;
    size_t longest_gap_record = 0;    // the record that ended the longest gap
    bool longest_gap_pressed = false; // the pen was down on both sides of it
    double interval_median_ms = 0;
    size_t long_gaps = 0; // intervals over `long_gap_factor` times the median

    // The first pen-up record, which sets the utility's offsets.
    bool calibrated = false;
    size_t calibration_record = 0;
    int calibration_raw_x = 0, calibration_raw_y = 0;
    int offset_x = 0, offset_y = 0;

    // Over the pressed records.
    bool has_extent = false;
    int x_min = 0, x_max = 0, y_min = 0, y_max = 0;

    std::vector<hold_stats> holds;
};

// An interval this many times the median one is a gap in the rate.
const double long_gap_factor = 3;

recording_stats compute_stats(const recording &played, double outlier_px);

#endif
