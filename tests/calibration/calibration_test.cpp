// The calibration of every stack from the stand-in panels' runs: each form's
// written numbers, read back as its consumer reads them and applied by the
// consumer's documented formula (written out here on their own, apart from
// the library's checks), put every target within a pixel; and the runs that
// cannot be trusted are refused, each rule just inside and just outside.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <regex>
#include <sstream>

#include "calibration.h"
#include "calibration_runs.h"
#include "console_text.h"
#include "touch_sample.h"

namespace
{

const double screen_w = 320, screen_h = 240;

struct placed {
    double x, y;
};

// --- Each consumer's formula, from its documentation and source --------------

// tslib's linear filter: x = (a2 + a0 * X + a1 * Y) / a6 in ints, the
// division truncating; pointercal holds a0 .. a6, then the resolution.
std::vector<placed> by_tslib(const std::string &text, const std::vector<raw_point> &raw)
{
    long a[7];
    int res_x = 0, res_y = 0;
    EXPECT_EQ(sscanf(text.c_str(), "%ld %ld %ld %ld %ld %ld %ld %d %d", &a[0], &a[1], &a[2], &a[3],
                     &a[4], &a[5], &a[6], &res_x, &res_y),
              9)
        << text;
    EXPECT_EQ(res_x, 320);
    EXPECT_EQ(res_y, 240);
    std::vector<placed> at;
    for (const raw_point &r : raw)
        at.push_back(placed{(double)((a[2] + a[0] * r.x + a[1] * r.y) / a[6]),
                            (double)((a[5] + a[3] * r.x + a[4] * r.y) / a[6])});
    return at;
}

std::vector<double> numbers_in(const std::string &text)
{
    std::vector<double> numbers;
    std::istringstream in(text);
    double n;
    while (in >> n)
        numbers.push_back(n);
    return numbers;
}

std::string quoted_after(const std::string &text, const std::string &key)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(key + "\"([^\"]*)\"")))
        return "";
    return m[1];
}

// libinput: the matrix applies to the position normalised over the
// device's range, (v - min) / (max - min + 1), and the result scales to
// the screen.
std::vector<placed> by_matrix(const std::vector<double> &m, const device_range &range,
                              const std::vector<raw_point> &raw)
{
    EXPECT_GE(m.size(), 6u);
    std::vector<placed> at;
    if (m.size() < 6)
        return at;
    for (const raw_point &r : raw) {
        double nx = (r.x - range.min_x) / (double)(range.max_x - range.min_x + 1);
        double ny = (r.y - range.min_y) / (double)(range.max_y - range.min_y + 1);
        at.push_back(placed{(m[0] * nx + m[1] * ny + m[2]) * screen_w,
                            (m[3] * nx + m[4] * ny + m[5]) * screen_h});
    }
    return at;
}

std::vector<placed> by_libinput(const std::string &text, const device_range &range,
                                const std::vector<raw_point> &raw)
{
    return by_matrix(numbers_in(quoted_after(text, "ENV\\{LIBINPUT_CALIBRATION_MATRIX\\}=")), range,
                     raw);
}

std::vector<placed> by_x_libinput(const std::string &text, const device_range &range,
                                  const std::vector<raw_point> &raw)
{
    std::vector<double> m = numbers_in(quoted_after(text, "Option \"CalibrationMatrix\" "));
    EXPECT_EQ(m.size(), 9u);
    if (m.size() == 9) {
        EXPECT_EQ(m[6], 0);
        EXPECT_EQ(m[7], 0);
        EXPECT_EQ(m[8], 1);
    }
    return by_matrix(m, range, raw);
}

