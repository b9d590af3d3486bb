#include "figures.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "panel_geometry.h"
#include "recording.h"

namespace touchpanel
{

// The median of `values` (reordered); for an even count the mean of the two
// middle ones.
template <typename number> static double median_of(std::vector<number> &values)
{
    if (values.empty())
        return 0;
    size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + (long)middle, values.end());
    double upper = (double)values[middle];
    if (values.size() % 2 != 0)
        return upper;
    double lower = (double)*std::max_element(values.begin(), values.begin() + (long)middle);
    return (lower + upper) / 2;
}

// The readings of a hold lie within a few units of each other, so their
// median is found by counting them, in one pass and without reordering or
// copying them; nth_element, several passes over each hold's copies, was
// what stats spent most of its time on. A wide spread (a reading far off)
// goes to the above. The median of value(items[i]) over the i below n that
// take(i) lets through.
static std::vector<uint32_t> median_counts;

// How many values the median is of, their least and most.
struct value_range {
    size_t count = 0;
    int low = 0, high = 0;
};

template <typename item, typename value_of, typename taken>
static value_range range_of(const item *items, size_t n, value_of value, taken take)
{
    value_range range;
    size_t first = 0;
    while (first < n && !take(first))
        ++first;
    if (first == n)
        return range;
    range.low = range.high = value(items[first]);
    for (size_t i = first; i < n; ++i) {
        if (!take(i))
            continue;
        int v = value(items[i]);
        range.low = std::min(range.low, v);
        range.high = std::max(range.high, v);
        ++range.count;
    }
    return range;
}

// Whether the median of values over `range` is counted (median_of_counts)
// rather than found among the values themselves: when the values lie close.
static bool counted(const value_range &range)
{
    return (int64_t)range.high - range.low + 1 <= 64 + 4 * (int64_t)range.count;
}

// The median of the `count` values counted in `counts`, the first bin
// counting the value `low`.
static double median_of_counts(const uint32_t *counts, int low, size_t count)
{
    // The values at positions count / 2 and, for an even count, count / 2 - 1.
    const size_t middle = count / 2;
    size_t seen = 0, bin = 0;
    while (seen + counts[bin] <= middle - (count % 2 == 0 ? 1 : 0))
        seen += counts[bin++];
    double lower = (double)(low + (int64_t)bin);
    if (count % 2 != 0)
        return lower;
    while (seen + counts[bin] <= middle)
        seen += counts[bin++];
    return (lower + (double)(low + (int64_t)bin)) / 2;
}

// With the range of the values known (a hold's end takes the ranges of its
// pressure and position in one pass with its other sums).
template <typename item, typename value_of, typename taken>
static double counted_median(const item *items, size_t n, value_of value, taken take,
                             const value_range &range)
{
    const size_t count = range.count;
    const int low = range.low, high = range.high;
    if (count == 0)
        return 0;
    const int64_t span = (int64_t)high - low + 1;
    if (!counted(range)) {
        std::vector<int> values;
        values.reserve(count);
        for (size_t i = 0; i < n; ++i)
            if (take(i))
                values.push_back(value(items[i]));
        return median_of<int>(values);
    }
    median_counts.assign((size_t)span, 0);
    for (size_t i = 0; i < n; ++i)
        if (take(i))
            ++median_counts[(size_t)(value(items[i]) - low)];
    return median_of_counts(median_counts.data(), low, count);
}

template <typename item, typename value_of, typename taken>
static double counted_median(const item *items, size_t n, value_of value, taken take)
{
    return counted_median(items, n, value, take, range_of(items, n, value, take));
}

static bool every(size_t)
{
    return true;
}

static int x_of(const screen_point &point)
{
    return point.x;
}

static int y_of(const screen_point &point)
{
    return point.y;
}

static int x_of(const hold_reading &reading)
{
    return reading.x;
}

static int y_of(const hold_reading &reading)
{
    return reading.y;
}

// sqrt is exact to the last bit everywhere; hypot is not, and the figures
// must come out the same on the device as on the desk.
static double squared_distance(double x0, double y0, double x1, double y1)
{
    double dx = x1 - x0, dy = y1 - y0;
    return dx * dx + dy * dy;
}

static double distance(double x0, double y0, double x1, double y1)
{
    return sqrt(squared_distance(x0, y0, x1, y1));
}

static double distance(const hold_reading &a, const hold_reading &b)
{
    return distance(a.x, a.y, b.x, b.y);
}

// spread_of over the first n of `items` (screen points or a hold's
// readings), in place, about the median point (median_x, median_y), known;
// `outlier(i)` is told of each outlier, and `squares` gets the sum of the
// squared distances from the median point.
template <typename item, typename told>
static spread_figures spread_about(const item *items, size_t n, double outlier_px, told outlier,
                                   double &squares, double median_x, double median_y)
{
    spread_figures figures;
    figures.median_x = median_x;
    figures.median_y = median_y;
    squares = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = distance(x_of(items[i]), y_of(items[i]), figures.median_x, figures.median_y);
        figures.spread_px = std::max(figures.spread_px, d);
        squares += d * d;
        if (d > outlier_px) {
            ++figures.outliers;
            outlier(i);
        }
    }
    return figures;
}

// The same about their median point.
template <typename item, typename told>
static spread_figures spread_over(const item *items, size_t n, double outlier_px, told outlier,
                                  double &squares)
{
    return spread_about(items, n, outlier_px, outlier, squares,
                        counted_median(
                            items, n, [](const item &i) { return x_of(i); }, every),
                        counted_median(
                            items, n, [](const item &i) { return y_of(i); }, every));
}

spread_figures spread_of(const std::vector<screen_point> &points, double outlier_px)
{
    double squares;
    return spread_over(
        points.data(), points.size(), outlier_px, [](size_t) {}, squares);
}

int jitter_grade(double jitter_px)
{
    return jitter_px <= jitter_good_px ? 0 : jitter_px <= jitter_marginal_px ? 1 : 2;
}

// The extent of a hold's readings, raw and as shown, all of them: where
// none is marked nor at a rail, its reach (take_reach).
struct hold_extent {
    int raw_x_min = 0, raw_x_max = 0, raw_y_min = 0, raw_y_max = 0;
    int x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    bool marked = false; // a reading is marked (a jump, the ghost, one off)
};

