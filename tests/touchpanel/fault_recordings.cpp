#include "fault_recordings.h"

#include <math.h>

#include "device_events.h"
#include "recording.h"

using namespace touchpanel;

namespace
{

// A recording under way: records 10 ms apart unless told otherwise.
struct maker {
    std::vector<timed_record> records;
    int64_t now_us = 0;
};

void add(maker &m, int pressure, int raw_x, int raw_y, int64_t after_us = 10000)
{
    if (!m.records.empty())
        m.now_us += after_us;
    timed_record record;
    record.time_us = m.now_us;
    encode_record((uint16_t)pressure, (uint16_t)raw_x, (uint16_t)raw_y, 0, record.bytes);
    m.records.push_back(record);
}

void press_at(maker &m, int pressure, int column, int row, int64_t after_us = 10000)
{
    add(m, pressure, raw_x_of_column(column), raw_y_of_row(row), after_us);
}

void pen_up(maker &m, int64_t after_us = 10000)
{
    add(m, 0, 200, 200, after_us);
}

// Offsets 0,0: the utility shows each press at its pixel.
maker started()
{
    maker m;
    pen_up(m);
    return m;
}

// The same small pseudo-random sequence on every machine.
int next_random(unsigned &seed, int spread)
{
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (unsigned)(2 * spread + 1)) - spread;
}

// A pen held still at (column, row) for `records`, wandering by up to
// `wander` px.
void still(maker &m, int column, int row, int records, int wander = 0, int pressure = 400)
{
    unsigned seed = (unsigned)(column * 7 + row);
    for (int i = 0; i < records; ++i)
        press_at(m, pressure, column + (wander ? next_random(seed, wander) : 0),
                 row + (wander ? next_random(seed, wander) : 0));
    pen_up(m);
}

// Taps in the four corners, 10 px in: a panel whose edges all reach.
void four_corners(maker &m)
{
    still(m, 10, 10, 10);
    still(m, 309, 10, 10);
    still(m, 309, 229, 10);
    still(m, 10, 229, 10);
}

std::vector<timed_record> kept_well()
{
    maker m = started();
    four_corners(m);
    return m.records;
}

std::vector<timed_record> slow_drag()
{
    maker m = started();
    for (int x = 0; x <= 20; ++x)
        press_at(m, 400, 150 + x, 120);
    for (int x = 20; x >= 0; --x)
        press_at(m, 400, 150 + x, 120);
    pen_up(m);
    return m.records;
}

std::vector<timed_record> fast_stroke()
{
    maker m = started();
    for (int x = 20; x <= 300; x += 15)
        press_at(m, 400, x, 100);
    pen_up(m);
    return m.records;
}

std::vector<timed_record> spikes()
{
    maker m = started();
    for (int i = 0; i < 30; ++i)
        press_at(m, 400, i == 10 || i == 20 ? 130 : 100, 100);
    pen_up(m);
    return m.records;
}

std::vector<timed_record> low_pressure_spikes()
{
    maker m = started();
    for (int i = 0; i < 30; ++i) {
        bool spike = i == 10 || i == 20;
        press_at(m, spike ? 90 : 400, spike ? 130 : 100, 100);
    }
    pen_up(m);
    return m.records;
}

// Readings that leap about 50 px from one to the next: the noisy panel.
std::vector<timed_record> noisy()
{
    maker m = started();
    unsigned seed = 5;
    for (int i = 0; i < 40; ++i)
        press_at(m, 400, 160 + next_random(seed, 40), 120 + next_random(seed, 40));
    pen_up(m);
    return m.records;
}

// Five presses that each open with four one-record contacts 2 ms apart and
// close with a light ghost 25 px off.
std::vector<timed_record> bounce()
{
    maker m = started();
    for (int press = 0; press < 5; ++press) {
        int x = 40 + press * 50, y = 120;
        for (int contact = 0; contact < 4; ++contact) {
            press_at(m, 400, x, y, contact == 0 ? 300000 : 2000);
            pen_up(m, 2000);
        }
        for (int i = 0; i < 20; ++i)
            press_at(m, 400, x, y, 2000);
        press_at(m, 60, x + 25, y);
        pen_up(m);
    }
    return m.records;
}

