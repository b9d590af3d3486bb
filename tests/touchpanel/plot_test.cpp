// The plot of a recording: the path where the utility shows it, pen-ups as
// gaps, pressure as colour, strokes' starts and ends, the calibration point
// marked, the raw extent boxed before any offset, jumps and ghosts ringed,
// the cells no press reached shaded, and readings far off the screen cut
// off at the picture's edge.
#include <gtest/gtest.h>

#include <algorithm>

#include "fault_recordings.h"
#include "guided_runs.h"
#include "plot.h"
#include "recording.h"
#include "test_records.h"

using namespace touchpanel;

namespace
{

const plot_settings settings = {2, 24, ""}; // no font: no labels to get in the way

// The picture of `played`, and what the plot found.
rgb_image plot_of(const recording &played, plot_facts *facts_wanted = nullptr,
                  const plot_settings &drawn = settings);

// A stroke along a row of the window, from one column to another.
void add_stroke(recording &played, int pressure, int row, int from, int to)
{
    int64_t time = played.records.empty() ? 0 : played.records.back().time_us;
    for (int column = from; column <= to; column += 10)
        played.records.push_back(record_of(time += 10000, (uint16_t)pressure,
                                           raw_x_of_column(column), raw_y_of_row(row)));
}

rgb_image plot_of(const recording &played, plot_facts *facts_wanted, const plot_settings &drawn)
{
    recording_reader reader;
    std::string error, warning;
    EXPECT_TRUE(open_recording_data(encode_recording(played.records, recording_timed), "t.tps",
                                    10000, reader, error))
        << error;
    rgb_image picture;
    plot_facts facts;
    EXPECT_TRUE(plot_recording(reader, "t.tps", drawn, picture, facts, warning, error)) << error;
    close_recording(reader);
    if (facts_wanted != nullptr)
        *facts_wanted = facts;
    return picture;
}

recording made(const char *fault)
{
    recording played;
    for (const fault_case &c : fault_cases)
        if (std::string(c.fault) == fault)
            played.records = c.make();
    EXPECT_FALSE(played.records.empty()) << fault;
    return played;
}

// The picture pixel at the middle of screen pixel (x, y).
const uint8_t *at(const rgb_image &picture, int x, int y)
{
    int column, row;
    picture_point(settings, x, y, column, row);
    return picture.at(column, row);
}

// The path and the dots of its records are shades of blue.
bool bluish(const uint8_t *p)
{
    return p[2] > p[0] + 50;
}

bool reddish(const uint8_t *p)
{
    return p[0] > 150 && p[1] < 100 && p[2] < 100;
}

// How many picture rows the line covers at screen column `x` around row `y`.
int weight_at(const rgb_image &picture, int x, int y)
{
    int column, top, bottom;
    picture_point(settings, x, y - 10, column, top);
    picture_point(settings, x, y + 10, column, bottom);
    int covered = 0;
    for (int row = top; row < bottom; ++row)
        covered += bluish(picture.at(column, row)) ? 1 : 0;
    return covered;
}

recording two_strokes()
{
    recording played;
    played.records.push_back(record_of(0, 0, 0, 0)); // calibrates: offsets (-4, -3)
    add_stroke(played, 100, 50, 50, 150);
    played.records.push_back(record_of(played.records.back().time_us + 10000, 0, 0, 0));
    add_stroke(played, 600, 150, 50, 150);
    return played;
}

TEST(touchpanel_plot, draws_the_path_where_the_utility_shows_it_with_gaps_at_pen_ups)
{
    rgb_image picture = plot_of(two_strokes());
    plot_layout layout = layout_of(settings);
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);
    EXPECT_EQ(layout.area_width, (320 + 48) * 2);
    EXPECT_EQ(layout.area_height, (240 + 48) * 2);
    // Shown 4 right and 3 down of where they were pressed.
    EXPECT_TRUE(bluish(at(picture, 104, 53)));
    EXPECT_TRUE(bluish(at(picture, 104, 153)));
    EXPECT_FALSE(bluish(at(picture, 100, 50))) << "the path must be drawn with the offsets";
    // The pen-up between the end of one stroke and the start of the next.
    EXPECT_FALSE(bluish(at(picture, 104, 103)));
    EXPECT_FALSE(bluish(at(picture, 154, 100)));
    // Nothing where no record is.
    EXPECT_FALSE(bluish(at(picture, 250, 53)));
}