// The sums of the least-squares drift over positions (drift_free_rms), the
// k-th of them at k.
struct drift_sums {
    double n = 0, sk = 0, skk = 0, sx = 0, sy = 0, skx = 0, sky = 0;
};

static inline void add_to_drift(drift_sums &sums, int x, int y)
{
    double k = sums.n++;
    sums.sk += k;
    sums.skk += k * k;
    sums.sx += x;
    sums.sy += y;
    sums.skx += k * x;
    sums.sky += k * y;
}

// The straight-line drift that fits positions best: x = ax + bx k and
// y = ay + by k at the k-th of them.
struct drift_line {
    double ax = 0, ay = 0, bx = 0, by = 0;
};

static drift_line line_of(const drift_sums &sums)
{
    const double n = sums.n, sk = sums.sk, skk = sums.skk, sx = sums.sx, sy = sums.sy,
                 skx = sums.skx, sky = sums.sky;
    drift_line line;
    double spread = n * skk - sk * sk;
    line.bx = spread > 0 ? (n * skx - sk * sx) / spread : 0;
    line.by = spread > 0 ? (n * sky - sk * sy) / spread : 0;
    line.ax = (sx - line.bx * sk) / n;
    line.ay = (sy - line.by * sk) / n;
    return line;
}

// The medians of a hold's pressure and screen x and y that its second pass
// counted (those whose values lie close), and the squares of all positions
// about their drift, when it took them (-1 when not).
struct second_pass {
    bool has_pressure_median = false, has_x_median = false, has_y_median = false;
    double pressure_median = 0, x_median = 0, y_median = 0;
    double drift_squares = -1;
};

static std::vector<uint32_t> pressure_counts, x_counts, y_counts;

static uint32_t *zeroed_counts(std::vector<uint32_t> &counts, const value_range &range)
{
    counts.assign((size_t)((int64_t)range.high - range.low + 1), 0);
    return counts.data();
}

// The ranges of the pressure and the screen position, for their medians,
// and the mean and population standard deviation of raw x and y, in two
// passes so that large raw values lose nothing; each pass takes all it can
// at once, a pass a figure was a tenth of what a hold's end cost. The first
// also takes the extent, the longest squared step (mark_jumps) and the
// drift's sums; the second the medians and the drift (second_pass).
static void raw_figures(const std::vector<hold_reading> &readings, hold_stats &stats,
                        value_range &pressures, value_range &xs, value_range &ys,
                        double &longest_step_squared, hold_extent &extent, double jump_px,
                        second_pass &second)
{
    int raw_x_min = readings.front().raw_x, raw_x_max = raw_x_min;
    int raw_y_min = readings.front().raw_y, raw_y_max = raw_y_min;
    double sum_x = 0, sum_y = 0;
    const hold_reading &front = readings.front();
    int pressure_min = front.pressure, pressure_max = pressure_min;
    int x_min = front.x, x_max = x_min, y_min = front.y, y_max = y_min;
    double longest = 0;
    drift_sums sums;
    const size_t count = readings.size();
    // The first reading's step is from itself: 0, which changes no longest.
    int previous_x = front.x, previous_y = front.y;
    for (size_t i = 0; i < count; ++i) {
        const hold_reading &r = readings[i];
        longest = std::max(longest, squared_distance(r.x, r.y, previous_x, previous_y));
        previous_x = r.x;
        previous_y = r.y;
        add_to_drift(sums, r.x, r.y);
        pressure_min = std::min(pressure_min, r.pressure);
        pressure_max = std::max(pressure_max, r.pressure);
        x_min = std::min(x_min, r.x);
        x_max = std::max(x_max, r.x);
        y_min = std::min(y_min, r.y);
        y_max = std::max(y_max, r.y);
        raw_x_min = std::min(raw_x_min, r.raw_x);
        raw_x_max = std::max(raw_x_max, r.raw_x);
        raw_y_min = std::min(raw_y_min, r.raw_y);
        raw_y_max = std::max(raw_y_max, r.raw_y);
        sum_x += r.raw_x;
        sum_y += r.raw_y;
    }
    extent.raw_x_min = raw_x_min;
    extent.raw_x_max = raw_x_max;
    extent.raw_y_min = raw_y_min;
    extent.raw_y_max = raw_y_max;
    extent.x_min = x_min;
    extent.x_max = x_max;
    extent.y_min = y_min;
    extent.y_max = y_max;
    longest_step_squared = longest;
    pressures.count = xs.count = ys.count = readings.size();
    pressures.low = pressure_min;
    pressures.high = pressure_max;
    xs.low = x_min;
    xs.high = x_max;
    ys.low = y_min;
    ys.high = y_max;
    const double n = (double)readings.size();
    const double mean_x = sum_x / n, mean_y = sum_y / n;
    // The second pass: the squares about the means, the counts of the
    // medians whose values lie close, and, when no step is long enough to be
    // a jump (nothing but a ghost can be marked then), the squares about the
    // drift of all positions: what else took a pass each.
    const bool count_pressure = counted(pressures), count_x = counted(xs), count_y = counted(ys);
    uint32_t *const pressure_count = count_pressure ? zeroed_counts(pressure_counts, pressures) : 0;
    uint32_t *const x_count = count_x ? zeroed_counts(x_counts, xs) : 0;
    uint32_t *const y_count = count_y ? zeroed_counts(y_counts, ys) : 0;
    const bool take_drift = sqrt(longest) <= jump_px;
    const drift_line line = line_of(sums);
    double squares_x = 0, squares_y = 0, drift_squares = 0, k = 0;
    for (const hold_reading &r : readings) {
        squares_x += (r.raw_x - mean_x) * (r.raw_x - mean_x);
        squares_y += (r.raw_y - mean_y) * (r.raw_y - mean_y);
        if (count_pressure)
            ++pressure_count[r.pressure - pressure_min];
        if (count_x)
            ++x_count[r.x - x_min];
        if (count_y)
            ++y_count[r.y - y_min];
        if (take_drift) {
            drift_squares +=
                squared_distance(r.x, r.y, line.ax + line.bx * k, line.ay + line.by * k);
            ++k;
        }
    }
    second = second_pass();
    if (count_pressure) {
        second.has_pressure_median = true;
        second.pressure_median = median_of_counts(pressure_count, pressure_min, readings.size());
    }
    if (count_x) {
        second.has_x_median = true;
        second.x_median = median_of_counts(x_count, x_min, readings.size());
    }
    if (count_y) {
        second.has_y_median = true;
        second.y_median = median_of_counts(y_count, y_min, readings.size());
    }
    if (take_drift)
        second.drift_squares = drift_squares;
    stats.pressure_min = pressure_min;
    stats.pressure_max = pressure_max;
    stats.raw_x_mean = mean_x;
    stats.raw_y_mean = mean_y;
    stats.raw_x_sd = sqrt(squares_x / n);
    stats.raw_y_sd = sqrt(squares_y / n);
}