// A pen held still whose readings step `by` px out and back, diagonally
// (`both`) or across: RMS by/sqrt(2) times sqrt(2) or 1.
std::vector<timed_record> wavering(int by, bool both)
{
    maker m = started();
    const int cycle[4] = {0, 1, 0, -1};
    for (int i = 0; i < 40; ++i)
        press_at(m, 400, 100 + by * cycle[i % 4], 100 + (both ? by * cycle[i % 4] : 0));
    pen_up(m);
    return m.records;
}

// Every other reading 5 px off on both axes: RMS 5 px.
std::vector<timed_record> wandering()
{
    return wavering(5, true);
}

// Every other reading 2 px off across: RMS 1.4 px.
std::vector<timed_record> unsteady()
{
    return wavering(2, false);
}

// Records waiting in the driver before the recording began: all at time 0.
std::vector<timed_record> backlog()
{
    maker m = started();
    for (int i = 0; i < 20; ++i)
        press_at(m, 400, 100, 100, 0);
    still(m, 100, 100, 30);
    return m.records;
}

// The right edge never reached: the panel tops out at column 270.
std::vector<timed_record> short_right_edge()
{
    maker m = started();
    still(m, 10, 10, 10);
    still(m, 270, 10, 10);
    still(m, 270, 229, 10);
    still(m, 10, 229, 10);
    return m.records;
}

std::vector<timed_record> large_offset()
{
    maker m;
    add(m, 0, 2075, 2075); // offsets 40,30
    four_corners(m);
    return m.records;
}

std::vector<timed_record> no_pen_up()
{
    maker m;
    still(m, 100, 100, 10);
    m.records.pop_back(); // the pen-up that ends it
    return m.records;
}

std::vector<timed_record> only_pen_ups()
{
    maker m = started();
    for (int i = 0; i < 50; ++i)
        pen_up(m);
    return m.records;
}

std::vector<timed_record> beyond_the_span()
{
    maker m = started();
    for (int i = 0; i < 10; ++i)
        add(m, 400, 4500, 2075);
    pen_up(m);
    return m.records;
}

// A stroke across the screen that bows 12 px in the middle: about 8 px
// (2.8 %) from the line that fits it best.
std::vector<timed_record> bowed_stroke()
{
    maker m = started();
    for (int x = 20; x <= 300; x += 4) {
        double t = (x - 20) / 280.0;
        press_at(m, 400, x, 120 + (int)lround(48 * t * (1 - t)));
    }
    pen_up(m);
    return m.records;
}

std::vector<timed_record> gap_in_a_press()
{
    maker m = started();
    for (int i = 0; i < 20; ++i)
        press_at(m, 400, 100, 100, i == 10 ? 500000 : 10000);
    pen_up(m);
    return m.records;
}

// The rules' thresholds, each from just inside and just outside.

// Two contacts at one place, the second starting `gap_us` after the
// first one's last pressed record and `apart_px` to the right of it.
std::vector<timed_record> two_contacts(int64_t gap_us, int apart_px)
{
    maker m = started();
    still(m, 100, 100, 10); // its pen-up comes 10 ms after the last pressed record
    press_at(m, 400, 100 + apart_px, 100, gap_us - 10000);
    still(m, 100 + apart_px, 100, 9);
    return m.records;
}

// A still pen that leaps 30 px to the right and comes back to `back_px`
// right of where it left: the records either side of the leap lie back_px
// apart, against half the shorter step (30 - back_px) / 2.
std::vector<timed_record> leap_and_back(int back_px)
{
    maker m = started();
    for (int i = 0; i < 10; ++i)
        press_at(m, 400, 100, 100);
    press_at(m, 400, 130, 100);
    press_at(m, 400, 100 + back_px, 100);
    still(m, 100, 100, 10);
    return m.records;
}

