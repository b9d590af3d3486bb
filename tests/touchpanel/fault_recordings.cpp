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
};
