// The figures of a recording that tell how a panel behaves, taken record by
// record as the recording is read, so that a day of recording costs no more
// memory than a minute: the rate and its gaps (the median interval from a
// histogram), the calibration the utility takes, the raw extent, the reach
// of each edge, the coverage of the screen, and for each hold (a run of
// pressed records) its pressure, raw mean and deviation, median position,
// jumps, jitter or straightness. Only the hold under way is kept whole.
// Positions are the utility's own mapping, with the calibration in force at
// each record, as in a new process. stats, check, watch and plot share them;
// docs/panel-judgement.md gives every rule with its thresholds.
#ifndef TOUCHPANEL_FIGURES_H
#define TOUCHPANEL_FIGURES_H

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "panel_geometry.h"
#include "recording.h"

namespace touchpanel
{

// An interval this many times the usual one is a gap in the rate.
const double long_gap_factor = 3;
// An evdev device sends only what changed: a pause within a press across
// which x, y and pressure stay within the device's fuzz (in the record's
// units), or within these many record units where the fuzz is smaller, is
// a still finger, not a gap (docs/panel-judgement.md). 12 units of the
// panel's 3750 are about 1 px across and 0.8 px down.
const int still_position_units = 12;
const int still_pressure_units = 2;
// Records less than this far apart were delivered together (one read took
// them): they say nothing about the panel's own pace.
const int64_t together_us = 1000;
// A pen-up as short as bounce_gap_us (panel_geometry.h) between two
// contacts at one place is a bounce.
// Jitter of a still pen, RMS in screen pixels about the hold's own slow
// drift: good up to 1, marginal up to 2, fail above. A 16 px button on the
// 320 x 240 screen is hit from its middle within 8 px; 2 px RMS puts about
// one reading in five hundred 5 px off; the field's limit for a still
// finger, about 1 mm, is some 4.5 px here (docs/panel-judgement.md).
const double jitter_good_px = 1;
const double jitter_marginal_px = 2;
// A hold is graded only with this many positions over this long: fewer say
// too little of the panel's noise to tell a grade.
const size_t jitter_min_records = 5;
const int64_t jitter_min_us = 40000;
// The panel passes on jitter when this share of its graded holds pass: a
// longer recording holds more holds, not a worse panel.
const double jitter_pass_share = 0.95;
// The edges, from the raw readings (apart from the offsets): one that the
// presses stop 31 to 60 px short of, while the other three are reached
// within 15, cannot be reached; an edge no press came within 60 px of was
// not tried. A panel whose raw readings run more than 4 px past the screen
// has a range wider than the one assumed.
const int edge_reached_px = 15;
const int edge_short_px = 30;
const int edge_tried_px = 60;
const int beyond_screen_px = 4;
// A 12-bit converter's rails: readings this near 0 or 4095 come from an
// open layer or a floating line, not a press; a finding when at least 3 and
// a tenth of the pressed records sit there.
const int rail_counts = 32;
const int converter_max = 4095;
// With a ruler, a stroke at least this long that strays more than this
// percent of its length from its straight line is not straight.
const double ruler_length_px = 50;
const double ruler_percent = 2;
// The coverage grid: 8 x 6 cells of 40 px.
const int cell_px = 40, cell_columns = 8, cell_rows = 6;
enum cell_state { cell_never, cell_low_pressure, cell_reached };

// Mapped positions around their median point: the median of the x values
// and of the y values (for an even count the mean of the two middle ones),
// the largest distance of a position from it, and how many lie more than
// `outlier_px` from it.
struct spread_figures {
    double median_x = 0, median_y = 0;
    double spread_px = 0;
    size_t outliers = 0;
};
spread_figures spread_of(const std::vector<screen_point> &points, double outlier_px);

// One pressed record of the hold under way.
struct hold_reading {
    int x, y;         // where the utility shows it
    int raw_x, raw_y; // as the panel read it
    int pressure;
    int64_t time_us;
};

// The straight line that fits a stroke (least squares, distances measured
// across the line): how long a stretch of it the stroke spans, and how far
// its positions lie from it at most and as RMS.
struct line_figures {
    double length_px = 0, max_px = 0, rms_px = 0;
    double max_percent = 0; // max_px in percent of length_px
    // Against the straight line through the stroke's settled ends (the mean
    // of its first three positions and of its last three): a bow that the
    // fitted line runs through shows here.
    double chord_max_px = 0, chord_percent = 0;
};

struct hold_stats {
    size_t number = 0;       // 1-based
    size_t first_record = 0; // 0-based index into the recording
    size_t records = 0;
    int64_t first_us = 0, last_us = 0;
    double duration_s = 0; // last record's time minus the first's; not for a plain copy
    int pressure_min = 0, pressure_max = 0;
    double pressure_median = 0;
    double raw_x_mean = 0, raw_y_mean = 0;
    double raw_x_sd = 0, raw_y_sd = 0; // population standard deviations
    double screen_x_median = 0, screen_y_median = 0;
    double spread_px = 0;
    size_t outliers = 0;              // further than outlier_px from the median
    size_t low_pressure_outliers = 0; // of them, pressed lighter than the median pressure