// A drag to the right in 1 px steps with one record `leap_px` below its
// path: the neighbours' pace of 1 px puts the jump's limit at 10 + 2 px.
std::vector<timed_record> leap_beside_a_drag(int leap_px)
{
    maker m = started();
    for (int x = 90; x <= 110; ++x) {
        press_at(m, 400, x, 100);
        if (x == 100)
            press_at(m, 400, 100, 100 + leap_px);
    }
    pen_up(m);
    return m.records;
}

// A hold of `before` records at (100,100) pressed at 400, and a last one
// pressed at `pressure`, `px` to the right.
std::vector<timed_record> light_last_record(int before, int pressure, int px)
{
    maker m = started();
    for (int i = 0; i < before; ++i)
        press_at(m, 400, 100, 100);
    press_at(m, pressure, 100 + px, 100);
    pen_up(m);
    return m.records;
}

// A pen circling (100,100) three times through twelve points `outer` px
// (on the x axis) or 10 px (elsewhere) from it, in steps of 2.8 to 6.7 px.
std::vector<timed_record> circling(int outer)
{
    const int ring[12][2] = {{outer, 0},  {8, 6},   {6, 8},   {0, 10},  {-6, 8}, {-8, 6},
                             {-outer, 0}, {-8, -6}, {-6, -8}, {0, -10}, {6, -8}, {8, -6}};
    maker m = started();
    for (int lap = 0; lap < 3; ++lap)
        for (const int *point : ring)
            press_at(m, 400, 100 + point[0], 100 + point[1]);
    pen_up(m);
    return m.records;
}

// A still pen with one record `px` to the right in the middle.
std::vector<timed_record> blip(int px)
{
    maker m = started();
    for (int i = 0; i < 21; ++i)
        press_at(m, 400, i == 10 ? 100 + px : 100, 100);
    pen_up(m);
    return m.records;
}

// A drag along row 100 from `from` to `to` in 2 px steps.
std::vector<timed_record> drag_in_2_px_steps(int from, int to)
{
    maker m = started();
    for (int x = from; x <= to; x += 2)
        press_at(m, 400, x, 100);
    pen_up(m);
    return m.records;
}

// The same from 92 to 108, held for a record at each place but the last:
// steps of 0 and 2 px, eight of each, whose median is 1.
std::vector<timed_record> drag_pausing_in_2_px_steps()
{
    maker m = started();
    for (int x = 92; x <= 108; x += 2) {
        press_at(m, 400, x, 100);
        if (x < 108)
            press_at(m, 400, x, 100);
    }
    pen_up(m);
    return m.records;
}

// Taps `in_px` from the left, top and bottom edges and `right_px` from the
// right one.
std::vector<timed_record> taps_from_the_edges(int in_px, int right_px)
{
    maker m = started();
    still(m, in_px, in_px, 10);
    still(m, 319 - right_px, in_px, 10);
    still(m, 319 - right_px, 239 - in_px, 10);
    still(m, in_px, 239 - in_px, 10);
    return m.records;
}

std::vector<timed_record> readings_at_raw_x(int raw_x)
{
    maker m = started();
    for (int i = 0; i < 10; ++i)
        add(m, 400, raw_x, 2075);
    pen_up(m);
    return m.records;
}

// The four corners' taps after a first pen-up at raw (x, y).
std::vector<timed_record> corners_after_a_pen_up_at(int raw_x, int raw_y)
{
    maker m;
    add(m, 0, raw_x, raw_y);
    four_corners(m);
    return m.records;
}