// Whether the positions `left` of a hold leap back and forth throughout:
// more than half of their steps longer than jump_px, and their median
// distance two apart under 1.75 times their median step (a fast stroke
// steps far, but onwards: twice its step two apart; scattered readings
// about one step).
static bool noisy_hold(const std::vector<hold_reading> &r, const std::vector<size_t> &left,
                       double jump_px)
{
    std::vector<double> step, two;
    size_t leaps = 0;
    for (size_t k = 1; k < left.size(); ++k) {
        step.push_back(distance(r[left[k]], r[left[k - 1]]));
        leaps += step.back() > jump_px ? 1 : 0;
    }
    for (size_t k = 2; k < left.size(); ++k)
        two.push_back(distance(r[left[k]], r[left[k - 2]]));
    double usual = median_of(step), apart = median_of(two);
    return 2 * leaps > step.size() && apart < 1.75 * usual;
}

// Which records leap away from the path and come back. First, when at
// least five records are left (the ghost apart) and they leap back and
// forth throughout (noisy_hold), the hold is noisy and each of them that
// steps more than jump_px from the one before is a jump. Else the first
// record is off when its step to the second is longer than `jump_px` plus
// twice the step after (the rest settled, the first conversion had not), the
// last likewise against the step before it; and a run of one to
// max_jump_run records is a jump when its steps in and out are both longer
// than `jump_px` plus twice the pace of its neighbours (the shorter of the
// steps just before and just after the run; 0 next to an end of the hold),
// each of its records lies further than that from the records either side
// of the run, and those two lie closer together than half the shorter of
// the steps in and out: the pen cannot have gone there.
static void mark_jumps(const std::vector<hold_reading> &r, double jump_px, double longest,
                       std::vector<char> &marks, bool &noisy)
{
    noisy = false;
    const size_t n = r.size();
    if (n < 3)
        return;
    // Kept from hold to hold: a hold is short, its allocation was not.
    // Most holds step less than jump_px throughout: then nothing is a jump
    // and nothing is noisy. sqrt keeps order, so the root of the longest
    // squared step is the longest step, to the bit, with one root a hold
    // (`longest`, from raw_figures' pass).
    if (sqrt(longest) <= jump_px)
        return;
    static std::vector<double> steps;
    steps.assign(n, 0);
    for (size_t k = 1; k < n; ++k)
        steps[k] = distance(r[k], r[k - 1]);
    // First: a hold that leaps back and forth throughout is noise, and its
    // leaps are no runs to pick out one by one, nor its ends unsettled.
    std::vector<size_t> left;
    for (size_t k = 0; k < n; ++k)
        if (marks[k] == 0)
            left.push_back(k);
    if (left.size() >= 5 && noisy_hold(r, left, jump_px)) {
        noisy = true;
        for (size_t k = 1; k < left.size(); ++k)
            if (distance(r[left[k]], r[left[k - 1]]) > jump_px)
                marks[left[k]] = 1;
        return;
    }
    if (marks[0] == 0 && steps[1] > jump_px + 2 * steps[2])
        marks[0] = 3;
    if (marks[n - 1] == 0 && steps[n - 1] > jump_px + 2 * steps[n - 2])
        marks[n - 1] = 4;
    for (size_t i = 1; i + 1 < n; ++i) {
        if (marks[i - 1] != 0 || marks[i] != 0 || steps[i] <= jump_px)
            continue;
        for (size_t length = 1; length <= max_jump_run && i + length < n; ++length) {
            const size_t after = i + length; // the record after the run
            if (marks[after] != 0)
                break;
            double pace = i >= 2 && after + 1 < n ? std::min(steps[i - 1], steps[after + 1]) : 0;
            double limit = jump_px + 2 * pace;
            bool away = true;
            for (size_t k = i; k < after && away; ++k)
                away = distance(r[k], r[i - 1]) > limit && distance(r[k], r[after]) > limit;
            if (!away || !leapt_and_came_back(steps[i], steps[after], distance(r[after], r[i - 1]),
                                              pace, jump_px))
                continue;
            for (size_t k = i; k < after; ++k)
                marks[k] = 1;
            i = after - 1;
            break;
        }
    }
}

// The line through the points that is nearest to all of them, distances
// taken across it (the principal axis of their spread).
static line_figures line_through(const std::vector<const hold_reading *> &points)
{
    line_figures line;
    double n = (double)points.size(), mx = 0, my = 0;
    for (const hold_reading *p : points) {
        mx += p->x;
        my += p->y;
    }
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (const hold_reading *p : points) {
        sxx += (p->x - mx) * (p->x - mx);
        syy += (p->y - my) * (p->y - my);
        sxy += (p->x - mx) * (p->y - my);
    }
    double angle = 0.5 * atan2(2 * sxy, sxx - syy);
    double ux = cos(angle), uy = sin(angle);
    double along_min = 0, along_max = 0, squares = 0;
    bool first = true;
    for (const hold_reading *p : points) {
        double along = (p->x - mx) * ux + (p->y - my) * uy;
        double across = fabs(-(p->x - mx) * uy + (p->y - my) * ux);
        along_min = first ? along : std::min(along_min, along);
        along_max = first ? along : std::max(along_max, along);
        first = false;
        line.max_px = std::max(line.max_px, across);
        squares += across * across;
    }
    line.length_px = along_max - along_min;
    line.rms_px = sqrt(squares / n);
    line.max_percent = line.length_px > 0 ? 100 * line.max_px / line.length_px : 0;
    return line;
}