TEST(touchpanel_plot, a_path_one_pixel_wide_in_the_colour_of_its_pressure)
{
    plot_facts facts;
    rgb_image picture = plot_of(two_strokes(), &facts);
    EXPECT_EQ(facts.pressure_full, 600) << "the scale runs to the recording's firmest press";
    int light = weight_at(picture, 104, 53), firm = weight_at(picture, 104, 153);
    EXPECT_GT(light, 0);
    EXPECT_LE(light, 3) << "one screen pixel is two picture pixels, and the blend beside them";
    EXPECT_EQ(firm, light) << "pressure is the colour, not the weight";
    const uint8_t *l = at(picture, 104, 53), *f = at(picture, 104, 153);
    uint8_t want_light[3], want_firm[3];
    pressure_colour(100, facts.pressure_full, want_light);
    pressure_colour(600, facts.pressure_full, want_firm);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(l[i], want_light[i], 2) << i;
        EXPECT_NEAR(f[i], want_firm[i], 2) << i;
    }
    EXPECT_GT(l[0] + l[1] + l[2], f[0] + f[1] + f[2] + 150) << "a firm press is darker";
}

TEST(touchpanel_plot, marks_where_the_calibrating_pen_up_lands)
{
    rgb_image picture = plot_of(two_strokes());
    // Raw (0, 0) with offsets (-4, -3): shown at (-13, 255), in the margin.
    EXPECT_TRUE(reddish(at(picture, -13, 255)));
    EXPECT_FALSE(reddish(at(picture, 160, 120)));

    recording calibrated_mid = two_strokes();
    encode_record(0, 2075, 2075, 0, calibrated_mid.records[0].bytes); // offsets (40, 30)
    picture = plot_of(calibrated_mid);
    EXPECT_TRUE(reddish(at(picture, 120, 90)));
    EXPECT_FALSE(reddish(at(picture, -13, 255)));
}

bool greenish(const uint8_t *p)
{
    return p[1] > p[0] + 60 && p[1] > p[2] + 40;
}

bool purplish(const uint8_t *p)
{
    return p[0] > 110 && p[2] > 140 && p[1] < 120;
}

// Orange, not the red of the calibration cross blended into the margin.
bool orangish(const uint8_t *p)
{
    return p[0] > 200 && p[1] > 90 && p[1] < 170 && p[2] + 60 < p[1];
}

// Whether a pixel next to the middle of screen pixel (x, y) is orange: a
// ring runs between the picture's pixels.
bool orange_near(const rgb_image &picture, int x, int y)
{
    int column, row;
    picture_point(settings, x, y, column, row);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (orangish(picture.at(column + dx, row + dy)))
                return true;
    return false;
}

int column_of(int x)
{
    int column, row;
    picture_point(settings, x, 0, column, row);
    return column;
}

int row_of(int y)
{
    int column, row;
    picture_point(settings, 0, y, column, row);
    return row;
}

TEST(touchpanel_plot, boxes_the_raw_extent_as_the_panel_read_it_before_any_offset)
{
    rgb_image picture = plot_of(two_strokes());
    // The presses were made at (50,50) to (150,150) and are shown 4 px
    // right and 3 px down; the extent's box runs through the middles of the
    // pixels where raw readings lie before the offsets.
    EXPECT_TRUE(purplish(picture.at(column_of(50) - 1, row_of(100))));
    EXPECT_TRUE(purplish(picture.at(column_of(150), row_of(100))));
    EXPECT_FALSE(purplish(picture.at(column_of(54) - 1, row_of(100))));
    EXPECT_FALSE(purplish(picture.at(column_of(50) - 1, row_of(30)))) << "above the extent";
    // No box of the assumed span beside the screen's edge any more.
    int green = 0;
    for (int y = 10; y < 230; ++y)
        green += greenish(picture.at(column_of(4), row_of(y))) ? 1 : 0;
    EXPECT_EQ(green, 0);
}