    // Records that leap away from the path and come back (docs give the
    // rule); `noisy` when the positions leap back and forth throughout.
    size_t jumps = 0;
    size_t low_pressure_jumps = 0; // pressed lighter than the hold's median pressure
    bool noisy = false;
    size_t first_jump_record = 0;
    int jump_pressure_max = 0;      // the firmest jump
    size_t records_below_jumps = 0; // other records pressed no firmer than it
    int pressure_above_jumps = 0;   // the lightest other record firmer than it; 0: none
    double jump_px_max = 0;         // the furthest leap
    int64_t jump_span_us = 0; // the longest time from the record before a jump to the one after
    // The first record, far off the settled ones after it: the unsettled
    // first conversion of a resistive controller.
    bool first_off = false;
    double first_off_px = 0;
    // The last record likewise (at any pressure; a light one is the ghost).
    bool last_off = false;
    double last_off_px = 0;
    // The last record, pressed lightly and away from the rest.
    bool release_ghost = false;
    int ghost_pressure = 0;
    double ghost_px = 0;
    // Without the jumps, the ghost and the records off: whether the pen moved (a position
    // lies further than outlier_px from their median point), its jitter
    // when it did not (RMS distance from their drift), its line when it did.
    bool moved = false;
    size_t kept = 0;        // the positions without jumps, ghost and records off
    double jitter_px = 0;   // RMS about their linear drift over the hold
    bool graded = false;    // still, and long enough to grade its jitter
    bool one_frame = false; // a single record, lifted in the same frame
    bool has_line = false;
    line_figures line;
};

// The jump rule for a run of records (watch takes one, stats up to
// max_jump_run): its steps in and out both longer than `jump_px` plus twice
// its neighbours' `pace`, and the records either side of it closer together
// (`back`) than half the shorter of those steps: the pen cannot have gone
// there. Stats and watch both judge by it.
const size_t max_jump_run = 3;
inline bool leapt_and_came_back(double in, double out, double back, double pace, double jump_px)
{
    double limit = jump_px + 2 * pace;
    return in > limit && out > limit && back < std::min(in, out) / 2;
}

// A hold's rating of its jitter: 0 good, 1 marginal, 2 fail.
int jitter_grade(double jitter_px);

// A press that broke into several contacts (holds) at one place.
struct bounce_figures {
    size_t presses = 0;    // presses of two or more contacts
    size_t contacts = 0;   // the holds in them
    size_t first_hold = 0; // 1-based, of the first such press
    size_t first_record = 0;
    int64_t longest_gap_us = 0; // the longest pen-up inside a press
};

// Some holds picked out for the notes: the first `noted_holds` of a kind,
// and how many there are in all.
const size_t noted_holds = 20;
struct noted {
    size_t count = 0;
    std::vector<hold_stats> first;
};

struct figure_settings {
    double outlier_px = 10;  // moved, outliers, jumps and ghosts: this many px
    bool ruler = false;      // the strokes were drawn along a straight edge
    size_t holds_kept = 0;   // how many holds' figures to keep in `holds`
    recording_device device; // an evdev recording's device (still fingers, mm)
};

struct recording_stats {
    figure_settings settings;
    recording_format format = recording_timed;
    size_t records = 0, pressed_records = 0, hold_count = 0;

    // Timing: only a timed recording (or text, which has delays) has it.
    bool timed = false;
    bool has_duration = false; // timed, with at least one record
    int64_t first_us = 0, last_us = 0;
    double duration_s = 0;
    bool has_rate = false; // timed, with a duration above 0
    double rate_hz = 0;    // the effective rate: (records - 1) / duration
    bool has_gaps = false; // timed, with at least two records
    double longest_gap_ms = 0;
    size_t longest_gap_record = 0;    // the record that ended the longest gap
    bool longest_gap_pressed = false; // the pen was down on both sides of it
    bool has_rate_median = false;     // an interval not delivered together
    double interval_median_ms = 0;    // of the intervals not delivered together
    double rate_median_hz = 0;        // the panel's own rate: 1 / that median
    size_t long_gaps = 0;             // intervals over long_gap_factor times the median
    size_t backlog_records = 0;       // at the start, delivered together
    // An evdev recording: its pauses within a press over a still finger
    // (not counted in long_gaps, nor as the longest gap), the longest of them.
    size_t still_pauses = 0;
    double longest_still_ms = 0;
    size_t longest_still_record = 0;

    // The first pen-up record, which sets the utility's offsets.
    bool calibrated = false;
    size_t calibration_record = 0;
    int calibration_raw_x = 0, calibration_raw_y = 0;
    int offset_x = 0, offset_y = 0;

