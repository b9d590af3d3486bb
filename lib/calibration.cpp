/*
 * Turns measured presses into a calibration text for one of five consumers and works out where
 * that consumer would then show each press. make_calibration collects the reached targets, fits a
 * map from raw readings to pixels, rejects measurements too thin to rely on and calls the builder
 * of the chosen format. A builder replays its consumer's arithmetic on the rounded numbers it
 * writes, so rounding and truncation show up as pixel errors. The result counts as made only when
 * the form can express it and no press lands beyond the limit. calibration_check_text prints that
 * comparison.
 */
#include "calibration.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "console_text.h"
#include "number_text.h"
#include "panel_geometry.h"
#include "touch_sample.h"

// Indexed by calibration_format, so the order must be that of the enum.
const char *const calibration_format_names[calibration_format_count] = {"tslib", "libinput", "xorg",
                                                                        "devicetree", "touchtest"};

// The name must match exactly, case included. When none does, format keeps the value it had.
bool find_calibration_format(const std::string &name, calibration_format &format)
{
    for (int f = 0; f < calibration_format_count; ++f)
        if (name == calibration_format_names[f]) {
            format = (calibration_format)f;
            return true;
        }
    return false;
}

std::string calibration_format_list()
{
    // Puts a comma between the names and \"or\" before the last: tslib, libinput, xorg, devicetree
    // or touchtest.
    std::string list;
    for (int f = 0; f < calibration_format_count; ++f)
        list += std::string(f == 0                              ? ""
                            : f + 1 == calibration_format_count ? " or "
                                                                : ", ") +
                calibration_format_names[f];
    return list;
}