// The RMS distance of the unmarked positions from the straight-line drift
// that fits them best over the hold (x and y each fitted by least squares
// against the position's place k = 0, 1, ... among them): a finger that
// creeps a few pixels while it is held is not the panel's noise.
// `second` has the squares of all of them, for when none is marked.
static double drift_free_rms(const std::vector<hold_reading> &readings,
                             const std::vector<char> &marks, bool marked, const second_pass &second)
{
    if (!marked)
        return sqrt(second.drift_squares / (double)readings.size());
    drift_sums sums;
    for (size_t i = 0; i < readings.size(); ++i)
        if (marks[i] == 0)
            add_to_drift(sums, readings[i].x, readings[i].y);
    const double n = sums.n;
    const drift_line line = line_of(sums);
    const double ax = line.ax, ay = line.ay, bx = line.bx, by = line.by;
    double squares = 0, k = 0;
    for (size_t i = 0; i < readings.size(); ++i) {
        if (marks[i] != 0)
            continue;
        squares += squared_distance(readings[i].x, readings[i].y, ax + bx * k, ay + by * k);
        ++k;
    }
    return sqrt(squares / n);
}

// The largest distance of the points from the line through the stroke's
// settled ends: the mean of its first three points and of its last three.
static void chord_of(const std::vector<const hold_reading *> &points, line_figures &line)
{
    const size_t n = points.size(), ends = std::min<size_t>(3, n / 2);
    if (ends == 0)
        return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t i = 0; i < ends; ++i) {
        x0 += points[i]->x;
        y0 += points[i]->y;
        x1 += points[n - 1 - i]->x;
        y1 += points[n - 1 - i]->y;
    }
    x0 /= (double)ends;
    y0 /= (double)ends;
    x1 /= (double)ends;
    y1 /= (double)ends;
    double length = distance(x0, y0, x1, y1);
    if (length <= 0)
        return;
    for (const hold_reading *p : points) {
        double across = fabs((x1 - x0) * (p->y - y0) - (y1 - y0) * (p->x - x0)) / length;
        line.chord_max_px = std::max(line.chord_max_px, across);
    }
    line.chord_percent = line.length_px > 0 ? 100 * line.chord_max_px / line.length_px : 0;
}

static hold_stats figures_of_hold(const std::vector<hold_reading> &readings, double outlier_px,
                                  std::vector<char> &marks, hold_extent &extent)
{
    hold_stats stats;
    const size_t n = readings.size();
    marks.assign(n, 0);
    if (n == 0)
        return stats;
    stats.records = n;
    stats.first_us = readings.front().time_us;
    stats.last_us = readings.back().time_us;
    stats.duration_s = (double)(stats.last_us - stats.first_us) / 1e6;
    value_range pressures, xs, ys;
    double longest_step_squared;
    second_pass second;
    raw_figures(readings, stats, pressures, xs, ys, longest_step_squared, extent, outlier_px,
                second);
    const hold_reading *const all = readings.data();
    stats.pressure_median =
        second.has_pressure_median
            ? second.pressure_median
            : counted_median(
                  all, n, [](const hold_reading &r) { return r.pressure; }, every, pressures);
    const double median_x = second.has_x_median
                                ? second.x_median
                                : counted_median(
                                      all, n, [](const hold_reading &r) { return r.x; }, every, xs);
    const double median_y = second.has_y_median
                                ? second.y_median
                                : counted_median(
                                      all, n, [](const hold_reading &r) { return r.y; }, every, ys);
    double all_squares;
    spread_figures spread = spread_about(
        all, n, outlier_px,
        [&](size_t i) {
            if (all[i].pressure < stats.pressure_median)
                ++stats.low_pressure_outliers;
        },
        all_squares, median_x, median_y);
    stats.screen_x_median = spread.median_x;
    stats.screen_y_median = spread.median_y;
    stats.spread_px = spread.spread_px;
    stats.outliers = spread.outliers;

    // The ghost: the last of three or more, pressed under half the hold's
    // median pressure, further than outlier_px from the median point of
    // the others.
    if (n >= 3 && 2 * readings.back().pressure < stats.pressure_median) {
        double ignored;
        spread_figures rest = spread_over(
            all, n - 1, outlier_px, [](size_t) {}, ignored);
        const hold_reading &last = readings.back();
        double away = distance(last.x, last.y, rest.median_x, rest.median_y);
        if (away > outlier_px) {
            stats.release_ghost = true;
            stats.ghost_pressure = last.pressure;
            stats.ghost_px = away;
            marks[n - 1] = 2;
        }
    }
    mark_jumps(readings, outlier_px, longest_step_squared, marks, stats.noisy);
    // Nothing is marked when there is no ghost and no step is longer than
    // outlier_px (mark_jumps marks nothing then): all are kept.
    const bool marked = stats.release_ghost || sqrt(longest_step_squared) > outlier_px;
    extent.marked = marked;
    size_t kept = marked ? 0 : n;
    for (size_t i = 0; i < n && marked; ++i) {
        if (marks[i] == 0)
            ++kept;
        if (marks[i] == 3) {
            stats.first_off = true;
            stats.first_off_px = distance(readings[0], readings[1]);
        }
        if (marks[i] == 4) {
            stats.last_off = true;
            stats.last_off_px = distance(readings[n - 1], readings[n - 2]);
        }
        if (marks[i] != 1)
            continue;
        if (stats.jumps == 0)
            stats.first_jump_record = i;
        ++stats.jumps;
        if (readings[i].pressure < stats.pressure_median)
            ++stats.low_pressure_jumps;
        stats.jump_pressure_max = std::max(stats.jump_pressure_max, readings[i].pressure);
        if (marks[i - 1] != 1) {
            double leap = distance(readings[i], readings[i - 1]);
            stats.jump_px_max = std::max(stats.jump_px_max, leap);
            size_t after = i;
            while (after < n && marks[after] == 1)
                ++after;
            if (after < n)
                stats.jump_span_us =
                    std::max(stats.jump_span_us, readings[after].time_us - readings[i - 1].time_us);
        }
    }
    if (stats.jumps > 0)
        for (size_t i = 0; i < n; ++i) {
            if (marks[i] != 0)
                continue;
            int p = readings[i].pressure;
            if (p <= stats.jump_pressure_max)
                ++stats.records_below_jumps;
            else if (stats.pressure_above_jumps == 0 || p < stats.pressure_above_jumps)
                stats.pressure_above_jumps = p;
        }
    stats.kept = kept;

    // Without the jumps and the ghost: still or moved. With none marked,
    // the median point and the distances from it are the spread's.
    if (kept == 0)
        return stats;
    double mx = stats.screen_x_median, my = stats.screen_y_median;
    double squares = all_squares, furthest = stats.spread_px;
    if (kept < n) {
        const char *mark = marks.data();
        auto unmarked = [mark](size_t i) { return mark[i] == 0; };
        mx = counted_median(
            all, n, [](const hold_reading &r) { return r.x; }, unmarked);
        my = counted_median(
            all, n, [](const hold_reading &r) { return r.y; }, unmarked);
        squares = furthest = 0;
        for (size_t i = 0; i < n; ++i) {
            if (marks[i] != 0)
                continue;
            double d = distance(all[i].x, all[i].y, mx, my);
            furthest = std::max(furthest, d);
            squares += d * d;
        }
    }
    // The steps matter only for a position between half of outlier_px and
    // outlier_px from the median point; the line only when the pen moved.
    const bool steps_matter = furthest > outlier_px / 2 && furthest <= outlier_px;
    std::vector<const hold_reading *> kept_readings;
    if (steps_matter || furthest > outlier_px) {
        kept_readings.reserve(kept);
        for (size_t i = 0; i < n; ++i)
            if (marks[i] == 0)
                kept_readings.push_back(&readings[i]);
    }
    std::vector<double> steps;
    if (steps_matter)
        for (size_t i = 1; i < kept_readings.size(); ++i)
            steps.push_back(distance(*kept_readings[i], *kept_readings[i - 1]));
    // Moved: a position further than outlier_px from the median point, or
    // further than half that along a smooth path (the median step under a
    // quarter of that distance), as a slow drag goes; a pen that wavers as
    // far steps about as far as it wavers.
    stats.moved = furthest > outlier_px || (!steps.empty() && median_of(steps) < furthest / 4);
    if (!stats.moved) {
        stats.jitter_px = kept >= 3 ? drift_free_rms(readings, marks, marked, second)
                                    : sqrt(squares / (double)kept);
    } else if (kept >= 3) {
        stats.has_line = true;
        stats.line = line_through(kept_readings);
        chord_of(kept_readings, stats.line);
    }
    return stats;
}

