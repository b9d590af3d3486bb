#include "stats.h"

#include <math.h>

#include <algorithm>

#include "recording.h"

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

static double distance_from(const screen_point &point, const spread_figures &figures)
{
    double dx = point.x - figures.median_x, dy = point.y - figures.median_y;
    // sqrt is exact to the last bit everywhere; hypot is not, and the
    // figures must come out the same on the device as on the desk.
    return sqrt(dx * dx + dy * dy);
}

bool is_outlier(const screen_point &point, const spread_figures &figures, double outlier_px)
{
    return distance_from(point, figures) > outlier_px;
}

spread_figures spread_of(const std::vector<screen_point> &points, double outlier_px)
{
    spread_figures figures;
    std::vector<int> xs, ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const screen_point &point : points) {
        xs.push_back(point.x);
        ys.push_back(point.y);
    }
    figures.median_x = median_of(xs);
    figures.median_y = median_of(ys);
    for (const screen_point &point : points) {
        double distance = distance_from(point, figures);
        figures.spread_px = std::max(figures.spread_px, distance);
        if (distance > outlier_px)
            ++figures.outliers;
    }
    return figures;
}

// Mean and population standard deviation, in two passes so that large raw
// values lose nothing.
static void mean_and_sd(const std::vector<int> &values, double &mean, double &sd)
{
    double sum = 0;
    for (int value : values)
        sum += value;
    mean = sum / (double)values.size();
    double squares = 0;
    for (int value : values)
        squares += (value - mean) * (value - mean);
    sd = sqrt(squares / (double)values.size());
}

struct hold_records {
    size_t first = 0;
    std::vector<const timed_record *> records;
    std::vector<screen_point> points;
};

static hold_stats figures_of(const hold_records &hold, bool timed, double outlier_px)
{
    hold_stats stats;
    stats.first_record = hold.first;
    stats.records = hold.records.size();
    if (timed)
        stats.duration_s =
            (double)(hold.records.back()->time_us - hold.records.front()->time_us) / 1e6;
    std::vector<int> pressures, xs, ys;
    for (const timed_record *record : hold.records) {
        pressures.push_back(record_sample(*record).pressure);
        xs.push_back(record_sample(*record).x);
        ys.push_back(record_sample(*record).y);
    }
    stats.pressure_min = *std::min_element(pressures.begin(), pressures.end());
    stats.pressure_max = *std::max_element(pressures.begin(), pressures.end());
    mean_and_sd(xs, stats.raw_x_mean, stats.raw_x_sd);
    mean_and_sd(ys, stats.raw_y_mean, stats.raw_y_sd);

    spread_figures spread = spread_of(hold.points, outlier_px);
    stats.screen_x_median = spread.median_x;
    stats.screen_y_median = spread.median_y;
    stats.spread_px = spread.spread_px;
    stats.outliers = spread.outliers;

    std::vector<int> sorted_pressures = pressures;
    stats.pressure_median = median_of(sorted_pressures);
    stats.outlier_pressure_min = stats.pressure_max;
    for (size_t i = 0; i < hold.points.size(); ++i) {
        if (!is_outlier(hold.points[i], spread, outlier_px))
            continue;
        stats.outlier_pressure_min = std::min(stats.outlier_pressure_min, pressures[i]);
        if (pressures[i] < stats.pressure_median)
            ++stats.low_pressure_outliers;
    }
    if (stats.outliers == 0)
        stats.outlier_pressure_min = 0;
    return stats;
}

bool hold_moved(const hold_stats &hold)
{
    return hold.outliers * 2 > hold.records;
}

static void timing_of(const recording &played, recording_stats &stats)
{
    const std::vector<timed_record> &records = played.records;
    stats.timed = played.format != recording_plain;
    if (!stats.timed || records.empty())
        return;
    stats.has_duration = true;
    int64_t duration_us = records.back().time_us - records.front().time_us;
    stats.duration_s = (double)duration_us / 1e6;
    if (duration_us > 0) {
        stats.has_rate = true;
        stats.rate_hz = (double)(records.size() - 1) / stats.duration_s;
    }
    if (records.size() < 2)
        return;
    stats.has_gaps = true;
    std::vector<int64_t> intervals;
    intervals.reserve(records.size() - 1);
    int64_t longest = -1;
    for (size_t i = 1; i < records.size(); ++i) {
        int64_t interval = records[i].time_us - records[i - 1].time_us;
        intervals.push_back(interval);
        if (interval > longest) {
            longest = interval;
            stats.longest_gap_record = i;
        }
    }
    stats.longest_gap_ms = (double)longest / 1e3;
    size_t i = stats.longest_gap_record;
    stats.longest_gap_pressed =
        record_sample(records[i - 1]).pressure != 0 && record_sample(records[i]).pressure != 0;
    double median_us = median_of(intervals);
    stats.interval_median_ms = median_us / 1e3;
    for (int64_t interval : intervals)
        if ((double)interval > long_gap_factor * median_us)
            ++stats.long_gaps;
}

recording_stats compute_stats(const recording &played, double outlier_px)
{
    recording_stats stats;
    stats.format = played.format;
    stats.outlier_px = outlier_px;
    stats.records = played.records.size();
    timing_of(played, stats);

    start_mapping_afresh();
    hold_records hold;
    for (size_t i = 0; i < played.records.size(); ++i) {
        const timed_record &record = played.records[i];
        mapped_record shown = map_like_the_utility(record);
        if (shown.calibrates) {
            stats.calibrated = true;
            stats.calibration_record = i;
            stats.calibration_raw_x = record_sample(record).x;
            stats.calibration_raw_y = record_sample(record).y;
            stats.offset_x = shown.offset_x;
            stats.offset_y = shown.offset_y;
        }
        if (shown.pressure == 0) {
            if (!hold.records.empty())
                stats.holds.push_back(figures_of(hold, stats.timed, outlier_px));
            hold = hold_records();
            continue;
        }
        ++stats.pressed_records;
        int x = record_sample(record).x, y = record_sample(record).y;
        if (!stats.has_extent) {
            stats.has_extent = true;
            stats.x_min = stats.x_max = x;
            stats.y_min = stats.y_max = y;
        }
        stats.x_min = std::min(stats.x_min, x);
        stats.x_max = std::max(stats.x_max, x);
        stats.y_min = std::min(stats.y_min, y);
        stats.y_max = std::max(stats.y_max, y);
        if (hold.records.empty())
            hold.first = i;
        hold.records.push_back(&record);
        hold.points.push_back({shown.x, shown.y});
    }
    if (!hold.records.empty())
        stats.holds.push_back(figures_of(hold, stats.timed, outlier_px));
    return stats;
}