namespace
{

// Index 0 is across and 1 is down, here and in the arrays indexed by axis below.
const double screen_size[2] = {panel_width, panel_height};
// Three targets fix an affine map; the fourth is the one that checks it.
const int least_targets = 4;
// A calibration from targets that cover less than this share of the screen
// either way guesses the rest of it.
const double least_span_share = 0.5;
// Readings that change by less than a raw unit from one pixel to the next
// cannot tell the pixels apart.
const double most_px_per_raw = 1;
// ts_calibrate's fixed-point divider, which the linear filter divides by.
const int tslib_divider = 65536;
// xf86-input-libinput's touch axes run from 0 to this, and the X server maps
// that range onto the screen.
const double x_libinput_axis_max = 65535;

// A measured press: its raw reading and where it belongs on the screen, the
// centre of its target's pixel (a consumer that gives positions in px puts
// pixel p at [p, p + 1); one that gives whole pixels truncates into it).
struct press {
    double raw[2];
    double at[2];
};

// A slope of 0 marks a line that could not be fitted; the builders test for it before they divide
// by it.
struct line {
    double slope = 0, intercept = 0;
};

// to = slope * from + intercept by least squares; readings that do not
// change along the screen give the slope 0, which no form can say.
line fit_line(const std::vector<press> &presses, int raw_axis, int screen_axis)
{
    std::vector<double> from, to;
    for (const press &p : presses) {
        from.push_back(p.raw[raw_axis]);
        to.push_back(p.at[screen_axis]);
    }
    // The leading :: is needed: without it the lookup stops at this function, which takes other
    // arguments. Without spread the line keeps its slope of 0.
    const line_fit fit = ::fit_line(from, to);
    line fitted;
    if (fit.spread) {
        fitted.slope = fit.slope;
        fitted.intercept = fit.intercept;
    }
    return fitted;
}

// The forms that cannot turn or shear (evdev, the device tree, a driver's
// correction) give each screen axis from one raw axis: exchanged or not,
// each a straight line, which runs downhill when that axis is inverted.
struct axis_lines {
    bool swapped = false;
    line of[2]; // screen x from raw (swapped ? y : x), screen y from the other
    int raw_axis(int screen_axis) const
    {
        // The exchange is its own inverse, so the same call also tells which screen axis a raw
        // axis feeds.
        return swapped ? 1 - screen_axis : screen_axis;
    }
};

axis_lines fit_axis_lines(const std::vector<press> &presses, const affine_fit &fit)
{
    axis_lines lines;
    // Compares the gains across the axes with the straight ones. If x = 0.08 * raw y and y = -0.06
    // * raw x, 0.14 stands against 0 and the axes count as swapped; a tie leaves them as they are.
    // Each line is then fitted again on its one raw axis, so a turned panel shows up as error in
    // the checks.
    lines.swapped = fabs(fit.x[1]) + fabs(fit.y[0]) > fabs(fit.x[0]) + fabs(fit.y[1]);
    for (int axis = 0; axis < 2; ++axis)
        lines.of[axis] = fit_line(presses, lines.raw_axis(axis), axis);
    return lines;
}

// A number as the file writes it, and the value its consumer reads back.
std::string decimal(double value)
{
    // A tiny negative value would otherwise be written as a zero with a minus sign.
    std::string text = fixed(value, 6);
    return text == "-0.000000" ? "0.000000" : text;
}

double as_written(double value)
{
    // Goes through the text on purpose: 0.12345678 is written as 0.123457, and the check must work
    // with that value, not with the more exact one.
    return strtod(decimal(value).c_str(), nullptr);
}

long whole(double value)
{
    return (long)llround(value);
}

// What a builder hands back. A form that sets cannot may still carry text and checks, but one that
// returns early leaves them empty, so cannot decides, not the text.
struct made_form {
    std::string text;
    std::string cannot; // why the form cannot say this calibration; empty: it can
    std::vector<consumer_check> checks;
};

consumer_check start_check(const char *consumer, bool whole_pixels)
{
    consumer_check check;
    check.consumer = consumer;
    check.whole_pixels = whole_pixels;
    return check;
}

// Adds where the consumer put a press that belongs at `p`.
void add_position(consumer_check &check, const press &p, double x, double y)
{
    // The lists grow by one entry for each press, in the order of presses; make_calibration and
    // the check text rely on that to find the target. For target pixel 20, whose centre is 20.5, a
    // whole-pixel consumer that shows 20 is 0 off, while a position of 20.0 is 0.5 off.
    check.x.push_back(x);
    check.y.push_back(y);
    // Whole pixels are compared with the target's pixel, positions in px
    // with its centre.
    double error = check.whole_pixels ? hypot(x - floor(p.at[0]), y - floor(p.at[1]))
                                      : hypot(x - p.at[0], y - p.at[1]);
    check.error_px.push_back(error);
    check.largest_px = std::max(check.largest_px, error);
}

std::string heading(const char *what, size_t presses)
{
    return format_text("touchtest's calibration for %s, from %d measured presses", what,
                       (int)presses);
}

// --- tslib --------------------------------------------------------------------

made_form tslib_form(const std::vector<press> &presses, const affine_fit &fit)
{
    made_form form;
    // Coefficients in the order the filter uses them: raw x, raw y and constant for screen x, the
    // same for y, then the divider. A gain of 320 / 3750 px per raw unit becomes 5592.4 and is
    // written as 5592; that rounding is part of the check below.
    const long long a[7] = {whole(fit.x[0] * tslib_divider),
                            whole(fit.x[1] * tslib_divider),
                            whole(fit.x[2] * tslib_divider),
                            whole(fit.y[0] * tslib_divider),
                            whole(fit.y[1] * tslib_divider),
                            whole(fit.y[2] * tslib_divider),
                            tslib_divider};
    form.text = format_text("%lld %lld %lld %lld %lld %lld %lld %d %d\n", a[0], a[1], a[2], a[3],
                            a[4], a[5], a[6], panel_width, panel_height);
    consumer_check check = start_check("tslib's linear filter", true);
    for (const press &p : presses) {
        // The filter's arithmetic is on ints, its division truncating.
        long long x = a[2] + a[0] * (long long)p.raw[0] + a[1] * (long long)p.raw[1];
        long long y = a[5] + a[3] * (long long)p.raw[0] + a[4] * (long long)p.raw[1];
        // The sums are kept in 64 bits so that a value beyond 32 bits can be seen here. The test
        // is on the sum before the division, which is 65536 times the pixel: column 320 stands for
        // 20971520.
        if (x > INT32_MAX || x < INT32_MIN || y > INT32_MAX || y < INT32_MIN)
            form.cannot = "tslib's 32-bit arithmetic would overflow on these readings";
        // Truncation suits a fit onto pixel centres: 20.5 becomes 20, the target's own pixel, with
        // half a pixel to spare on either side.
        add_position(check, p, (double)(x / a[6]), (double)(y / a[6]));
    }
    form.checks.push_back(check);
    return form;
}

// --- libinput and the X server's libinput driver ------------------------------

// The matrix on coordinates normalised over the device's range, as the
// numbers are written.
struct libinput_matrix {
    double m[6];
};

// Puts raw = min + n * span into the fit and divides by the screen size, which gives a matrix from
// normalised position to share of the screen. At 0.08 px per raw unit, a range of 0 to 3999 and a
// screen 320 px wide, the first entry is 0.08 * 4000 / 320 = 1. The range's minimum moves into the
// constant term.
libinput_matrix matrix_from_fit(const affine_fit &fit, const device_range &range)
{
    // Both ends belong to the range, so 0 to 4095 spans 4096 values. libinput_check must divide by
    // the same span.
    const double span_x = range.max_x - range.min_x + 1, span_y = range.max_y - range.min_y + 1;
    const double *rows[2] = {fit.x, fit.y};
    libinput_matrix matrix;
    for (int axis = 0; axis < 2; ++axis) {
        const double *r = rows[axis];
        matrix.m[3 * axis] = as_written(r[0] * span_x / screen_size[axis]);
        matrix.m[3 * axis + 1] = as_written(r[1] * span_y / screen_size[axis]);
        matrix.m[3 * axis + 2] =
            as_written((r[0] * range.min_x + r[1] * range.min_y + r[2]) / screen_size[axis]);
    }
    return matrix;
}

std::string matrix_text(const libinput_matrix &matrix)
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += (i ? " " : "") + decimal(matrix.m[i]);
    return text;
}