// A stroke along row 100 spanning `length` px, two records either side of
// its middle `off_px` below the row and its two ends `off_px` above it: the
// line that fits lies on the row, and the stroke strays off_px from it.
std::vector<timed_record> ruled_stroke(int length, int off_px)
{
    maker m = started();
    const int step = length == 50 ? 5 : 7; // 11 or 8 records, symmetric about the middle
    const int count = length / step + 1, inner = (count - 1) / 2 - (count % 2 == 1 ? 1 : 0);
    for (int k = 0; k < count; ++k) {
        int x = 100 + (k == count - 1 ? length : k * step);
        int off = k == 0 || k == count - 1               ? -off_px
                  : k == inner || k == count - 1 - inner ? off_px
                                                         : 0;
        press_at(m, 400, x, 100 + off);
    }
    pen_up(m);
    return m.records;
}

// A press with one pause of `pause_us` between two pressed records, among
// intervals of 10 ms.
std::vector<timed_record> pause_in_a_press(int64_t pause_us)
{
    maker m = started();
    for (int i = 0; i < 20; ++i)
        press_at(m, 400, 100, 100, i == 10 ? pause_us : 10000);
    pen_up(m);
    return m.records;
}

// A pen leaping about a triangle of sides 15, 15.3 and 14.8 px, `records`
// records in all: their steps and the distances two apart are alike.
std::vector<timed_record> leaping_about(int records)
{
    const int corners[3][2] = {{100, 100}, {115, 100}, {107, 113}};
    maker m = started();
    for (int i = 0; i < records; ++i)
        press_at(m, 400, corners[i % 3][0], corners[i % 3][1]);
    pen_up(m);
    return m.records;
}

// The same about a triangle of sides 10, 8.9 and 10 px, ten records, and a
// last step of 11 px: the median step is 10.
std::vector<timed_record> leaping_about_10_px()
{
    const int corners[3][2] = {{100, 100}, {110, 100}, {106, 108}};
    maker m = started();
    for (int i = 0; i < 10; ++i)
        press_at(m, 400, corners[i % 3][0], corners[i % 3][1]);
    press_at(m, 400, 89, 100);
    pen_up(m);
    return m.records;
}

// Along row 100 in steps of 20 and `short_px` px in turn: the median step is
// 20 px, the distance two records apart 20 + short_px.
std::vector<timed_record> uneven_steps(int short_px)
{
    maker m = started();
    int x = 50;
    for (int i = 0; i < 6; ++i) {
        press_at(m, 400, x, 100);
        x += i % 2 == 0 ? 20 : short_px;
    }
    pen_up(m);
    return m.records;
}

// The low-pressure spikes, and one record pressed as lightly as they are
// where the pen is.
std::vector<timed_record> low_pressure_spikes_and_a_light_record()
{
    maker m = started();
    for (int i = 0; i < 30; ++i) {
        bool spike = i == 10 || i == 20;
        press_at(m, spike || i == 15 ? 90 : 400, spike ? 130 : 100, 100);
    }
    pen_up(m);
    return m.records;
}

std::vector<timed_record> nothing()
{
    return {};
}

} // namespace

