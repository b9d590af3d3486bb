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

// Five taps whose releases flick 25 px (the light last record) and then
// chatter there in two one-record contacts 2 ms apart: still five presses
// that bounce, not ten.
std::vector<timed_record> bounce_at_release()
{
    maker tapped = started();
    for (int press = 0; press < 5; ++press) {
        int x = 40 + press * 50, y = 120;
        for (int contact = 0; contact < 4; ++contact) {
            press_at(tapped, 400, x, y, contact == 0 ? 300000 : 2000);
            pen_up(tapped, 2000);
        }
        for (int i = 0; i < 20; ++i)
            press_at(tapped, 400, x, y, 2000);
        press_at(tapped, 60, x + 25, y);
        for (int chatter = 0; chatter < 2; ++chatter) {
            pen_up(tapped, 2000);
            press_at(tapped, 60, x + 25, y, 2000);
        }
        pen_up(tapped);
    }
    return tapped.records;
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
// (2.8 %) from the line that fits it best, 12 px (4.0 %) from the line
// through its ends.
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

// A stroke along row 100 spanning `length` px, its two ends `off_px` above
// the row and the records next to them `off_px` below it: the line that fits
// and the line through the settled ends (the means of the first three and of
// the last three) both lie on the row, and the stroke strays off_px from it.
std::vector<timed_record> ruled_stroke(int length, int off_px)
{
    maker m = started();
    const int step = length == 50 ? 5 : 7; // 11 or 8 records, symmetric about the middle
    const int count = length / step + 1;
    for (int k = 0; k < count; ++k) {
        int x = 100 + (k == count - 1 ? length : k * step);
        int off = k == 0 || k == count - 1 ? -off_px : k == 1 || k == count - 2 ? off_px : 0;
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

// Along row 100 in steps of 20 and `short_px` px in turn, six records: the
// median step is 20 px, the distance two records apart 20 + short_px.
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

// A zigzag along row 100, 15 px on and 9 px back, `records` in all: of its
// steps half or more leap (over 10 px), two records apart it lies 6 px on.
std::vector<timed_record> zigzag_on_15_back_9(int records)
{
    maker m = started();
    int x = 100;
    for (int i = 0; i < records; ++i) {
        press_at(m, 400, x, 100);
        x += i % 2 == 0 ? 15 : -9;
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

// The thresholds of the rules, pinned from both sides: each maker below
// comes in a pair, just inside its rule and just outside it.

// A still pen whose readings leave for a run of `length` records, 30 px
// off, and come back: a jump up to three records long, a move beyond.
template <int length> std::vector<timed_record> spike_run()
{
    maker m = started();
    for (int i = 0; i < 30; ++i)
        press_at(m, 400, i >= 10 && i < 10 + length ? 130 : 100, 100);
    pen_up(m);
    return m.records;
}

// A hold whose first record lies `off` px from the settled rest: off when
// over 10 px plus twice the step after it (0 here).
template <int off> std::vector<timed_record> first_record_off()
{
    maker m = started();
    press_at(m, 400, 100 + off, 100);
    for (int i = 0; i < 19; ++i)
        press_at(m, 400, 100, 100);
    pen_up(m);
    return m.records;
}

// Taps whose pen-up comes `after_us` after their one record: in the same
// frame (under 1 ms) is the driver's habit.
template <int after_us> std::vector<timed_record> one_record_taps()
{
    maker m = started();
    for (int i = 0; i < 4; ++i) {
        press_at(m, 400, 40 + 60 * i, 120, 200000);
        pen_up(m, after_us);
    }
    return m.records;
}

// Twenty still taps of 10 records, `failing` of them wavering 3 px either
// way in x (jitter 3 px about their drift): the panel fails on jitter only
// when more than 5 % (one in twenty) of its graded holds do.
template <int failing> std::vector<timed_record> taps_some_unsteady()
{
    maker m = started();
    for (int t = 0; t < 20; ++t) {
        for (int i = 0; i < 10; ++i)
            press_at(m, 400, 20 + 14 * t + (t < failing ? (i % 2 ? 3 : -3) : 0), 120);
        pen_up(m);
    }
    return m.records;
}

// Taps of one record each, 60 px apart: the first `in_frame` of them
// lifted in their frame, the rest 1 ms later. Their driver's habit when at
// least two and half of the holds are.
template <int in_frame, int taps> std::vector<timed_record> taps_some_lifted_in_their_frame()
{
    maker m = started();
    for (int i = 0; i < taps; ++i) {
        press_at(m, 400, 40 + 60 * i, 120, 200000);
        pen_up(m, i < in_frame ? 999 : 1000);
    }
    return m.records;
}

// Five records wavering 3 px either way, the last `last_us` after the one
// before and the others 10 ms apart: graded only over 40 ms or more.
template <int last_us> std::vector<timed_record> five_unsteady_records()
{
    maker m = started();
    for (int i = 0; i < 5; ++i)
        press_at(m, 400, 100 + (i % 2 ? 3 : -3), 100, i == 4 ? last_us : 10000);
    pen_up(m);
    return m.records;
}

// A hold wavering 3 px either way, of `records` records 10 ms apart: graded
// from 5 records over 40 ms.
template <int records> std::vector<timed_record> short_unsteady_hold()
{
    maker m = started();
    for (int i = 0; i < records; ++i)
        press_at(m, 400, 100 + (i % 2 ? 3 : -3), 100);
    pen_up(m);
    return m.records;
}

// Taps in the corners 10 px in, but `right` px short of the right edge:
// short from 31 px to 60, not tried beyond.
template <int right> std::vector<timed_record> right_edge_at()
{
    maker m = started();
    still(m, 10, 10, 10);
    still(m, 319 - right, 10, 10);
    still(m, 319 - right, 229, 10);
    still(m, 10, 229, 10);
    return m.records;
}

// Four corner taps, the left ones at raw x `raw_left`: 154 stands for
// column -4, just off the screen; 153 for column -5, a wider range.
template <int raw_left> std::vector<timed_record> left_edge_raw()
{
    maker m = started();
    for (int row : {10, 229}) {
        for (int i = 0; i < 10; ++i)
            add(m, 400, raw_left, raw_y_of_row(row));
        pen_up(m);
        still(m, 309, row, 10);
    }
    return m.records;
}

// A still hold of `records` records, `railed` of them reading raw x 10: the
// rail when 3 or more and a tenth of the pressed records.
template <int railed, int records = 30> std::vector<timed_record> rail_readings()
{
    maker m = started();
    for (int i = 0; i < records; ++i)
        add(m, 400, i < railed ? 10 : raw_x_of_column(100), raw_y_of_row(100));
    pen_up(m);
    return m.records;
}

// A 300 px stroke along a ruler bowing `bow` px in its middle, in a tent
// whose fitted line runs through the bow: 8 px (2.7 %) from the line through
// its ends fails, 6 px (2.0 %) passes.
template <int bow> std::vector<timed_record> tent_stroke()
{
    maker m = started();
    for (int x = 10; x <= 310; x += 5)
        press_at(m, 400, x, 120 + (int)lround(bow * (1 - fabs(x - 160) / 150.0)));
    pen_up(m);
    return m.records;
}

// A steady tap in each of 39 cells, and in the top left cell `steady` more
// and `wavering` (two unless told) wavering 3 px: within the 5 % allowed,
// but most of that cell jitters (a fault in one region) when `steady` is 1,
// not when it is 2, nor for one wavering tap alone (a region needs two).
template <int steady, int wavering = 2> std::vector<timed_record> unsteady_in_one_cell()
{
    maker m = started();
    for (int cell = 1; cell < 40; ++cell)
        still(m, 20 + 40 * (cell % 8), 20 + 40 * (cell / 8), 10);
    for (int t = 0; t < steady + wavering; ++t) {
        for (int i = 0; i < 10; ++i)
            press_at(m, 400, 10 + 6 * t + (t < wavering ? (i % 2 ? 3 : -3) : 0), 20,
                     i == 0 ? 200000 : 10000); // taps apart, not a bounce
        pen_up(m);
    }
    return m.records;
}

// A hold whose last record lies `off` px from the settled rest, at full
// pressure (no ghost): off when over 10 px plus twice the step before it.
template <int off> std::vector<timed_record> last_record_off()
{
    maker m = started();
    for (int i = 0; i < 19; ++i)
        press_at(m, 400, 100, 100);
    press_at(m, 400, 100 + off, 100);
    pen_up(m);
    return m.records;
}

// A zigzag of 15 records, `across` px a step onwards and `aside` px either
// side in turn: its steps all leap; two records apart it lies 2 * across
// away, under 1.75 times its step (17 and 11: 1.68, noise) or not (18 and
// 9: 1.79, a stroke that wavers).
template <int across, int aside> std::vector<timed_record> zigzag()
{
    maker m = started();
    for (int k = 0; k < 15; ++k)
        press_at(m, 400, 20 + across * k, 120 + (k % 2) * aside);
    pen_up(m);
    return m.records;
}

// A press at one place with a pause of 500 ms in it, after which x, y and
// pressure differ by dx, dy and dp record units.
template <int dx, int dy, int dp> std::vector<timed_record> pause_in_a_press()
{
    maker m = started();
    for (int i = 0; i < 10; ++i)
        press_at(m, 400, 100, 100);
    for (int i = 0; i < 10; ++i)
        add(m, 400 + dp, raw_x_of_column(100) + dx, raw_y_of_row(100) + dy,
            i == 0 ? 500000 : 10000);
    pen_up(m);
    return m.records;
}

// An evdev device whose range is the panel's 200 to 3950, so that a
// reading is its record's value, with `fuzz` on x and y.
template <int fuzz> recording_device evdev_panel()
{
    recording_device device;
    device.evdev = true;
    device.name = "Bench Resistive Panel";
    device.x = {true, panel_raw_low, panel_raw_high, fuzz, 0};
    device.y = {true, panel_raw_low, panel_raw_high, fuzz, 0};
    device.pressure = {true, 0, 1000, fuzz / 4, 0};
    return device;
}

} // namespace

// A pause within a press is a still finger when x, y and pressure stay
// within the fuzz (at least 12, 12 and 2 record units), else a gap.
const std::vector<evdev_fault_case> evdev_fault_cases = {
    {"a_still_finger_12_units_across",
     pause_in_a_press<12, 0, 0>,
     evdev_panel<0>,
     {},
     severity_info,
     1},
    {"a_finger_moved_13_units_across",
     pause_in_a_press<13, 0, 0>,
     evdev_panel<0>,
     {"gaps"},
     severity_marginal,
     0},
    {"a_still_finger_12_units_down",
     pause_in_a_press<0, -12, 0>,
     evdev_panel<0>,
     {},
     severity_info,
     1},
    {"a_finger_moved_13_units_down",
     pause_in_a_press<0, -13, 0>,
     evdev_panel<0>,
     {"gaps"},
     severity_marginal,
     0},
    {"a_still_finger_pressing_2_harder",
     pause_in_a_press<0, 0, 2>,
     evdev_panel<0>,
     {},
     severity_info,
     1},
    {"a_finger_pressing_3_harder",
     pause_in_a_press<0, 0, 3>,
     evdev_panel<0>,
     {"gaps"},
     severity_marginal,
     0},
    {"a_still_finger_within_a_fuzz_of_20",
     pause_in_a_press<20, 20, 0>,
     evdev_panel<20>,
     {},
     severity_info,
     1},
    {"a_finger_moved_past_a_fuzz_of_20",
     pause_in_a_press<21, 0, 0>,
     evdev_panel<20>,
     {"gaps"},
     severity_marginal,
     0},
    {"a_still_finger_within_a_pressure_fuzz_of_5",
     pause_in_a_press<0, 0, 5>,
     evdev_panel<20>,
     {},
     severity_info,
     1},
    {"a_finger_pressing_past_a_pressure_fuzz_of_5",
     pause_in_a_press<0, 0, 6>,
     evdev_panel<20>,
     {"gaps"},
     severity_marginal,
     0},
};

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
    {"a_noisy_panel", noisy, false, {"noise"}, severity_fail},
    {"bouncing_contacts_and_release_ghosts",
     bounce,
     false,
     {"bounce", "release_ghost"},
     severity_fail},
    {"bouncing_taps_with_release_chatter",
     bounce_at_release,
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
    // The driver's node sends every record: a pause in a still press is a gap.
    {"a_still_pause_from_the_drivers_node",
     pause_in_a_press<0, 0, 0>,
     false,
     {"gaps"},
     severity_marginal},
    {"no_records", nothing, false, {"no_records"}, severity_fail},
    {"a_spike_of_three_records", spike_run<3>, false, {"jumps"}, severity_fail},
    {"an_excursion_of_four_records", spike_run<4>, false, {}, severity_info},
    {"a_first_record_11_px_off", first_record_off<11>, false, {"first_sample"}, severity_marginal},
    {"a_first_record_10_px_off", first_record_off<10>, false, {}, severity_info},
    {"a_last_record_11_px_off", last_record_off<11>, false, {"first_sample"}, severity_marginal},
    {"a_last_record_10_px_off", last_record_off<10>, false, {}, severity_info},
    {"a_zigzag_that_leaps_back_and_forth", zigzag<17, 11>, false, {"noise"}, severity_fail},
    {"a_zigzag_that_goes_onwards", zigzag<18, 9>, false, {}, severity_info},
    {"taps_lifted_in_their_frame",
     one_record_taps<999>,
     false,
     {"press_release_together"},
     severity_marginal},
    {"taps_lifted_a_frame_later", one_record_taps<1000>, false, {}, severity_info},
    {"one_unsteady_tap_in_twenty", taps_some_unsteady<1>, false, {}, severity_info},
    {"two_unsteady_taps_in_twenty", taps_some_unsteady<2>, false, {"jitter"}, severity_fail},
    {"most_of_one_cell_unsteady", unsteady_in_one_cell<1>, false, {"jitter"}, severity_marginal},
    {"half_of_one_cell_unsteady", unsteady_in_one_cell<2>, false, {}, severity_info},
    {"an_unsteady_hold_of_4_records", short_unsteady_hold<4>, false, {}, severity_info},
    {"an_unsteady_hold_of_5_records", short_unsteady_hold<5>, false, {"jitter"}, severity_fail},
    {"the_right_edge_30_px_short", right_edge_at<30>, false, {}, severity_info},
    {"the_right_edge_31_px_short", right_edge_at<31>, false, {"edge_short"}, severity_fail},
    {"the_right_edge_60_px_short", right_edge_at<60>, false, {"edge_short"}, severity_fail},
    {"the_right_edge_61_px_away", right_edge_at<61>, false, {}, severity_info},
    {"a_range_4_px_past_the_left_edge", left_edge_raw<154>, false, {}, severity_info},
    {"a_range_5_px_past_the_left_edge",
     left_edge_raw<153>,
     false,
     {"wide_range"},
     severity_marginal},
    {"two_readings_at_the_rail", rail_readings<2>, false, {}, severity_info},
    {"three_readings_at_the_rail", rail_readings<3>, false, {"rail"}, severity_fail},
    {"a_stroke_bowing_6_px_along_a_ruler", tent_stroke<6>, true, {}, severity_info},
    {"a_stroke_bowing_8_px_along_a_ruler", tent_stroke<8>, true, {"not_straight"}, severity_fail},
    // Noise: at least five positions; fewer that leap are jumps.
    {"five_records_leaping_about_are_noise",
     [] { return leaping_about(5); },
     false,
     {"noise"},
     severity_fail},
    {"four_records_leaping_about_are_too_few_for_noise",
     [] { return leaping_about(4); },
     false,
     {"jumps"},
     severity_fail},
    // More than half of the steps leap, and two records apart lie under
    // 1.75 times the median step.
    {"a_zigzag_with_half_its_steps_leaping_is_no_noise",
     [] { return zigzag_on_15_back_9(7); },
     false,
     {},
     severity_info},
    {"a_zigzag_with_4_of_7_steps_leaping_is_noise",
     [] { return zigzag_on_15_back_9(8); },
     false,
     {"noise"},
     severity_fail},
    {"steps_of_20_and_15_px_are_a_stroke",
     [] { return uneven_steps(15); },
     false,
     {},
     severity_info},
    {"steps_of_20_and_14_px_are_noise",
     [] { return uneven_steps(14); },
     false,
     {"noise"},
     severity_fail},
    {"leaps_of_a_median_10_px_are_no_noise", leaping_about_10_px, false, {}, severity_info},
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
    // Not light enough for a ghost: a last record off.
    {"a_last_record_pressed_at_200_of_400_is_no_ghost",
     [] { return light_last_record(10, 200, 25); },
     false,
     {"first_sample"},
     severity_marginal},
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
     {},
     severity_info},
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
    // out_of_span: more than 375 beyond 3950 fails; less is a wider range.
    {"raw_x_4326_is_far_out_of_span",
     [] { return readings_at_raw_x(4326); },
     false,
     {"out_of_span"},
     severity_fail},
    {"raw_x_4325_is_a_wider_range",
     [] { return readings_at_raw_x(4325); },
     false,
     {"wide_range"},
     severity_marginal},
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
    // press_release_together: two or more holds in their frame, and half.
    {"two_of_four_taps_lifted_in_their_frame",
     taps_some_lifted_in_their_frame<2, 4>,
     false,
     {"press_release_together"},
     severity_marginal},
    {"two_of_five_taps_lifted_in_their_frame",
     taps_some_lifted_in_their_frame<2, 5>,
     false,
     {},
     severity_info},
    {"one_of_two_taps_lifted_in_its_frame",
     taps_some_lifted_in_their_frame<1, 2>,
     false,
     {},
     severity_info},
    // jitter: a still hold is graded over 40 ms, not under.
    {"five_unsteady_records_over_40_ms",
     five_unsteady_records<10000>,
     false,
     {"jitter"},
     severity_fail},
    {"five_unsteady_records_over_39_999_ms", five_unsteady_records<9999>, false, {}, severity_info},
    // jitter in one region: two or more holds over good in its cell.
    {"one_unsteady_tap_alone_in_its_cell", unsteady_in_one_cell<0, 1>, false, {}, severity_info},
    // rail: 3 or more readings and a tenth of the pressed records.
    {"three_readings_at_the_rail_of_31", rail_readings<3, 31>, false, {}, severity_info},
};