// libinput keeps the matrix in floats and applies it to the normalised
// position; `scale` is what the X driver's fixed axis costs (1 for libinput).
consumer_check libinput_check(const char *consumer, const std::vector<press> &presses,
                              const libinput_matrix &matrix, const device_range &range,
                              double scale)
{
    consumer_check check = start_check(consumer, false);
    const double span_x = range.max_x - range.min_x + 1, span_y = range.max_y - range.min_y + 1;
    // The numbers are rounded twice, to six decimals in the text and then to float, and the
    // positions below include both.
    float m[6];
    for (int i = 0; i < 6; ++i)
        m[i] = (float)matrix.m[i];
    for (const press &p : presses) {
        double nx = (p.raw[0] - range.min_x) / span_x, ny = (p.raw[1] - range.min_y) / span_y;
        double x = (m[0] * nx + m[1] * ny + m[2]) * screen_size[0] * scale;
        double y = (m[3] * nx + m[4] * ny + m[5]) * screen_size[1] * scale;
        add_position(check, p, x, y);
    }
    return check;
}

std::string range_words(const device_range &range)
{
    return format_text("x %d to %d, y %d to %d", range.min_x, range.max_x, range.min_y,
                       range.max_y);
}

made_form libinput_form(const std::vector<press> &presses, const affine_fit &fit,
                        const device_range &range)
{
    // A matrix can express a turn or a shear, so this form needs no axis_lines and leaves cannot
    // empty. A poor fit is caught by the error limit instead.
    made_form form;
    libinput_matrix matrix = matrix_from_fit(fit, range);
    form.text =
        "# " + heading("libinput", presses.size()) +
        ".\n"
        "# The matrix maps positions normalised over the range the touchscreen's event\n"
        "# device announces, here " +
        range_words(range) +
        ".\n"
        "# Install as /etc/udev/rules.d/99-touchtest-calibration.rules, run 'udevadm\n"
        "# control --reload' and 'udevadm trigger', and start the compositor again.\n"
        "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ENV{ID_INPUT_TOUCHSCREEN}==\"1\", "
        "ENV{LIBINPUT_CALIBRATION_MATRIX}=\"" +
        matrix_text(matrix) + "\"\n";
    form.checks.push_back(libinput_check("libinput", presses, matrix, range, 1));
    return form;
}

// --- The X server's evdev driver ----------------------------------------------

// xf86ScaleAxis: 64-bit whole numbers, the division truncating, the result
// held within the target range.
long scale_axis(long value, long to_max, long to_min, long from_max, long from_min)
{
    // Value 2000 taken from 200..3800 to 0..4095 gives 4095 * 1800 / 3600 = 2047.5, cut to 2047.
    // An empty source range gives 0 instead of a division by zero.
    long long to_width = to_max - to_min, from_width = from_max - from_min;
    long scaled = from_width ? (long)(to_width * (value - from_min) / from_width + to_min) : 0;
    // A press beyond the calibrated range is held at the edge, and its distance from the target
    // then counts as error.
    return std::min(to_max, std::max(to_min, scaled));
}

struct evdev_options {
    long low[2] = {0, 0}, high[2] = {0, 0}; // Calibration min-x max-x min-y max-y
    bool swap = false, invert[2] = {false, false};
};