// The X evdev driver: SwapAxes first (each value scaled from its axis'
// range into the other's), then Calibration (min-x max-x min-y max-y, the
// value scaled from it into the axis' range), then InvertX/Y (max - v +
// min); the server maps the axis' range onto the screen.
std::vector<placed> by_x_evdev(const std::string &text, const device_range &range,
                               const std::vector<raw_point> &raw)
{
    std::vector<double> c = numbers_in(quoted_after(text, "Option \"Calibration\" "));
    const bool swap = quoted_after(text, "Option \"SwapAxes\" ") == "on";
    const bool invert[2] = {quoted_after(text, "Option \"InvertX\" ") == "on",
                            quoted_after(text, "Option \"InvertY\" ") == "on"};
    EXPECT_EQ(c.size(), 4u) << text;
    std::vector<placed> at;
    if (c.size() != 4)
        return at;
    const double low[2] = {(double)range.min_x, (double)range.min_y};
    const double high[2] = {(double)range.max_x, (double)range.max_y};
    for (const raw_point &r : raw) {
        double v[2] = {(double)r.x, (double)r.y};
        if (swap) {
            double x = v[0];
            v[0] = low[0] + (v[1] - low[1]) * (high[0] - low[0]) / (high[1] - low[1]);
            v[1] = low[1] + (x - low[0]) * (high[1] - low[1]) / (high[0] - low[0]);
        }
        double s[2];
        for (int i = 0; i < 2; ++i) {
            double w = low[i] + (v[i] - c[2 * i]) * (high[i] - low[i]) / (c[2 * i + 1] - c[2 * i]);
            if (invert[i])
                w = high[i] - w + low[i];
            s[i] = (w - low[i]) * (i == 0 ? screen_w : screen_h) / (high[i] - low[i] + 1);
        }
        at.push_back(placed{s[0], s[1]});
    }
    return at;
}

long property(const std::string &text, const std::string &name)
{
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, std::regex(name + " = <(-?[0-9]+)>;"))) << name;
    return m.empty() ? 0 : std::stol(m[1]);
}

// The kernel's touchscreen helpers: an inverted axis reads max - v (max
// being touchscreen-size - 1) over 0 .. max - min, then x and y are
// exchanged; the desktop maps the announced range onto the screen.
std::vector<placed> by_devicetree(const std::string &text, const std::vector<raw_point> &raw)
{
    const long low[2] = {property(text, "touchscreen-min-x"), property(text, "touchscreen-min-y")};
    const long size[2] = {property(text, "touchscreen-size-x"),
                          property(text, "touchscreen-size-y")};
    const bool invert[2] = {text.find("touchscreen-inverted-x;") != std::string::npos,
                            text.find("touchscreen-inverted-y;") != std::string::npos};
    const bool swap = text.find("touchscreen-swapped-x-y;") != std::string::npos;
    std::vector<placed> at;
    for (const raw_point &r : raw) {
        double v[2] = {(double)r.x, (double)r.y}, from[2], to[2];
        for (int i = 0; i < 2; ++i) {
            const double max = size[i] - 1;
            from[i] = invert[i] ? 0 : low[i];
            to[i] = invert[i] ? max - low[i] : max;
            if (invert[i])
                v[i] = max - v[i];
        }
        if (swap) {
            std::swap(v[0], v[1]);
            std::swap(from[0], from[1]);
            std::swap(to[0], to[1]);
        }
        at.push_back(placed{(v[0] - from[0]) * screen_w / (to[0] - from[0] + 1),
                            (v[1] - from[1]) * screen_h / (to[1] - from[1] + 1)});
    }
    return at;
}

// The correction the touchtest form asks of a driver, in whole numbers,
// then the utility's own mapping with offsets (0, 0).
std::vector<placed> by_touchtest(const std::string &text, const std::vector<raw_point> &raw)
{
    std::smatch mx, my;
    EXPECT_TRUE(std::regex_search(
        text, mx, std::regex(R"(x' = (\d+) \+ \(x - (-?\d+)\) \* (\d+) / \((-?\d+)\))")))
        << text;
    EXPECT_TRUE(std::regex_search(
        text, my, std::regex(R"(y' = (\d+) - \(y - (-?\d+)\) \* (\d+) / \((-?\d+)\))")))
        << text;
    std::vector<placed> at;
    if (mx.empty() || my.empty())
        return at;
    const bool swap = text.find("first exchange raw x and y") != std::string::npos;
    for (const raw_point &r : raw) {
        long x = swap ? r.y : r.x, y = swap ? r.x : r.y;
        long cx = std::stol(mx[1]) + (x - std::stol(mx[2])) * std::stol(mx[3]) / std::stol(mx[4]);
        long cy = std::stol(my[1]) - (y - std::stol(my[2])) * std::stol(my[3]) / std::stol(my[4]);
        at.push_back(placed{(double)touch_screen_x((uint16_t)cx, 0),
                            (double)touch_screen_y((uint16_t)cy, 0)});
    }
    return at;
}