TEST(touchpanel_plot, marks_the_start_and_end_of_a_stroke)
{
    rgb_image picture = plot_of(two_strokes());
    // The first stroke starts at (54,53) and ends at (154,53): a green ring
    // 2.5 px around its start, a dark square on its end.
    bool ring_found = false;
    for (int dx = -4; dx <= 4; ++dx)
        ring_found = ring_found || greenish(picture.at(column_of(54) + dx, row_of(53) - 5));
    EXPECT_TRUE(ring_found);
    const uint8_t *end = at(picture, 154, 53);
    EXPECT_LT(end[0] + end[1] + end[2], 3 * 80) << "the end's square";
    EXPECT_FALSE(greenish(at(picture, 104, 48)));
}

TEST(touchpanel_plot, rings_jumps_and_ghosts_but_not_the_path_of_a_stroke)
{
    // The spikes leapt to (130,100) from (100,100); offsets 0,0.
    rgb_image picture = plot_of(made("a_still_pen_with_two_spikes"));
    EXPECT_TRUE(orange_near(picture, 130, 97));
    EXPECT_TRUE(orange_near(picture, 130, 103));
    EXPECT_FALSE(orange_near(picture, 100, 97));

    // The light last record of the fixture, at (184,113).
    recording ghost = load(fixtures + "/low_pressure_jump.txt");
    picture = plot_of(ghost);
    EXPECT_TRUE(orange_near(picture, 184, 110));
    EXPECT_FALSE(orange_near(picture, 154, 110));

    // A slow drag has no jump: nothing orange at all.
    picture = plot_of(made("a_slow_drag_20_px_and_back"));
    plot_layout layout = layout_of(settings);
    int orange = 0;
    for (int y = layout.area_top; y < layout.area_top + layout.area_height; ++y)
        for (int x = layout.area_left; x < layout.area_left + layout.area_width; ++x)
            orange += orangish(picture.at(x, y)) ? 1 : 0;
    EXPECT_EQ(orange, 0);
}

TEST(touchpanel_plot, shades_the_cells_that_no_press_reached)
{
    // Taps 10 px in from each corner, and a stroke along the top edge: the
    // four corner cells and the top row are reached.
    recording swept = made("taps_in_the_four_corners");
    swept.records.push_back(record_of(swept.records.back().time_us + 10000, 0, 0, 0));
    add_stroke(swept, 400, 5, 0, 310);
    rgb_image picture = plot_of(swept);
    auto shaded_in_cell = [&picture](int column, int row) {
        int shaded = 0;
        for (int y = row * 40 + 1; y < row * 40 + 39; ++y)
            for (int x = column * 40 + 1; x < column * 40 + 39; ++x) {
                const uint8_t *p = at(picture, x, y);
                shaded += p[0] == 205 && p[1] == 205 && p[2] == 205 ? 1 : 0;
            }
        return shaded;
    };
    EXPECT_EQ(shaded_in_cell(0, 0), 0);
    EXPECT_EQ(shaded_in_cell(7, 5), 0);
    EXPECT_EQ(shaded_in_cell(3, 0), 0) << "the stroke along the top reached it";
    EXPECT_GT(shaded_in_cell(3, 2), 50) << "the middle was never pressed";
    // A tap test hatches nothing, or it reads as a dead panel: it tried only
    // its taps, whether they come near the edges (the corners) or not.
    for (const char *taps : {"taps_in_the_four_corners", "a_still_pen_with_two_spikes"}) {
        picture = plot_of(made(taps));
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 8; ++column)
                EXPECT_EQ(shaded_in_cell(column, row), 0) << taps << " " << column << "," << row;
    }
}