const std::vector<fault_case> fault_cases = {
    {"taps_in_the_four_corners", kept_well, false, {}, severity_info},
    {"a_slow_drag_20_px_and_back", slow_drag, false, {}, severity_info},
    {"a_fast_steady_stroke", fast_stroke, false, {}, severity_info},
    {"a_still_pen_with_two_spikes", spikes, false, {"jumps"}, severity_fail},
    {"spikes_as_the_pressure_drops",
     low_pressure_spikes,
     false,
     {"low_pressure_jumps"},
     severity_fail},
    {"a_noisy_panel", noisy, false, {"jumps"}, severity_fail},
    {"bouncing_contacts_and_release_ghosts",
     bounce,
     false,
     {"bounce", "release_ghost"},
     severity_fail},
    {"a_pen_that_wanders_5_px", wandering, false, {"jitter"}, severity_fail},
    {"a_pen_that_wavers_2_px", unsteady, false, {"jitter"}, severity_marginal},
    {"a_backlog_at_the_start", backlog, false, {}, severity_info},
    {"the_right_edge_out_of_reach", short_right_edge, false, {"edge_short"}, severity_fail},
    {"a_pen_up_that_carries_a_position", large_offset, false, {"large_offset"}, severity_fail},
    {"no_pen_up", no_pen_up, false, {"no_calibration"}, severity_marginal},
    {"only_pen_ups", only_pen_ups, false, {"no_press"}, severity_fail},
    {"readings_beyond_the_span", beyond_the_span, false, {"out_of_span"}, severity_fail},
    {"a_bowed_stroke_along_a_ruler", bowed_stroke, true, {"not_straight"}, severity_fail},
    {"a_bowed_stroke_drawn_freely", bowed_stroke, false, {}, severity_info},
    {"a_gap_during_a_press", gap_in_a_press, false, {"gaps"}, severity_marginal},
    {"no_records", nothing, false, {"no_records"}, severity_fail},
    // Noise: at least five records left, their median step over PX and
    // their median distance two apart under 1.5 times it.
    {"five_records_leaping_about_are_noise",
     [] { return leaping_about(5); },
     false,
     {"jumps"},
     severity_fail},
    {"four_records_leaping_about_are_too_few_for_noise",
     [] { return leaping_about(4); },
     false,
     {},
     severity_info},
    {"leaps_of_a_median_10_px_are_no_noise", leaping_about_10_px, false, {}, severity_info},
    {"steps_of_20_and_9_px_are_noise",
     [] { return uneven_steps(9); },
     false,
     {"jumps"},
     severity_fail},
    {"steps_of_20_and_10_px_are_a_stroke",
     [] { return uneven_steps(10); },
     false,
     {},
     severity_info},
    {"spikes_as_the_pressure_drops_and_a_record_as_light",
     low_pressure_spikes_and_a_light_record,
     false,
     {"low_pressure_jumps"},
     severity_fail},
    // bounce: at most 50 ms between the contacts, at most 10 px apart.
    {"contacts_50_ms_apart_bounce",
     [] { return two_contacts(50000, 0); },
     false,
     {"bounce"},
     severity_fail},
    {"contacts_50_ms_and_1_us_apart_are_two",
     [] { return two_contacts(50001, 0); },
     false,
     {},
     severity_info},
    {"contacts_10_px_apart_bounce",
     [] { return two_contacts(20000, 10); },
     false,
     {"bounce"},
     severity_fail},
    {"contacts_11_px_apart_are_two_presses",
     [] { return two_contacts(20000, 11); },
     false,
     {},
     severity_info},
    // jumps: back under half the shorter step, steps over PX + 2 x pace.
    {"a_leap_that_comes_back_to_9_px_is_a_jump",
     [] { return leap_and_back(9); },
     false,
     {"jumps"},
     severity_fail},
    {"a_leap_that_comes_back_to_10_px_is_none",
     [] { return leap_and_back(10); },
     false,
     {},
     severity_info},
    {"a_13_px_leap_beside_a_1_px_drag_is_a_jump",
     [] { return leap_beside_a_drag(13); },
     false,
     {"jumps"},
     severity_fail},
    {"a_12_px_leap_beside_a_1_px_drag_is_its_pace",
     [] { return leap_beside_a_drag(12); },
     false,
     {},
     severity_info},
    // release_ghost: the last of three or more, under half the median
    // pressure, more than PX from the others.
    {"a_light_last_record_of_3_is_a_ghost",
     [] { return light_last_record(2, 100, 25); },
     false,
     {"release_ghost"},
     severity_marginal},
    {"a_light_last_record_of_2_is_none",
     [] { return light_last_record(1, 100, 25); },
     false,
     {},
     severity_info},
    {"a_last_record_pressed_at_199_of_400_is_a_ghost",
     [] { return light_last_record(10, 199, 25); },
     false,
     {"release_ghost"},
     severity_marginal},
    {"a_last_record_pressed_at_200_of_400_is_none",
     [] { return light_last_record(10, 200, 25); },
     false,
     {},
     severity_info},
    {"a_light_last_record_11_px_off_is_a_ghost",
     [] { return light_last_record(10, 100, 11); },
     false,
     {"release_ghost"},
     severity_marginal},
    {"a_light_last_record_10_px_off_is_none",
     [] { return light_last_record(10, 100, 10); },
     false,
     {},
     severity_info},
    // Still or moved: d > PX; or d > PX / 2 and the median step under d / 4.
    {"a_pen_circling_10_px_out_stayed",
     [] { return circling(10); },
     false,
     {"jitter"},
     severity_fail},
    {"a_pen_circling_11_px_out_moved", [] { return circling(11); }, false, {}, severity_info},
    {"a_5_px_blip_stayed", [] { return blip(5); }, false, {"jitter"}, severity_marginal},
    {"a_6_px_blip_moved", [] { return blip(6); }, false, {}, severity_info},
    {"a_drag_8_px_each_way_in_2_px_steps_stayed",
     [] { return drag_in_2_px_steps(92, 108); },
     false,
     {"jitter"},
     severity_fail},
    {"a_drag_9_px_each_way_in_2_px_steps_moved",
     [] { return drag_in_2_px_steps(91, 109); },
     false,
     {},
     severity_info},
    {"a_drag_8_px_each_way_pausing_at_each_step_moved",
     drag_pausing_in_2_px_steps,
     false,
     {},
     severity_info},
    // edge_short: one edge more than 30 px away, the other three within 15.
    {"the_right_edge_31_px_away_is_short",
     [] { return taps_from_the_edges(15, 31); },
     false,
     {"edge_short"},
     severity_fail},
    {"the_right_edge_30_px_away_is_not",
     [] { return taps_from_the_edges(15, 30); },
     false,
     {},
     severity_info},
    {"edges_16_px_away_are_a_tap_test",
     [] { return taps_from_the_edges(16, 31); },
     false,
     {},
     severity_info},
    // out_of_span: more than 375 beyond 3950 fails.
    {"raw_x_4326_is_far_out_of_span",
     [] { return readings_at_raw_x(4326); },
     false,
     {"out_of_span"},
     severity_fail},
    {"raw_x_4325_is_just_off_the_screen",
     [] { return readings_at_raw_x(4325); },
     false,
     {},
     severity_info},
    // large_offset: offsets more than 8 px long; raw (575, 200) gives 8,0
    // and (575, 263) 8,1.
    {"offsets_8_1_are_large",
     [] { return corners_after_a_pen_up_at(575, 263); },
     false,
     {"large_offset"},
     severity_fail},
    {"offsets_8_0_are_not",
     [] { return corners_after_a_pen_up_at(575, 200); },
     false,
     {},
     severity_info},
    // not_straight: a stroke of 50 px or more off its line by over 2 %.
    {"a_50_px_stroke_4_percent_off_its_ruler",
     [] { return ruled_stroke(50, 2); },
     true,
     {"not_straight"},
     severity_fail},
    {"a_50_px_stroke_2_percent_off_its_ruler",
     [] { return ruled_stroke(50, 1); },
     true,
     {},
     severity_info},
    {"a_49_px_stroke_4_percent_off_its_ruler",
     [] { return ruled_stroke(49, 2); },
     true,
     {},
     severity_info},
    // gaps: an interval over 3 times the median.
    {"a_pause_of_30_ms_and_1_us_is_a_gap",
     [] { return pause_in_a_press(30001); },
     false,
     {"gaps"},
     severity_marginal},
    {"a_pause_of_30_ms_in_a_press_is_none",
     [] { return pause_in_a_press(30000); },
     false,
     {},
     severity_info},
};