hold_stats hold_figures_of(const std::vector<hold_reading> &readings, double outlier_px,
                           std::vector<char> &marks)
{
    hold_extent extent;
    return figures_of_hold(readings, outlier_px, marks, extent);
}

// The intervals' histogram: one bin a microsecond up to 65.535 ms, then one
// a millisecond up to 100 s; longer ones share the last bin.
static const size_t fine_bins = 65536, coarse_bins = 100000;

static size_t bin_of(int64_t us)
{
    if (us < (int64_t)fine_bins)
        return (size_t)us;
    return fine_bins + std::min((size_t)(us / 1000), coarse_bins);
}

static double value_of(size_t bin)
{
    return bin < fine_bins ? (double)bin : (double)(bin - fine_bins) * 1000 + 500;
}

// The value of the k-th counted interval (0-based), in order.
static double nth_interval(const figures_state &state, uint64_t k)
{
    uint64_t seen = 0;
    for (size_t bin = 0; bin < state.interval_counts.size(); ++bin) {
        seen += state.interval_counts[bin];
        if (seen > k)
            return value_of(bin);
    }
    return 0;
}

void start_figures(figures_state &state, recording_format format, const figure_settings &settings)
{
    state = figures_state();
    state.stats.settings = settings;
    state.stats.format = format;
    state.stats.timed = format != recording_plain;
    state.interval_counts.assign(fine_bins + coarse_bins + 1, 0);
    const recording_device &device = settings.device;
    if (device.evdev) {
        state.still_counts.assign(fine_bins + coarse_bins + 1, 0);
        // The fuzz onto the record's units, as import scales a reading.
        auto scaled_fuzz = [](const recording_axis &axis) {
            const int64_t span = (int64_t)axis.maximum - axis.minimum;
            return axis.present && span > 0
                       ? (int)(((int64_t)axis.fuzz * panel_raw_span + span - 1) / span)
                       : 0;
        };
        state.still_x_units = std::max(scaled_fuzz(device.x), still_position_units);
        state.still_y_units = std::max(scaled_fuzz(device.y), still_position_units);
        state.still_pressure = std::max(device.pressure.fuzz, still_pressure_units);
    }
    start_mapping_afresh();
}

bool mm_per_px(const recording_device &device, double &x_mm, double &y_mm)
{
    if (!device.evdev || !device.x.present || !device.y.present || device.x.resolution <= 0 ||
        device.y.resolution <= 0)
        return false;
    x_mm = ((double)device.x.maximum - device.x.minimum) / device.x.resolution / panel_width;
    y_mm = ((double)device.y.maximum - device.y.minimum) / device.y.resolution / panel_height;
    return x_mm > 0 && y_mm > 0;
}

// Across the interval before `now`, an evdev device's finger stayed still:
// pressed on both sides, and x, y and pressure within the tolerances.
static bool still_finger(const figures_state &state, const touch_sample &now, bool pressed)
{
    const touch_sample &before = state.previous_sample;
    return pressed && state.previous_pressed &&
           abs((int)now.x - (int)before.x) <= state.still_x_units &&
           abs((int)now.y - (int)before.y) <= state.still_y_units &&
           abs((int)now.pressure - (int)before.pressure) <= state.still_pressure;
}

static void note_hold(noted &list, const hold_stats &hold)
{
    if (list.first.size() < noted_holds)
        list.first.push_back(hold);
    ++list.count;
}