// Where each consumer of `made` puts the presses, by the formulas above.
std::vector<std::vector<placed>> placed_by_consumers(const calibration &made,
                                                     const device_range &range)
{
    switch (made.format) {
    case calibration_tslib:
        return {by_tslib(made.text, made.raw)};
    case calibration_libinput:
        return {by_libinput(made.text, range, made.raw)};
    case calibration_xorg:
        return {by_x_libinput(made.text, range, made.raw), by_x_evdev(made.text, range, made.raw)};
    case calibration_devicetree:
        return {by_devicetree(made.text, made.raw)};
    default:
        return {by_touchtest(made.text, made.raw)};
    }
}

// Whole pixels are the target's pixel; positions within 1 px of its centre.
bool within_a_pixel(calibration_format format, const placed &at, screen_point target)
{
    if (format == calibration_tslib || format == calibration_touchtest)
        return hypot(at.x - target.x, at.y - target.y) <= 1;
    return hypot(at.x - (target.x + 0.5), at.y - (target.y + 0.5)) <= 1;
}

// --- Every fault in every form ------------------------------------------------

struct fault_row {
    const char *name;
    panel_fault fault;
};
const fault_row fault_rows[] = {
    {"healthy", healthy},         {"swapped", swapped}, {"x inverted", x_reversed},
    {"y inverted", y_reversed},   {"offset", shifted},  {"scaled", narrow},
    {"dead corner", dead_corner},
};

const device_range ranges[] = {device_range(), device_range{100, 4000, 150, 3999}};

TEST(calibration, of_every_panel_fault_in_every_form_puts_every_target_within_a_pixel)
{
    for (const fault_row &row : fault_rows)
        for (int count : {5, 9})
            for (const device_range &range : ranges)
                for (int f = 0; f < calibration_format_count; ++f) {
                    SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(count) +
                                 " targets, " + calibration_format_names[f] + ", range x " +
                                 std::to_string(range.min_x) + ".." + std::to_string(range.max_x));
                    test_result run = judged_run(row.fault, count);
                    calibration made =
                        make_calibration((calibration_format)f, run.targets, range, 8);
                    ASSERT_EQ(made.status, calibration_made) << made.why;
                    const size_t reached = row.fault == dead_corner ? count - 1 : count;
                    ASSERT_EQ(made.raw.size(), reached);
                    // The library's own check of each consumer.
                    ASSERT_FALSE(made.checks.empty());
                    for (const consumer_check &check : made.checks) {
                        ASSERT_EQ(check.error_px.size(), reached);
                        EXPECT_LE(check.largest_px, 1) << check.consumer;
                    }
                    // The written text, applied by the consumer's formula.
                    std::vector<std::vector<placed>> placed = placed_by_consumers(made, range);
                    ASSERT_EQ(placed.size(), made.checks.size());
                    for (size_t c = 0; c < placed.size(); ++c) {
                        ASSERT_EQ(placed[c].size(), reached) << made.text;
                        for (size_t t = 0; t < reached; ++t) {
                            EXPECT_TRUE(within_a_pixel(made.format, placed[c][t], made.targets[t]))
                                << made.checks[c].consumer << ": target (" << made.targets[t].x
                                << ", " << made.targets[t].y << ") at (" << placed[c][t].x << ", "
                                << placed[c][t].y << ")\n"
                                << made.text;
                            // And the library says the same place (evdev's whole
                            // numbers aside).
                            EXPECT_NEAR(made.checks[c].x[t], placed[c][t].x, 0.2);
                            EXPECT_NEAR(made.checks[c].y[t], placed[c][t].y, 0.2);
                        }
                    }
                }
}