    // Over the pressed records.
    bool has_extent = false;
    int x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    // Over the pressed records without jumps and ghosts: the raw extent and
    // how near it comes to each edge of the screen (px, from the raw
    // readings without the offsets; below 0 beyond it), and how near the
    // positions as shown, with the offsets, come.
    bool has_reach = false;
    int reach_raw_x_min = 0, reach_raw_x_max = 0, reach_raw_y_min = 0, reach_raw_y_max = 0;
    int reach_x_min = 0, reach_x_max = 0, reach_y_min = 0, reach_y_max = 0;
    int left_px = 0, right_px = 0, top_px = 0, bottom_px = 0;
    int shown_left_px = 0, shown_right_px = 0, shown_top_px = 0, shown_bottom_px = 0;
    size_t rail_records = 0; // pressed, raw x or y within rail_counts of 0 or converter_max

    cell_state coverage[cell_rows][cell_columns] = {};

    // Holds picked out.
    // first_off: holds whose first or last record is off the settled ones.
    noted jumps, noisy, low_pressure_jumps, ghosts, first_off, jitter_marginal, jitter_fail,
        not_straight;
    size_t still_holds = 0, strokes = 0;
    size_t graded_holds = 0;                           // still and long enough to grade
    size_t ungraded_holds = 0;                         // still, too short to grade
    size_t jitter_cells[cell_rows][cell_columns] = {}; // graded holds over good, by median cell
    size_t graded_cells[cell_rows][cell_columns] = {}; // graded holds, by median cell
    size_t one_frame_holds = 0;
    double worst_jitter_px = 0;
    size_t worst_jitter_hold = 0;
    bounce_figures bounce;

    std::vector<hold_stats> holds; // the first settings.holds_kept
};

// The figures as they are taken, record by record.
struct figures_state {
    recording_stats stats;
    // The hold under way, and the one that has just ended: its figures,
    // its readings and which of them are jumps (1), its ghost (2) or its
    // first or last record off (3, 4).
    std::vector<hold_reading> hold;
    size_t hold_first = 0;
    bool lifted_in_frame = false; // the pen-up that ends the hold came with its one record
    hold_stats ended;
    std::vector<hold_reading> ended_readings;
    std::vector<char> ended_marks;
    // Timing.
    bool have_previous = false;
    int64_t previous_us = 0;
    bool previous_pressed = false;
    int64_t longest_us = -1;
    bool in_backlog = true;
    size_t leading_together = 0;
    std::vector<uint32_t> interval_counts; // the histogram, see figures.cpp
    std::vector<uint32_t> still_counts;    // of the still fingers' (evdev), the same bins
    touch_sample previous_sample = {};
    int still_x_units = 0, still_y_units = 0, still_pressure = 0; // the tolerances
    int64_t longest_still_us = -1;
    uint64_t counted_intervals = 0;
    // Bounce: the press under way.
    bool have_press = false;
    double press_x = 0, press_y = 0;
    int lift_x = 0, lift_y = 0; // the last reading of the contact that ended last
    int64_t press_last_us = 0;
    size_t press_contacts = 0, press_first_hold = 0, press_first_record = 0;
    int64_t press_longest_gap_us = 0;
};

void start_figures(figures_state &state, recording_format format, const figure_settings &settings);

// The millimetres a screen px spans on an evdev device that declares its
// resolution: its range over its resolution is the panel's width (height),
// which the screen's 320 (240) px cover. False where x or y has none.
bool mm_per_px(const recording_device &device, double &x_mm, double &y_mm);

// Takes the next record. Returns true when a hold has just ended (this
// record is a pen-up): its figures and readings are in `ended`,
// `ended_readings` and `ended_marks` until the next call.
bool add_record(figures_state &state, const timed_record &record);

// Takes `records` (`count` of them, at least one) up to and with the first
// that ends a hold: how many it took; `ended` tells whether the last of
// them ended one, as add_record's result. The records of a block one after
// another without a call each.
size_t add_records(figures_state &state, const timed_record *records, size_t count, bool &ended);

// Ends the recording. Returns true when a hold was still under way, which
// is then in `ended`, as for add_record. Afterwards `stats` is complete.
bool finish_figures(figures_state &state);

// The figures of `records` at once, with every hold kept: for tests and
// for whoever has the records in memory anyway.
recording_stats figures_of(const std::vector<timed_record> &records, recording_format format,
                           const figure_settings &settings);

// Reads the rest of `reader` into `state`, which it starts with `settings`
// and the device the recording names (so that every command judges an
// evdev recording alike), a block at a time; `hold_ended` is called as each
// hold ends (its figures and readings in the state, as after add_record),
// the last one at the end included, and stops the reading by returning
// false. False too with `error` naming the record or line that is wrong;
// true when the recording was read to its end, `state.stats` complete.
bool read_holds(recording_reader &reader, const figure_settings &settings, figures_state &state,
                const std::function<bool()> &hold_ended, std::string &error);

// The figures of the rest of `reader` (read_holds with nothing to do a hold).
bool read_figures(recording_reader &reader, const figure_settings &settings, recording_stats &stats,
                  std::string &error);

// The figures of the readings of one hold, as add_record takes them;
// `marks` gets 1 for a jump, 2 for the ghost, 3 for a first record off and 4
// for a last record off. For watch and the tests.
hold_stats hold_figures_of(const std::vector<hold_reading> &readings, double outlier_px,
                           std::vector<char> &marks);

} // namespace touchpanel

#endif