TEST(touchpanel_plot, cuts_lines_to_readings_far_off_at_the_edge_and_counts_those_records)
{
    recording far;
    far.records = {record_of(0, 0, 0, 0),              // offsets -4,-3
                   record_of(10000, 400, 2075, 2075),  // (164,123)
                   record_of(20000, 400, 65535, 2075), // far to the right
                   record_of(30000, 400, 2075, 2075),  //
                   record_of(40000, 400, 2075, 65535), // far above
                   record_of(50000, 400, 2075, 2075)};
    plot_facts facts;
    rgb_image picture = plot_of(far, &facts);
    EXPECT_EQ(facts.outside, 2u);
    EXPECT_EQ(facts.stats.records, 6u);
    plot_layout layout = layout_of(settings);
    const int right = layout.area_left + layout.area_width, top = layout.area_top;
    // The lines go on to the area's edge ...
    EXPECT_TRUE(bluish(picture.at(right - 2, row_of(123))));
    EXPECT_TRUE(bluish(picture.at(column_of(164), top + 1)));
    // ... and nothing of them beyond it, in the axes or the figures but
    // for the pressure scale of the legend.
    int outside = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < layout.panel_left; ++x) {
            bool in_area =
                x >= layout.area_left && x < right && y >= top && y < top + layout.area_height;
            outside += !in_area && bluish(picture.at(x, y)) ? 1 : 0;
        }
    EXPECT_EQ(outside, 0);
    plot_of(two_strokes(), &facts);
    EXPECT_EQ(facts.outside, 0u);
}

// A slanting stroke that runs off the area's right edge: up to the edge it
// is drawn as it is further in (the same pixels at the last columns as ten
// screen pixels before), and nothing of it lies past the edge; the same for
// a still hold on the last column whose jitter takes it beyond.
TEST(touchpanel_plot, draws_up_to_the_areas_edge_as_anywhere_and_nothing_beyond_it)
{
    // The raw reading that the utility shows at screen x or y `shown`, with
    // the offsets -4,-3 of the first record.
    auto raw_x_at = [](int shown) { return (uint16_t)(((shown - 4) * 3750 + 64000 + 319) / 320); };
    auto raw_y_at = [](int shown) {
        return (uint16_t)(((243 - shown) * 3750 + 48000 + 239) / 240);
    };
    recording stroke, still;
    stroke.records.push_back(record_of(0, 0, 0, 0));
    for (int x = 300; x <= 360; ++x) // down and right, through 343,123
        stroke.records.push_back(record_of(10000 * (x - 299), 400, raw_x_at(x), raw_y_at(x - 220)));
    still.records.push_back(record_of(0, 0, 0, 0));
    for (int i = 0; i < 8; ++i) // the last column inside, 343, and 344
        still.records.push_back(
            record_of(10000 * (i + 1), 400, raw_x_at(343 + i % 2), raw_y_at(123)));
    plot_layout layout = layout_of(settings);
    const int right = layout.area_left + layout.area_width, row = row_of(123);
    plot_facts facts;
    rgb_image picture = plot_of(stroke, &facts);
    EXPECT_EQ(facts.outside, 17u);           // 344 to 360
    EXPECT_EQ(column_of(343), right - 1);    // its middle: the line is on right - 2 and right - 1
    for (int y = row - 3; y <= row + 2; ++y) // (the area's outline is its last column)
        for (int x = right - 3; x < right - 1; ++x)
            EXPECT_TRUE(
                std::equal(picture.at(x, y), picture.at(x, y) + 3, picture.at(x - 20, y - 20)))
                << "at " << x - right << "," << y - row << " from the edge";
    EXPECT_TRUE(bluish(picture.at(right - 2, row)));
    for (const rgb_image &drawn : {picture, plot_of(still, &facts)}) {
        int beyond = 0;
        for (int y = 0; y < drawn.height; ++y)
            for (int x = right; x < layout.panel_left; ++x)
                beyond += bluish(drawn.at(x, y)) ? 1 : 0;
        EXPECT_EQ(beyond, 0);
        EXPECT_TRUE(bluish(drawn.at(right - 2, row)));
    }
    EXPECT_EQ(facts.outside, 4u);
}