// The semantics that differ from one consumer to the next, on the swapped
// and inverted panels: where the exchange and the inversion are said.
TEST(calibration, says_swap_and_invert_as_each_consumer_orders_them)
{
    const device_range range;
    // Swapped: raw x goes with the screen's y, and raw y with its x. The
    // utility's y runs against raw y, so after the exchange the screen's y
    // (fed by raw x) runs downhill: evdev inverts the exchanged y; the
    // device tree, which inverts before it exchanges, inverts raw x.
    calibration xorg = make_calibration(calibration_xorg, judged_run(swapped, 5).targets, range, 8);
    EXPECT_NE(xorg.text.find("Option \"SwapAxes\" \"on\""), std::string::npos) << xorg.text;
    EXPECT_NE(xorg.text.find("Option \"InvertX\" \"off\""), std::string::npos);
    EXPECT_NE(xorg.text.find("Option \"InvertY\" \"on\""), std::string::npos);
    calibration tree =
        make_calibration(calibration_devicetree, judged_run(swapped, 5).targets, range, 8);
    EXPECT_NE(tree.text.find("touchscreen-swapped-x-y;"), std::string::npos) << tree.text;
    EXPECT_NE(tree.text.find("touchscreen-inverted-x;"), std::string::npos);
    EXPECT_EQ(tree.text.find("touchscreen-inverted-y;"), std::string::npos);
    // The healthy panel needs only y inverted, as the utility maps it.
    calibration healthy_tree =
        make_calibration(calibration_devicetree, judged_run(healthy, 5).targets, range, 8);
    EXPECT_EQ(healthy_tree.text.find("touchscreen-swapped-x-y;"), std::string::npos);
    EXPECT_EQ(healthy_tree.text.find("touchscreen-inverted-x;"), std::string::npos);
    EXPECT_NE(healthy_tree.text.find("touchscreen-inverted-y;"), std::string::npos);
    // tslib and libinput carry the exchange in the matrix: no xyswap.
    calibration matrix =
        make_calibration(calibration_libinput, judged_run(swapped, 5).targets, range, 8);
    std::vector<double> m =
        numbers_in(quoted_after(matrix.text, "ENV\\{LIBINPUT_CALIBRATION_MATRIX\\}="));
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[4], 0);
    EXPECT_GT(fabs(m[1]), 1);
    EXPECT_GT(fabs(m[3]), 1);
}

// --- Refusals -----------------------------------------------------------------

// A healthy panel's reading at each of `targets`.
std::vector<raw_point> healthy_readings(const std::vector<screen_point> &targets)
{
    std::vector<raw_point> raw;
    for (const screen_point &t : targets)
        raw.push_back(ideal_reading(t));
    return raw;
}

struct refusal_row {
    const char *what;
    std::vector<screen_point> targets;
    std::vector<bool> reached;
    int status;
    const char *why; // a part of the reason, or empty when made
};

const std::vector<screen_point> five = target_layout(5);

const refusal_row refusal_rows[] = {
    {"four of five reached", five, {true, true, false, true, true}, calibration_made, ""},
    {"three of five reached",
     five,
     {true, false, false, true, true},
     calibration_untrusted,
     "only 3 of the 5 targets were reached"},
    {"targets spanning half the screen across",
     {{20, 20}, {180, 20}, {20, 200}, {180, 200}},
     {true, true, true, true},
     calibration_made,
     ""},
    {"targets spanning less than half across",
     {{20, 20}, {179, 20}, {20, 200}, {179, 200}},
     {true, true, true, true},
     calibration_untrusted,
     "span only 159 of the screen's 320 px across"},
    {"targets spanning half the screen down",
     {{20, 20}, {300, 20}, {20, 140}, {300, 140}},
     {true, true, true, true},
     calibration_made,
     ""},
    {"targets spanning less than half down",
     {{20, 20}, {300, 20}, {20, 139}, {300, 139}},
     {true, true, true, true},
     calibration_untrusted,
     "span only 119 of the screen's 240 px down"},
};

TEST(calibration, refuses_too_few_targets_and_too_little_of_the_screen)
{
    for (const refusal_row &row : refusal_rows)
        for (int f = 0; f < calibration_format_count; ++f) {
            SCOPED_TRACE(std::string(row.what) + ", " + calibration_format_names[f]);
            calibration made = make_calibration(
                (calibration_format)f,
                results_of(row.targets, healthy_readings(row.targets), row.reached), device_range(),
                8);
            EXPECT_EQ(made.status, row.status) << made.why;
            EXPECT_NE(made.why.find(row.why), std::string::npos) << made.why;
            if (row.status != calibration_made) {
                EXPECT_TRUE(made.checks.empty());
            }
        }
}