// A 12-bit converter's reading at one of its ends, which no press gives.
static bool at_rail(int raw)
{
    return raw < rail_counts || (raw > converter_max - rail_counts && raw <= converter_max);
}

// No reading of a hold is at a rail: its raw extent lies between them.
static bool clear_of_rails(const hold_extent &extent)
{
    const int raw_rail_high = converter_max - rail_counts;
    return extent.raw_x_min >= rail_counts && extent.raw_x_max <= raw_rail_high &&
           extent.raw_y_min >= rail_counts && extent.raw_y_max <= raw_rail_high;
}

// Where a hold's positions reach (readings at the rails are none), and the
// cells they cover.
static void take_reach(recording_stats &stats, const std::vector<hold_reading> &readings,
                       const std::vector<char> &marks, double pressure_median,
                       const hold_extent &extent, int pressure_max)
{
    // In locals while the readings are gone through: kept in the stats,
    // every one went back to memory a reading, past the coverage's stores.
    bool has_reach = stats.has_reach;
    int raw_x_min = stats.reach_raw_x_min, raw_x_max = stats.reach_raw_x_max;
    int raw_y_min = stats.reach_raw_y_min, raw_y_max = stats.reach_raw_y_max;
    int x_min = stats.reach_x_min, x_max = stats.reach_x_max;
    int y_min = stats.reach_y_min, y_max = stats.reach_y_max;
    // By plain pointers: the coverage's stores could be the vectors' own
    // for all the compiler knows, which reloaded them a reading.
    const size_t n = readings.size();
    const hold_reading *const all = readings.data();
    const char *const mark = marks.data();
    auto reaches = [all, mark](size_t i) {
        return mark[i] == 0 && !at_rail(all[i].raw_x) && !at_rail(all[i].raw_y);
    };
    size_t i = 0;
    // A hold with nothing marked, off the rails and inside one cell (a
    // still one, mostly) reaches its extent and raises its cell as its
    // firmest reading does: no reading need be gone through.
    const bool whole = !extent.marked && clear_of_rails(extent) && extent.x_min >= 0 &&
                       extent.y_min >= 0 && extent.x_max < cell_px * cell_columns &&
                       extent.y_max < cell_px * cell_rows &&
                       extent.x_min / cell_px == extent.x_max / cell_px &&
                       extent.y_min / cell_px == extent.y_max / cell_px;
    if (whole) {
        if (!has_reach) {
            has_reach = true;
            raw_x_min = extent.raw_x_min;
            raw_x_max = extent.raw_x_max;
            raw_y_min = extent.raw_y_min;
            raw_y_max = extent.raw_y_max;
            x_min = extent.x_min;
            x_max = extent.x_max;
            y_min = extent.y_min;
            y_max = extent.y_max;
        }
        raw_x_min = std::min(raw_x_min, extent.raw_x_min);
        raw_x_max = std::max(raw_x_max, extent.raw_x_max);
        raw_y_min = std::min(raw_y_min, extent.raw_y_min);
        raw_y_max = std::max(raw_y_max, extent.raw_y_max);
        x_min = std::min(x_min, extent.x_min);
        x_max = std::max(x_max, extent.x_max);
        y_min = std::min(y_min, extent.y_min);
        y_max = std::max(y_max, extent.y_max);
        cell_state &cell = stats.coverage[extent.y_min / cell_px][extent.x_min / cell_px];
        cell_state now = 2 * pressure_max < pressure_median ? cell_low_pressure : cell_reached;
        if (now > cell)
            cell = now;
        i = n;
    }
    // The first reading that reaches starts the reach, out of the loop.
    if (!has_reach) {
        while (i < n && !reaches(i))
            ++i;
        if (i < n) {
            const hold_reading &r = all[i];
            has_reach = true;
            raw_x_min = raw_x_max = r.raw_x;
            raw_y_min = raw_y_max = r.raw_y;
            x_min = x_max = r.x;
            y_min = y_max = r.y;
        }
    }
    for (; i < n; ++i) {
        if (!reaches(i))
            continue;
        const hold_reading &r = all[i];
        raw_x_min = std::min(raw_x_min, r.raw_x);
        raw_x_max = std::max(raw_x_max, r.raw_x);
        raw_y_min = std::min(raw_y_min, r.raw_y);
        raw_y_max = std::max(raw_y_max, r.raw_y);
        x_min = std::min(x_min, r.x);
        x_max = std::max(x_max, r.x);
        y_min = std::min(y_min, r.y);
        y_max = std::max(y_max, r.y);
        if (r.x < 0 || r.y < 0 || r.x >= cell_px * cell_columns || r.y >= cell_px * cell_rows)
            continue;
        cell_state &cell = stats.coverage[r.y / cell_px][r.x / cell_px];
        cell_state now = 2 * r.pressure < pressure_median ? cell_low_pressure : cell_reached;
        // Stored only when it rises: a store a reading, to the cell the
        // reading before had stored to, made each wait for the last.
        if (now > cell)
            cell = now;
    }
    stats.has_reach = has_reach;
    stats.reach_raw_x_min = raw_x_min;
    stats.reach_raw_x_max = raw_x_max;
    stats.reach_raw_y_min = raw_y_min;
    stats.reach_raw_y_max = raw_y_max;
    stats.reach_x_min = x_min;
    stats.reach_x_max = x_max;
    stats.reach_y_min = y_min;
    stats.reach_y_max = y_max;
    stats.shown_left_px = x_min;
    stats.shown_right_px = panel_width - 1 - x_max;
    stats.shown_top_px = y_min;
    stats.shown_bottom_px = panel_height - 1 - y_max;
    // The raw y grows upwards: its highest reading is the topmost row.
    stats.left_px = column_of_raw_x(raw_x_min);
    stats.right_px = panel_width - 1 - column_of_raw_x(raw_x_max);
    stats.top_px = row_of_raw_y(raw_y_max);
    stats.bottom_px = panel_height - 1 - row_of_raw_y(raw_y_min);
}