// Appends to the form's text and checks, so it must run after xorg_form has assigned the text.
void add_evdev_section(made_form &form, const std::vector<press> &presses, const axis_lines &lines,
                       const device_range &range)
{
    const long abs_min[2] = {range.min_x, range.min_y}, abs_max[2] = {range.max_x, range.max_y};
    evdev_options o;
    o.swap = lines.swapped;
    for (int axis = 0; axis < 2; ++axis) {
        // The calibration is taken after the exchange, on the value that
        // has been scaled from the other axis' range into this one's.
        const int from = lines.raw_axis(axis);
        // After an exchange the driver works on units of the other range. If raw y runs 0..2047
        // and x 0..4095, a scaled unit is about half a raw y unit, so the slope is about halved.
        // Without an exchange the ratio is 1 and the intercept below comes out unchanged.
        const double ratio =
            (double)(abs_max[from] - abs_min[from]) / (double)(abs_max[axis] - abs_min[axis]);
        const double slope = lines.of[axis].slope * ratio;
        const double intercept =
            lines.of[axis].intercept + lines.of[axis].slope * abs_min[from] - slope * abs_min[axis];
        const double span = (double)(abs_max[axis] - abs_min[axis]);
        // The distance from the reading at position 0 to the one at the driver's maximum, negative
        // when the line runs downhill. The maximum lies one unit short of the full screen: for
        // 0..4095 and 320 px it is shown at 319.92.
        const double reach = screen_size[axis] * span / (span + 1) / slope;
        o.invert[axis] = slope < 0;
        // Uphill, position 0 belongs to the minimum; downhill, the later inversion makes it belong
        // to the maximum. For slope -0.08, intercept 320 and a range of 0..4095, high is 4000 and
        // low is 4000 - 3999.02, written as 1. The minimum thus stays below the maximum in both
        // cases.
        if (slope > 0) {
            o.low[axis] = whole(-intercept / slope);
            o.high[axis] = whole(-intercept / slope + reach);
        } else if (slope < 0) {
            o.high[axis] = whole(-intercept / slope);
            o.low[axis] = whole(-intercept / slope + reach);
        }
        // A slope of 0 leaves both at 0 and ends up here too.
        if (o.low[axis] == o.high[axis])
            form.cannot = "the X evdev driver's Calibration would have the same minimum and "
                          "maximum";
    }
    form.text += format_text("\n"
                             "# The evdev driver: the exchange first, then the calibration on "
                             "the exchanged\n"
                             "# axes, then the inversion.\n"
                             "Section \"InputClass\"\n"
                             "    Identifier \"touchtest calibration for evdev\"\n"
                             "    MatchIsTouchscreen \"on\"\n"
                             "    MatchDriver \"evdev\"\n"
                             "    Option \"Calibration\" \"%ld %ld %ld %ld\"\n"
                             "    Option \"SwapAxes\" \"%s\"\n"
                             "    Option \"InvertX\" \"%s\"\n"
                             "    Option \"InvertY\" \"%s\"\n"
                             "EndSection\n",
                             o.low[0], o.high[0], o.low[1], o.high[1], o.swap ? "on" : "off",
                             o.invert[0] ? "on" : "off", o.invert[1] ? "on" : "off");
    consumer_check check = start_check("the X evdev driver", false);
    for (const press &p : presses) {
        long value[2] = {(long)p.raw[0], (long)p.raw[1]};
        if (o.swap) {
            // Kept because value[0] is overwritten before the second line needs the old reading.
            long raw_x = value[0];
            value[0] = scale_axis(value[1], abs_max[0], abs_min[0], abs_max[1], abs_min[1]);
            value[1] = scale_axis(raw_x, abs_max[1], abs_min[1], abs_max[0], abs_min[0]);
        }
        double at[2];
        for (int axis = 0; axis < 2; ++axis) {
            long v =
                scale_axis(value[axis], abs_max[axis], abs_min[axis], o.high[axis], o.low[axis]);
            // Mirrors the value within the axis' range: the maximum becomes the minimum.
            if (o.invert[axis])
                v = abs_max[axis] - v + abs_min[axis];
            // The server maps the axis' range onto the screen.
            at[axis] = (double)(v - abs_min[axis]) * screen_size[axis] /
                       (double)(abs_max[axis] - abs_min[axis] + 1);
        }
        add_position(check, p, at[0], at[1]);
    }
    form.checks.push_back(check);
}