// The pressure scale runs from 0 to the recording's firmest press, taken
// from its first plot_scale_records pressed records: a firmer press after
// them is drawn at the top and counted.
TEST(touchpanel_plot, scales_the_pressure_to_the_recordings_own_range)
{
    struct {
        int firmest;
        size_t still_records; // a still hold at pressure 200 first
        int full;
        size_t above;
    } cases[] = {
        {255, 0, 255, 0},
        {4095, 0, 4095, 0},
        // Both strokes of 11 records end within the first ones, or the
        // firm one just after them.
        {4095, plot_scale_records - 22, 4095, 0},
        {4095, plot_scale_records - 11, 2047, 11},
    };
    for (const auto &c : cases) {
        recording played;
        played.records.push_back(record_of(0, 0, 0, 0));
        for (size_t i = 0; i < c.still_records; ++i)
            played.records.push_back(
                record_of(10000 * (int64_t)(i + 1), 200, raw_x_of_column(250), raw_y_of_row(200)));
        played.records.push_back(record_of(played.records.back().time_us + 10000, 0, 0, 0));
        add_stroke(played, c.firmest / 2, 50, 50, 150);
        played.records.push_back(record_of(played.records.back().time_us + 10000, 0, 0, 0));
        add_stroke(played, c.firmest, 150, 50, 150);
        plot_facts facts;
        rgb_image picture = plot_of(played, &facts);
        SCOPED_TRACE(std::to_string(c.firmest) + " after " + std::to_string(c.still_records));
        EXPECT_EQ(facts.pressure_full, c.full);
        EXPECT_EQ(facts.above_scale, c.above);
        EXPECT_EQ(facts.caption.find("firmer than the scale's") != std::string::npos, c.above > 0)
            << facts.caption;
        // The firmest press is the scale's deep blue, half of it halfway.
        const uint8_t *firm = at(picture, 104, 153), *half = at(picture, 104, 53);
        uint8_t deep[3], middle[3];
        pressure_colour(c.full, c.full, deep);
        pressure_colour(c.full / 2, c.full, middle);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(firm[i], deep[i], 2) << i;
            if (c.above == 0) {
                EXPECT_NEAR(half[i], middle[i], 2) << i;
            }
        }
        EXPECT_LT(firm[0], 30) << "the firmest press is deep blue, not a light one";
    }
}

const plot_settings labelled = {2, 24, TOUCHPANEL_TEST_FONT};

bool overlap(const plot_label_box &a, const plot_label_box &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Taps on a grid `step` screen pixels apart, `side` by `side`, from
// (140, 100), each of five records and its own hold, the grid tapped
// `rounds` times (so that each spot's label names as many holds).
recording crowded_taps(int side, int step, int rounds)
{
    recording played;
    played.records.push_back(record_of(0, 0, 0, 0));
    int64_t time = 0;
    for (int round = 0; round < rounds; ++round)
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                for (int i = 0; i < 5; ++i)
                    played.records.push_back(record_of(time += 10000, 400,
                                                       raw_x_of_column(140 + column * step),
                                                       raw_y_of_row(100 + row * step)));
                played.records.push_back(record_of(time += 10000, 0, 0, 0));
            }
    return played;
}