// The extent of the pressed records, and how many of them are at a rail,
// a hold at a time: from its extent, and a reading at a time only when
// that reaches a rail.
static void take_extent(recording_stats &stats, const std::vector<hold_reading> &readings,
                        const hold_extent &extent)
{
    if (!stats.has_extent) {
        stats.has_extent = true;
        stats.x_min = extent.raw_x_min;
        stats.x_max = extent.raw_x_max;
        stats.y_min = extent.raw_y_min;
        stats.y_max = extent.raw_y_max;
    }
    stats.x_min = std::min(stats.x_min, extent.raw_x_min);
    stats.x_max = std::max(stats.x_max, extent.raw_x_max);
    stats.y_min = std::min(stats.y_min, extent.raw_y_min);
    stats.y_max = std::max(stats.y_max, extent.raw_y_max);
    if (clear_of_rails(extent))
        return;
    for (const hold_reading &r : readings)
        if (at_rail(r.raw_x) || at_rail(r.raw_y))
            ++stats.rail_records;
}

// A press under way ends: a bounce when it had two or more contacts.
static void end_press(figures_state &state)
{
    bounce_figures &bounce = state.stats.bounce;
    if (state.have_press && state.press_contacts >= 2) {
        if (bounce.presses == 0) {
            bounce.first_hold = state.press_first_hold;
            bounce.first_record = state.press_first_record;
        }
        ++bounce.presses;
        bounce.contacts += state.press_contacts;
        bounce.longest_gap_us = std::max(bounce.longest_gap_us, state.press_longest_gap_us);
    }
    state.have_press = false;
}

static void end_hold(figures_state &state)
{
    recording_stats &stats = state.stats;
    const double outlier_px = stats.settings.outlier_px;
    hold_extent extent;
    state.ended = figures_of_hold(state.hold, outlier_px, state.ended_marks, extent);
    hold_stats &hold = state.ended;
    hold.number = ++stats.hold_count;
    hold.first_record = state.hold_first;
    hold.first_jump_record += state.hold_first;
    take_extent(stats, state.hold, extent);
    if (!stats.timed)
        hold.duration_s = 0;

    hold.one_frame = state.lifted_in_frame;
    if (hold.one_frame)
        ++stats.one_frame_holds;
    if (hold.jumps > 0)
        note_hold(hold.noisy                              ? stats.noisy
                  : hold.low_pressure_jumps == hold.jumps ? stats.low_pressure_jumps
                                                          : stats.jumps,
                  hold);
    if (hold.release_ghost)
        note_hold(stats.ghosts, hold);
    if (hold.first_off || hold.last_off)
        note_hold(stats.first_off, hold);
    if (!hold.moved) {
        ++stats.still_holds;
        hold.graded = hold.kept >= jitter_min_records &&
                      (!stats.timed || hold.last_us - hold.first_us >= jitter_min_us);
        if (!hold.graded) {
            ++stats.ungraded_holds;
        } else {
            ++stats.graded_holds;
            int grade = jitter_grade(hold.jitter_px);
            if (grade == 1)
                note_hold(stats.jitter_marginal, hold);
            if (grade == 2)
                note_hold(stats.jitter_fail, hold);
            int column = (int)hold.screen_x_median / cell_px,
                row = (int)hold.screen_y_median / cell_px;
            if (column >= 0 && column < cell_columns && row >= 0 && row < cell_rows &&
                hold.screen_x_median >= 0 && hold.screen_y_median >= 0) {
                ++stats.graded_cells[row][column];
                if (grade > 0)
                    ++stats.jitter_cells[row][column];
            }
            if (stats.graded_holds == 1 || hold.jitter_px > stats.worst_jitter_px) {
                stats.worst_jitter_px = hold.jitter_px;
                stats.worst_jitter_hold = hold.number;
            }
        }
    } else {
        ++stats.strokes;
        if (stats.settings.ruler && hold.has_line && hold.line.length_px >= ruler_length_px &&
            (hold.line.max_percent > ruler_percent || hold.line.chord_percent > ruler_percent))
            note_hold(stats.not_straight, hold);
    }
    take_reach(stats, state.hold, state.ended_marks, hold.pressure_median, extent,
               hold.pressure_max);

    // A contact that starts soon after the last one ended, at the press's
    // place or where the last contact lifted (the chatter of a release that
    // flicked), continues the same press.
    int64_t gap = hold.first_us - state.press_last_us;
    bool same_press = state.have_press && gap <= bounce_gap_us &&
                      (distance(hold.screen_x_median, hold.screen_y_median, state.press_x,
                                state.press_y) <= outlier_px ||
                       distance(hold.screen_x_median, hold.screen_y_median, state.lift_x,
                                state.lift_y) <= outlier_px);
    if (same_press) {
        ++state.press_contacts;
        state.press_longest_gap_us = std::max(state.press_longest_gap_us, gap);
    } else {
        end_press(state);
        state.have_press = true;
        state.press_contacts = 1;
        state.press_first_hold = hold.number;
        state.press_first_record = hold.first_record;
        state.press_longest_gap_us = 0;
        state.press_x = hold.screen_x_median;
        state.press_y = hold.screen_y_median;
    }
    state.press_last_us = hold.last_us;
    state.lift_x = state.hold.back().x;
    state.lift_y = state.hold.back().y;

    if (stats.holds.size() < stats.settings.holds_kept)
        stats.holds.push_back(hold);
    state.ended_readings.swap(state.hold);
    state.hold.clear();
}

static void take_timing(figures_state &state, const timed_record &record, bool pressed)
{
    recording_stats &stats = state.stats;
    if (!stats.timed)
        return;
    // Only an evdev recording has still fingers: the others' records are
    // not decoded again here, a call a record.
    const bool evdev = !state.still_counts.empty();
    touch_sample sample = {};
    if (evdev)
        sample = record_sample(record);
    if (!state.have_previous) {
        state.have_previous = true;
        stats.first_us = record.time_us;
        state.leading_together = 1;
    } else {
        int64_t interval = record.time_us - state.previous_us;
        const bool still = evdev && still_finger(state, sample, pressed);
        if (still && interval > state.longest_still_us) {
            state.longest_still_us = interval;
            stats.longest_still_record = stats.records;
        }
        if (still && interval >= together_us)
            ++state.still_counts[bin_of(interval)];
        if (!still && interval > state.longest_us) {
            state.longest_us = interval;
            stats.longest_gap_record = stats.records;
            stats.longest_gap_pressed = state.previous_pressed && pressed;
        }
        bool together = interval < together_us;
        if (state.in_backlog && together)
            ++state.leading_together;
        else
            state.in_backlog = false;
        if (!together) {
            ++state.interval_counts[bin_of(interval)];
            ++state.counted_intervals;
        }
    }
    stats.last_us = record.time_us;
    state.previous_us = record.time_us;
    state.previous_pressed = pressed;
    if (evdev)
        state.previous_sample = sample;
}