made_form xorg_form(const std::vector<press> &presses, const affine_fit &fit,
                    const axis_lines &lines, const device_range &range)
{
    // Holds one section for each of the two drivers, with a check for each. Both must come out
    // within the limit, and a calibration that the evdev section cannot express refuses the whole
    // form.
    made_form form;
    libinput_matrix matrix = matrix_from_fit(fit, range);
    form.text = "# " + heading("the X server", presses.size()) +
                ".\n"
                "# Install as /etc/X11/xorg.conf.d/99-touchtest-calibration.conf (after the\n"
                "# files that choose the driver: each section takes the touchscreen only\n"
                "# when its driver is the one named), and start the X server again. The\n"
                "# touchscreen's event device announces " +
                range_words(range) +
                ".\n"
                "\n"
                "# The libinput driver: libinput's matrix, on positions normalised over\n"
                "# that range.\n"
                "Section \"InputClass\"\n"
                "    Identifier \"touchtest calibration for libinput\"\n"
                "    MatchIsTouchscreen \"on\"\n"
                "    MatchDriver \"libinput\"\n"
                "    Option \"CalibrationMatrix\" \"" +
                matrix_text(matrix) +
                " 0 0 1\"\n"
                "EndSection\n";
    // The driver's highest axis value is one short of the range that the server maps: the right
    // edge of 320 px comes out at about 319.995.
    form.checks.push_back(libinput_check("the X libinput driver", presses, matrix, range,
                                         x_libinput_axis_max / (x_libinput_axis_max + 1)));
    add_evdev_section(form, presses, lines, range);
    return form;
}

// --- The device tree ----------------------------------------------------------

made_form devicetree_form(const std::vector<press> &presses, const axis_lines &lines)
{
    made_form form;
    // By the controller's own axes: which screen axis each feeds, whether
    // it runs downhill there, and the range that covers the screen.
    long low[2] = {0, 0}, size[2] = {0, 0};
    // low, size and inverted are indexed by raw axis, since the properties name the controller's
    // axes; lines.of is indexed by screen axis.
    bool inverted[2] = {false, false};
    for (int axis = 0; axis < 2; ++axis) {
        const int raw = lines.raw_axis(axis);
        const line &l = lines.of[axis];
        // Returns before the divisions below, with neither text nor checks.
        if (l.slope == 0) {
            form.cannot = "the readings do not change along the screen";
            return form;
        }
        inverted[raw] = l.slope < 0;
        // size is one above the highest reading. Uphill with slope 0.08 and intercept -16,
        // position 0 is at raw 200 and 320 px at 4200, giving min 200 and size 4200. Downhill, the
        // highest reading must become position 0: slope -0.08 and intercept 320 give size 4001, so
        // the maximum is 4000, and min 4001 - 4000 = 1.
        if (l.slope > 0) {
            low[raw] = whole(-l.intercept / l.slope);
            size[raw] = whole(-l.intercept / l.slope + screen_size[axis] / l.slope);
        } else {
            size[raw] = whole(1 - l.intercept / l.slope);
            low[raw] = whole(1 - l.intercept / l.slope + screen_size[axis] / l.slope);
        }
    }
    // Runs on the rounded numbers that would be written. A size no more than one above the minimum
    // leaves the axis at most one value.
    for (int raw = 0; raw < 2; ++raw) {
        const char *name = raw == 0 ? "x" : "y";
        if (low[raw] < 0)
            form.cannot = format_text("touchscreen-min-%s would be %ld, and the property takes "
                                      "no number below 0",
                                      name, low[raw]);
        else if (size[raw] <= low[raw] + 1)
            form.cannot = format_text("touchscreen-size-%s would not be above "
                                      "touchscreen-min-%s",
                                      name, name);
    }
    form.text = "/*\n * " + heading("a device tree", presses.size()) +
                ".\n"
                " * Add the properties to the touchscreen's node. They name the controller's own\n"
                " * axes: the kernel's touchscreen helpers invert an axis first (from its\n"
                " * maximum, touchscreen-size minus 1) and then exchange x and y. The desktop\n"
                " * maps the range they announce onto the screen.\n"
                " */\n";
    form.text += format_text("touchscreen-min-x = <%ld>;\n"
                             "touchscreen-size-x = <%ld>;\n"
                             "touchscreen-min-y = <%ld>;\n"
                             "touchscreen-size-y = <%ld>;\n",
                             low[0], size[0], low[1], size[1]);
    if (inverted[0])
        form.text += "touchscreen-inverted-x;\n";
    if (inverted[1])
        form.text += "touchscreen-inverted-y;\n";
    if (lines.swapped)
        form.text += "touchscreen-swapped-x-y;\n";
    consumer_check check = start_check("the kernel, then libinput", false);
    for (const press &p : presses) {
        double value[2], from[2], to[2];
        for (int raw = 0; raw < 2; ++raw) {
            const long max = size[raw] - 1;
            // The kernel subtracts an inverted reading from the maximum, so the announced range
            // then starts at 0 and ends at max - low; an axis that is not inverted keeps low to
            // max.
            value[raw] = inverted[raw] ? (double)(max - (long)p.raw[raw]) : p.raw[raw];
            from[raw] = inverted[raw] ? 0 : (double)low[raw];
            to[raw] = inverted[raw] ? (double)(max - low[raw]) : (double)max;
        }
        double at[2];
        for (int axis = 0; axis < 2; ++axis) {
            // The exchange picks from values already inverted, in the order the kernel applies the
            // two steps.
            const int raw = lines.raw_axis(axis);
            at[axis] = (value[raw] - from[raw]) * screen_size[axis] / (to[raw] - from[raw] + 1);
        }
        add_position(check, p, at[0], at[1]);
    }
    form.checks.push_back(check);
    return form;
}