// Readings `raw_per_px` raw units apart for each pixel, on both axes.
std::vector<raw_point> readings_at(const std::vector<screen_point> &targets, double raw_per_px)
{
    std::vector<raw_point> raw;
    for (const screen_point &t : targets)
        raw.push_back(raw_point{1000 + (int)lround(t.x * raw_per_px),
                                1000 + (int)lround((240 - t.y) * raw_per_px)});
    return raw;
}

TEST(calibration, refuses_readings_that_change_less_than_a_raw_unit_a_pixel)
{
    const std::vector<bool> all(5, true);
    struct {
        double raw_per_px;
        int status;
    } rows[] = {
        {1.05, calibration_made}, {0.95, calibration_untrusted}, {0, calibration_untrusted}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.raw_per_px);
        calibration made = make_calibration(
            calibration_tslib, results_of(five, readings_at(five, row.raw_per_px), all),
            device_range(), 8);
        EXPECT_EQ(made.status, row.status) << made.why;
        if (row.status != calibration_made) {
            EXPECT_NE(made.why.find(row.raw_per_px > 0 ? "raw units a pixel" : "hardly change"),
                      std::string::npos)
                << made.why;
        }
    }
}

TEST(calibration, refuses_a_calibration_that_leaves_a_target_beyond_the_limit)
{
    // The centre pressed 12 px to the right of its cross: no affine map
    // takes all five presses home, and what is left is shared out.
    std::vector<raw_point> raw = healthy_readings(five);
    raw[4] = ideal_reading(screen_point{172, 120});
    const std::vector<target_result> results = results_of(five, raw, std::vector<bool>(5, true));
    for (int f = 0; f < calibration_format_count; ++f) {
        SCOPED_TRACE(calibration_format_names[f]);
        calibration loose = make_calibration((calibration_format)f, results, device_range(), 400);
        ASSERT_EQ(loose.status, calibration_made) << loose.why;
        double largest = 0;
        for (const consumer_check &check : loose.checks)
            largest = std::max(largest, check.largest_px);
        ASSERT_GT(largest, 5);
        // The limit just at the largest error left, and just below it.
        EXPECT_EQ(make_calibration((calibration_format)f, results, device_range(), largest).status,
                  calibration_made);
        calibration tight =
            make_calibration((calibration_format)f, results, device_range(), largest - 0.05);
        EXPECT_EQ(tight.status, calibration_too_far);
        EXPECT_NE(tight.why.find("more than the limit"), std::string::npos) << tight.why;
        // The refusal still shows what each target would be left with.
        EXPECT_NE(calibration_check_text(tight).find(format_text("%.1f px", largest)),
                  std::string::npos)
            << calibration_check_text(tight);
    }
}

TEST(calibration, refuses_a_device_tree_range_below_zero)
{
    // Readings so low that the screen's left edge would be below raw 0.
    std::vector<raw_point> raw = healthy_readings(five);
    for (raw_point &r : raw)
        r.x -= 300;
    calibration made =
        make_calibration(calibration_devicetree, results_of(five, raw, std::vector<bool>(5, true)),
                         device_range(), 8);
    EXPECT_EQ(made.status, calibration_untrusted);
    EXPECT_NE(made.why.find("touchscreen-min-x would be"), std::string::npos) << made.why;
}

TEST(calibration, reads_a_device_range_and_refuses_a_bad_one)
{
    device_range range;
    std::string error;
    ASSERT_TRUE(read_device_range("10:4000,20:3000", range, error)) << error;
    EXPECT_EQ(range.min_x, 10);
    EXPECT_EQ(range.max_x, 4000);
    EXPECT_EQ(range.min_y, 20);
    EXPECT_EQ(range.max_y, 3000);
    ASSERT_TRUE(read_device_range("0:65535,0:065535", range, error)) << error;
    EXPECT_EQ(range.max_y, 65535);
    for (const char *bad :
         {"0:4095", "0:4095,0:", "4095:0,0:4095", "0:4095,5:5", "-1:4095,0:4095", "0:65536,0:4095",
          "0:4095,0:4095x", "a:b,c:d", "0:4095,0:0065535", "0:4095,0:99999999999999999999"}) {
        SCOPED_TRACE(bad);
        device_range untouched;
        EXPECT_FALSE(read_device_range(bad, untouched, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(untouched.max_x, 4095);
    }
}

} // namespace