// No label is drawn over another, however the holds crowd: a label with no
// room beside its spot is left out and counted in the caption; where there
// is room, every hold's number is shown.
TEST(touchpanel_plot, places_labels_so_that_none_overprints_another)
{
    plot_layout layout = layout_of(labelled);
    struct {
        int side, step, rounds;
        bool crowded;
    } cases[] = {{8, 7, 3, true}, {8, 7, 1, false}, {2, 60, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " by " + std::to_string(c.side));
        plot_facts facts;
        plot_of(crowded_taps(c.side, c.step, c.rounds), &facts, labelled);
        ASSERT_GT(facts.labels.size(), 20u) << "the axes and figures at least";
        for (size_t i = 0; i < facts.labels.size(); ++i) {
            const plot_label_box &a = facts.labels[i];
            EXPECT_GE(a.left, 0) << a.text;
            EXPECT_LE(a.bottom, layout.height) << a.text;
            for (size_t j = i + 1; j < facts.labels.size(); ++j)
                EXPECT_FALSE(overlap(a, facts.labels[j]))
                    << "'" << a.text << "' and '" << facts.labels[j].text << "'";
        }
        // The holds' labels in the area, and those left out: one a hold.
        size_t numbers = 0;
        for (const plot_label_box &l : facts.labels)
            if (l.left >= layout.area_left && l.right <= layout.area_left + layout.area_width &&
                l.top >= layout.area_top && l.bottom <= layout.area_top + layout.area_height &&
                l.text.find_first_not_of("0123456789,") == std::string::npos)
                ++numbers;
        EXPECT_EQ(numbers + facts.labels_left_out, (size_t)(c.side * c.side));
        EXPECT_EQ(facts.labels_left_out > 0, c.crowded);
        EXPECT_EQ(facts.caption.find("left out for room") != std::string::npos, c.crowded)
            << facts.caption;
    }
}

// A guided run's presses are numbered by their targets only, as check
// numbers them ("too_far (target 1)"), with the error of each; no hold
// number stands beside them, in the picture or in the table.
TEST(touchpanel_plot, numbers_a_guided_runs_presses_by_their_targets_only)
{
    recording_reader reader;
    std::string error, warning;
    ASSERT_TRUE(open_recording_data(whole_run(20, false), "g.tps", 10000, reader, error)) << error;
    rgb_image picture;
    plot_facts facts;
    ASSERT_TRUE(plot_recording(reader, "g.tps", labelled, picture, facts, warning, error)) << error;
    close_recording(reader);
    EXPECT_NE(facts.caption.find("too_far (target 1)"), std::string::npos) << facts.caption;
    std::vector<std::string> texts;
    for (const plot_label_box &l : facts.labels)
        texts.push_back(l.text);
    auto has = [&texts](const std::string &text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    for (int t = 1; t <= 5; ++t)
        EXPECT_TRUE(has(std::to_string(t) + ": 20.0 px")) << t;
    EXPECT_TRUE(has("target"));
    EXPECT_FALSE(has("hold")) << "the table of holds is left out";
    plot_layout layout = layout_of(labelled);
    for (const plot_label_box &l : facts.labels)
        if (l.left >= layout.area_left && l.right <= layout.area_left + layout.area_width &&
            l.top >= layout.area_top && l.bottom <= layout.area_top + layout.area_height) {
            EXPECT_NE(l.text.find_first_not_of("0123456789,"), std::string::npos)
                << "a hold's number in the picture: " << l.text;
        }
    EXPECT_EQ(facts.labels_left_out, 0u);
}

} // namespace

// An evdev recording is judged as check judges it, by the device its
// header names: a still finger's pause is no gap in the picture's verdict.
TEST(touchpanel_plot, judges_an_evdev_recording_by_its_device_as_check_does)
{
    for (const evdev_fault_case &c : evdev_fault_cases) {
        std::string data = timed_recording_header(c.device());
        for (const timed_record &record : c.make())
            data += encode_timed_record(record, recording_timed);
        recording_reader reader;
        std::string error, warning;
        ASSERT_TRUE(open_recording_data(data, "e.tps", 10000, reader, error)) << error;
        rgb_image picture;
        plot_facts facts;
        ASSERT_TRUE(plot_recording(reader, "e.tps", settings, picture, facts, warning, error))
            << error;
        close_recording(reader);
        EXPECT_EQ(facts.stats.still_pauses, c.still_pauses) << c.fault;
        const std::string verdict = std::string("verdict: ") + verdict_name(c.verdict);
        EXPECT_EQ(facts.caption.compare(0, verdict.size(), verdict), 0)
            << c.fault << ": " << facts.caption;
    }
}