// --- The utility's own terms --------------------------------------------------

// The raw values the utility's fixed mapping (offsets 0, 0) takes to pixel
// 0 of each axis, whose edges are 3750 raw units apart: raw x 200 is the
// left edge of column 0; raw y runs downward, and since the utility
// truncates before it subtracts from 240, the top edge of row 0 is raw y
// 3965 (15.6 raw units, one row, above 3950).
const long utility_left = panel_raw_low, utility_top = panel_raw_high + 15;

made_form touchtest_form(const std::vector<press> &presses, const axis_lines &lines)
{
    made_form form;
    // The panel's readings at the screen's edges.
    double edge[2][2];
    for (int axis = 0; axis < 2; ++axis) {
        const line &l = lines.of[axis];
        if (l.slope == 0) {
            form.cannot = "the readings do not change along the screen";
            return form;
        }
        // Solves the line for position 0 and for the full screen size: slope 0.08 and intercept
        // -16 give raw 200 and 4200. A panel that runs the other way has its first edge above its
        // second.
        edge[axis][0] = -l.intercept / l.slope;
        edge[axis][1] = (screen_size[axis] - l.intercept) / l.slope;
    }
    const long left = whole(edge[0][0]), right = whole(edge[0][1]);
    const long top = whole(edge[1][0]), bottom = whole(edge[1][1]);
    // The edges can still meet after rounding, and the correction divides by their difference.
    if (left == right || top == bottom) {
        form.cannot = "the readings do not change along the screen";
        return form;
    }
    const char *x_from = lines.swapped ? "raw y" : "raw x";
    const char *y_from = lines.swapped ? "raw x" : "raw y";
    form.text = format_text("What touchtest needs of this panel, from %d measured presses.\n",
                            (int)presses.size()) +
                "touchtest cannot be set: it maps raw x from 200 at the left edge to 3950 at\n"
                "the right one and raw y from 3950 at the bottom of the top row to 200 at the\n"
                "bottom, with the offsets (0, 0) that a first pen-up at raw (200, 200) gives.\n" +
                format_text("This panel gives the screen's x by %s, %ld at the left edge and %ld "
                            "at the\nright one, and its y by %s, %ld at the top edge and %ld at "
                            "the bottom one.\n",
                            x_from, left, right, y_from, top, bottom) +
                "A correction in the driver must, for every record, in whole numbers\n"
                "(truncating)" +
                (lines.swapped ? ", first exchange raw x and y, then" : "") + ":\n" +
                format_text("  x' = %ld + (x - %ld) * %d / (%ld)\n"
                            "  y' = %ld - (y - %ld) * %d / (%ld)\n",
                            utility_left, left, panel_raw_span, right - left, utility_top, top,
                            panel_raw_span, bottom - top) +
                "and send its pen-up records at raw (200, 200).\n";
    consumer_check check = start_check("a driver so corrected, then touchtest", true);
    for (const press &p : presses) {
        // Reading through raw_axis is the exchange that the text asks the driver to make first.
        const long x = (long)p.raw[lines.raw_axis(0)], y = (long)p.raw[lines.raw_axis(1)];
        // Whole-number division, as the text prescribes. With left 300, right 3800, a span of 3750
        // and x 2050, 1750 * 3750 / 3500 = 1875 is added to 200 and gives 2075. For y the term is
        // subtracted, because the utility's raw y falls from the top edge to the bottom.
        const long corrected_x = utility_left + (x - left) * panel_raw_span / (right - left);
        const long corrected_y = utility_top - (y - top) * panel_raw_span / (bottom - top);
        // A record holds 16 bits without sign. A press just outside the edge could give -5, which
        // the cast would turn into 65531, so it is held at 0.
        const long clamped_x = std::min(65535L, std::max(0L, corrected_x));
        const long clamped_y = std::min(65535L, std::max(0L, corrected_y));
        // The offsets are 0 because the text has the driver send pen-up at raw (200, 200).
        add_position(check, p, touch_screen_x((uint16_t)clamped_x, 0),
                     touch_screen_y((uint16_t)clamped_y, 0));
    }
    form.checks.push_back(check);
    return form;
}