bool add_record(figures_state &state, const timed_record &record)
{
    bool ended;
    add_records(state, &record, 1, ended);
    return ended;
}

// One loop over the records, with no call a record: a call each was a
// tenth of what check spent.
size_t add_records(figures_state &state, const timed_record *records, size_t count, bool &ended)
{
    ended = false;
    for (size_t i = 0; i < count; ++i) {
        recording_stats &stats = state.stats;
        // A pen-up once the offsets are set changes nothing of the mapping,
        // and its position is shown nowhere: it is not mapped.
        uint16_t pressure;
        memcpy(&pressure, records[i].bytes, sizeof pressure);
        mapped_record shown;
        if (pressure != 0 || calibration_pending) {
            shown = map_like_the_utility(records[i]);
        } else {
            shown.pressure = 0;
            shown.calibrates = false;
        }
        take_timing(state, records[i], shown.pressure != 0);
        size_t index = stats.records++;
        if (shown.calibrates) {
            stats.calibrated = true;
            stats.calibration_record = index;
            stats.calibration_raw_x = shown.raw_x;
            stats.calibration_raw_y = shown.raw_y;
            stats.offset_x = shown.offset_x;
            stats.offset_y = shown.offset_y;
        }
        if (shown.pressure == 0) {
            if (state.hold.empty())
                continue;
            state.lifted_in_frame = stats.timed && state.hold.size() == 1 &&
                                    records[i].time_us - state.hold.back().time_us < together_us;
            end_hold(state);
            ended = true;
            return i + 1;
        }
        // (The extent of the pressed records and those at a rail are
        // taken from their hold's extent when it ends.)
        ++stats.pressed_records;
        int x = shown.raw_x, y = shown.raw_y;
        if (state.hold.empty())
            state.hold_first = index;
        // Field by field in place: a whole reading built on the stack and copied
        // in stalls on reading back what was just stored, a third of a record's cost.
        state.hold.emplace_back();
        hold_reading &reading = state.hold.back();
        reading.x = shown.x;
        reading.y = shown.y;
        reading.raw_x = x;
        reading.raw_y = y;
        reading.pressure = shown.pressure;
        reading.time_us = records[i].time_us;
    }
    return count;
}

bool finish_figures(figures_state &state)
{
    recording_stats &stats = state.stats;
    bool ended = !state.hold.empty();
    state.lifted_in_frame = false;
    if (ended)
        end_hold(state);
    end_press(state);
    if (stats.timed && stats.records > 0) {
        stats.has_duration = true;
        int64_t duration_us = stats.last_us - stats.first_us;
        stats.duration_s = (double)duration_us / 1e6;
        if (duration_us > 0) {
            stats.has_rate = true;
            stats.rate_hz = (double)(stats.records - 1) / stats.duration_s;
        }
    }
    if (stats.timed && stats.records >= 2) {
        // (In an evdev recording every interval may be a still finger's:
        // then there is no gap.)
        stats.has_gaps = state.longest_us >= 0;
        stats.longest_gap_ms = stats.has_gaps ? (double)state.longest_us / 1e3 : 0;
        // Three or more records at the start delivered together waited in
        // the driver before the recording began.
        if (state.leading_together >= 3)
            stats.backlog_records = state.leading_together;
    }
    uint64_t n = state.counted_intervals;
    if (n > 0) {
        stats.has_rate_median = true;
        double median_us = n % 2
                               ? nth_interval(state, n / 2)
                               : (nth_interval(state, n / 2 - 1) + nth_interval(state, n / 2)) / 2;
        stats.interval_median_ms = median_us / 1e3;
        stats.rate_median_hz = 1e6 / median_us;
        const size_t first_long = bin_of((int64_t)(long_gap_factor * median_us)) + 1;
        for (size_t bin = first_long; bin < state.interval_counts.size(); ++bin)
            stats.long_gaps += state.interval_counts[bin];
        // A still finger's pause is no gap.
        for (size_t bin = first_long; bin < state.still_counts.size(); ++bin)
            stats.still_pauses += state.still_counts[bin];
        stats.long_gaps -= stats.still_pauses;
        if (stats.still_pauses > 0)
            stats.longest_still_ms = (double)state.longest_still_us / 1e3;
    }
    return ended;
}

recording_stats figures_of(const std::vector<timed_record> &records, recording_format format,
                           const figure_settings &settings)
{
    figures_state state;
    figure_settings keep = settings;
    keep.holds_kept = (size_t)-1;
    start_figures(state, format, keep);
    for (const timed_record &record : records)
        add_record(state, record);
    finish_figures(state);
    return state.stats;
}

bool read_holds(recording_reader &reader, const figure_settings &settings, figures_state &state,
                const std::function<bool()> &hold_ended, std::string &error)
{
    figure_settings own = settings;
    own.device = reader.device;
    start_figures(state, reader.format, own);
    const timed_record *records;
    int got;
    while ((got = read_records(reader, records, error)) > 0)
        for (size_t i = 0; i < (size_t)got;) {
            bool ended;
            i += add_records(state, records + i, (size_t)got - i, ended);
            if (ended && !hold_ended())
                return false;
        }
    if (got < 0)
        return false;
    return !finish_figures(state) || hold_ended();
}

bool read_figures(recording_reader &reader, const figure_settings &settings, recording_stats &stats,
                  std::string &error)
{
    figures_state state;
    if (!read_holds(
            reader, settings, state, [] { return true; }, error))
        return false;
    stats = state.stats;
    return true;
}

} // namespace touchpanel