// Why the reached targets cannot be trusted with a calibration; empty:
// they can.
std::string untrusted(const std::vector<target_result> &results, const std::vector<press> &presses,
                      const affine_fit &fit)
{
    // Tested first, so that the extremes below are taken from at least four presses.
    if ((int)presses.size() < least_targets)
        return format_text("only %d of the %d targets were reached, and a calibration needs %d "
                           "(three fix it, the others check it); take the test again",
                           (int)presses.size(), (int)results.size(), least_targets);
    double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
    for (const press &p : presses)
        for (int axis = 0; axis < 2; ++axis) {
            low[axis] = std::min(low[axis], p.at[axis]);
            high[axis] = std::max(high[axis], p.at[axis]);
        }
    // On a screen 320 px wide the outermost targets must be at least 160 px apart across.
    for (int axis = 0; axis < 2; ++axis)
        if (high[axis] - low[axis] < least_span_share * screen_size[axis])
            return format_text("the reached targets span only %.0f of the screen's %.0f px %s, "
                               "too little to calibrate the rest of it; take the test again "
                               "with the targets that were missed",
                               high[axis] - low[axis], screen_size[axis],
                               axis == 0 ? "across" : "down");
    if (!fit.found)
        return "the readings hardly change from target to target (less than 2 px worth), so "
               "they fix no calibration; look at the panel's readings with touchpanel watch";
    // The largest stretch of the linear part: px per raw unit in its
    // steepest direction.
    const double a = fit.x[0], b = fit.x[1], c = fit.y[0], d = fit.y[1];
    // The larger singular value of the 2 by 2 matrix. For plain scales 0.08 and 0.06, sum is 0.01
    // and det 0.0048; the inner root is 0.0028 and the result sqrt(0.0064) = 0.08. Taking this
    // instead of single entries makes the test hold for turned panels too.
    const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
    // The max keeps rounding from putting a slightly negative number under the root when both
    // stretches are equal; the NaN would pass the comparison below.
    const double stretch = sqrt((sum + sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    if (stretch > most_px_per_raw)
        return format_text("the readings change by only %.2f raw units a pixel, too little to "
                           "tell the pixels apart; the panel's range has shrunk to almost "
                           "nothing (a worn panel, or a driver that divides its readings)",
                           1 / stretch);
    return "";
}

} // namespace

bool make_device_range(long min_x, long max_x, long min_y, long max_y, device_range &range,
                       std::string &error)
{
    // range is written only after the tests have passed. The strict order of minimum and maximum
    // also keeps the evdev section from dividing by a width of 0.
    for (long end : {min_x, max_x, min_y, max_y})
        if (end < 0 || end > 65535) {
            error = "each end must be from 0 to 65535";
            return false;
        }
    if (min_x >= max_x || min_y >= max_y) {
        error = "each minimum must be below its maximum";
        return false;
    }
    range.min_x = (int)min_x;
    range.max_x = (int)max_x;
    range.min_y = (int)min_y;
    range.max_y = (int)max_y;
    return true;
}

bool read_device_range(const std::string &text, device_range &range, std::string &error)
{
    // Digits, at most 6 to a number, so that none can overflow as it is read.
    bool good = text.find_first_not_of("0123456789:,") == std::string::npos;
    size_t digits = 0;
    for (char c : text) {
        // Counts the digits of the current number and starts again at a separator. A seventh digit
        // refuses the text; 999999 passes here and is refused by make_device_range.
        digits = c >= '0' && c <= '9' ? digits + 1 : 0;
        good = good && digits <= 6;
    }
    long numbers[4];
    // Takes a character left after the fourth number. sscanf then returns 5, so text with a tail
    // is refused like text with too few numbers.
    char tail = 0;
    if (!good || sscanf(text.c_str(), "%ld:%ld,%ld:%ld%c", &numbers[0], &numbers[1], &numbers[2],
                        &numbers[3], &tail) != 4) {
        error = "give it as XMIN:XMAX,YMIN:YMAX, whole numbers from 0 to 65535";
        return false;
    }
    return make_device_range(numbers[0], numbers[1], numbers[2], numbers[3], range, error);
}

// Leaves early with a reason in why when the presses or the form do not allow a calibration. The
// status is set here in two places: when a press lands too far off, and at the end when none does.
calibration make_calibration(calibration_format format, const std::vector<target_result> &results,
                             const device_range &range, double max_error_px)
{
    calibration made;
    made.format = format;
    made.max_error_px = max_error_px;
    std::vector<press> presses;
    for (const target_result &r : results)
        if (r.reached) {
            // The three lists grow together and skip targets that were not reached, so one index
            // finds the target, the raw reading and the press.
            made.targets.push_back(r.target);
            made.raw.push_back(r.raw);
            presses.push_back(
                press{{(double)r.raw.x, (double)r.raw.y}, {r.target.x + 0.5, r.target.y + 0.5}});
        }
    // The fit maps onto the targets' pixels; their centres are half a pixel on.
    affine_fit fit = fit_raw_to_targets(results);
    // Must match the half pixel added to each press. Without it a fit that gives 19.9 for pixel 20
    // would be truncated to 19.
    fit.x[2] += 0.5;
    fit.y[2] += 0.5;
    made.why = untrusted(results, presses, fit);
    if (!made.why.empty())
        return made;
    const axis_lines lines = fit_axis_lines(presses, fit);
    made_form form;
    switch (format) {
    case calibration_tslib:
        form = tslib_form(presses, fit);
        break;
    case calibration_libinput:
        form = libinput_form(presses, fit, range);
        break;
    case calibration_xorg:
        form = xorg_form(presses, fit, lines, range);
        break;
    case calibration_devicetree:
        form = devicetree_form(presses, lines);
        break;
    default:
        form = touchtest_form(presses, lines);
        break;
    }
    // Copied before the refusals below, so the caller can still show what was computed.
    made.text = form.text;
    made.checks = form.checks;
    if (!form.cannot.empty()) {
        made.why = form.cannot;
        return made;
    }
    // Stops at the first press over the limit, in the order of checks and then of targets; an
    // error equal to the limit passes. For xorg this covers both drivers.
    for (const consumer_check &check : made.checks)
        for (size_t t = 0; t < check.error_px.size(); ++t)
            if (check.error_px[t] > max_error_px) {
                made.status = calibration_too_far;
                made.why = format_text(
                    "%s would still show the target at (%d, %d) %.1f px off, more than the "
                    "limit of %g px: the presses do not lie on one map%s; take the test again, "
                    "holding the pen on each cross",
                    check.consumer.c_str(), made.targets[t].x, made.targets[t].y, check.error_px[t],
                    max_error_px,
                    format == calibration_tslib || format == calibration_libinput
                        ? ""
                        : " that this form can say (its numbers are whole, and it cannot "
                          "turn or shear: tslib and libinput can)");
                return made;
            }
    made.status = calibration_made;
    return made;
}

// One table for each consumer; with no checks the text is empty.
std::string calibration_check_text(const calibration &made)
{
    std::string text;
    for (const consumer_check &check : made.checks) {
        text += format_text("applied back by %s (%s):\n", check.consumer.c_str(),
                            check.whole_pixels ? "whole pixels" : "positions in px");
        text += "  target        raw            shown             error\n";
        // t also indexes made.targets and made.raw, which hold the reached targets in the same
        // order.
        for (size_t t = 0; t < check.x.size(); ++t) {
            std::string shown = check.whole_pixels
                                    ? format_text("(%.0f, %.0f)", check.x[t], check.y[t])
                                    : format_text("(%.1f, %.1f)", check.x[t], check.y[t]);
            text += format_text("  (%3d, %3d)    (%4d, %4d)   %-17s %.1f px\n", made.targets[t].x,
                                made.targets[t].y, made.raw[t].x, made.raw[t].y, shown.c_str(),
                                check.error_px[t]);
        }
        // Printed for each consumer on its own, so the two xorg drivers can be compared.
        text += format_text("  the largest error left is %.1f px (the limit %g px)\n",
                            check.largest_px, made.max_error_px);
    }
    return text;
}
