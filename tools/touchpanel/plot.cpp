#include "plot.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "recording.h"
#include "stats.h"

struct colour {
    uint8_t r, g, b;
};

static const colour background_colour = {248, 248, 248};
static const colour margin_colour = {232, 232, 232};
static const colour screen_colour = {255, 255, 255};
static const colour grid_colour = {222, 228, 240};
static const colour edge_colour = {120, 120, 120};
static const colour axis_colour = {90, 90, 90};
static const colour span_colour = {40, 150, 70};
static const colour extent_colour = {150, 70, 180};
static const colour path_colour = {40, 90, 200};
static const colour record_colour = {10, 30, 90};
static const colour outlier_colour = {235, 120, 0};
static const colour calibration_colour = {210, 30, 30};
static const colour text_colour = {40, 40, 40};

static rgb_image canvas;

// Drawing reaches only into this rectangle: the recording's area while the
// recording is drawn, the whole picture for the axes and the figures.
struct rectangle {
    int left, top, right, bottom; // right and bottom just outside
};
static rectangle clip;

static void blend(int x, int y, colour c, int alpha)
{
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom)
        return;
    uint8_t *p = &canvas.rgb[((size_t)y * (size_t)canvas.width + (size_t)x) * 3];
    p[0] = (uint8_t)((p[0] * (255 - alpha) + c.r * alpha) / 255);
    p[1] = (uint8_t)((p[1] * (255 - alpha) + c.g * alpha) / 255);
    p[2] = (uint8_t)((p[2] * (255 - alpha) + c.b * alpha) / 255);
}

static void fill_rect(double x0, double y0, double x1, double y1, colour c)
{
    int left = (int)std::max(x0, (double)clip.left), top = (int)std::max(y0, (double)clip.top);
    int right = (int)std::min(x1, (double)clip.right);
    int bottom = (int)std::min(y1, (double)clip.bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            blend(x, y, c, 255);
}

static bool near_clip(double x, double y, double reach)
{
    return x + reach >= clip.left && x - reach < clip.right && y + reach >= clip.top &&
           y - reach < clip.bottom;
}

static void disc(double cx, double cy, double radius, colour c)
{
    int r = (int)ceil(radius) + 1;
    if (!near_clip(cx, cy, r))
        return;
    for (int y = (int)cy - r; y <= (int)cy + r; ++y)
        for (int x = (int)cx - r; x <= (int)cx + r; ++x) {
            double d = hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= radius - 0.5)
                blend(x, y, c, 255);
            else if (d < radius + 0.5)
                blend(x, y, c, (int)(255 * (radius + 0.5 - d)));
        }
}

static void ring(double cx, double cy, double radius, double width, colour c)
{
    int r = (int)ceil(radius + width) + 1;
    if (!near_clip(cx, cy, r))
        return;
    for (int y = (int)cy - r; y <= (int)cy + r; ++y)
        for (int x = (int)cx - r; x <= (int)cx + r; ++x) {
            double off = fabs(hypot(x + 0.5 - cx, y + 0.5 - cy) - radius) - width / 2;
            if (off <= -0.5)
                blend(x, y, c, 255);
            else if (off < 0.5)
                blend(x, y, c, (int)(255 * (0.5 - off)));
        }
}

// Cuts the segment to the rectangle (Liang-Barsky); false when none of
// it lies inside.
static bool cut_to(double &x0, double &y0, double &x1, double &y1, double left, double top,
                   double right, double bottom)
{
    double dx = x1 - x0, dy = y1 - y0, enter = 0, leave = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    double sx = x0, sy = y0;
    x0 = sx + enter * dx;
    y0 = sy + enter * dy;
    x1 = sx + leave * dx;
    y1 = sy + leave * dy;
    return true;
}

// A line `radius` pixels either side of the segment, with round ends, each
// pixel covered by how much of it lies within reach. Only the part that can
// show is drawn, and only the pixels near the segment are looked at: a
// reading far off the screen (raw 65535 lies thousands of pixels away)
// costs no more than one at the picture's edge.
static void line(double x0, double y0, double x1, double y1, double radius, colour c)
{
    const double reach = radius + 0.5;
    if (!cut_to(x0, y0, x1, y1, clip.left - reach - 1, clip.top - reach - 1, clip.right + reach + 1,
                clip.bottom + reach + 1))
        return;
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    int top = std::max((int)floor(std::min(y0, y1) - reach), clip.top);
    int bottom = std::min((int)ceil(std::max(y0, y1) + reach), clip.bottom - 1);
    for (int y = top; y <= bottom; ++y) {
        double py = y + 0.5;
        // The part of the segment within reach of this row, in x.
        double from = 0, to = 1;
        if (dy != 0) {
            double ta = (py - reach - y0) / dy, tb = (py + reach - y0) / dy;
            from = std::max(0.0, std::min(ta, tb));
            to = std::min(1.0, std::max(ta, tb));
            if (from > to)
                continue;
        }
        double xa = x0 + dx * from, xb = x0 + dx * to;
        int left = std::max((int)floor(std::min(xa, xb) - reach), clip.left);
        int right = std::min((int)ceil(std::max(xa, xb) + reach), clip.right - 1);
        for (int x = left; x <= right; ++x) {
            double px = x + 0.5;
            double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
            t = std::min(1.0, std::max(0.0, t));
            double d = hypot(px - (x0 + dx * t), py - (y0 + dy * t));
            if (d <= radius - 0.5)
                blend(x, y, c, 255);
            else if (d < reach)
                blend(x, y, c, (int)(255 * (reach - d)));
        }
    }
}

// The outline of a rectangle `width` pixels wide, dashed when `dash` > 0.
static void outline(double x0, double y0, double x1, double y1, int width, int dash, colour c)
{
    auto across = [&](double y) {
        for (double x = x0; x<x1; x += dash> 0 ? 2 * dash : x1 - x0)
            fill_rect(x, y, std::min(x + (dash > 0 ? dash : x1 - x0), x1), y + width, c);
    };
    auto down = [&](double x) {
        for (double y = y0; y<y1; y += dash> 0 ? 2 * dash : y1 - y0)
            fill_rect(x, y, x + width, std::min(y + (dash > 0 ? dash : y1 - y0), y1), c);
    };
    // Dashes far outside the clip are not worth walking through.
    x0 = std::max(x0, (double)clip.left - 4 * dash - width);
    y0 = std::max(y0, (double)clip.top - 4 * dash - width);
    x1 = std::min(x1, (double)clip.right + 4 * dash + width);
    y1 = std::min(y1, (double)clip.bottom + 4 * dash + width);
    if (x1 <= x0 || y1 <= y0)
        return;
    across(y0);
    across(y1 - width);
    down(x0);
    down(x1 - width);
}

static TTF_Font *font = nullptr;

static int text_width(const std::string &text)
{
    int width = 0, height = 0;
    if (font == nullptr || TTF_SizeText(font, text.c_str(), &width, &height) != 0)
        return 0;
    return width;
}

static void label(const std::string &text, int x, int y, colour c)
{
    if (font == nullptr || text.empty())
        return;
    SDL_Color ink = {c.r, c.g, c.b, 0};
    SDL_Surface *rendered = TTF_RenderText_Blended(font, text.c_str(), ink);
    if (rendered == nullptr)
        return;
    SDL_LockSurface(rendered);
    for (int row = 0; row < rendered->h; ++row)
        for (int column = 0; column < rendered->w; ++column) {
            uint32_t pixel =
                ((uint32_t *)((uint8_t *)rendered->pixels + row * rendered->pitch))[column];
            uint8_t r, g, b, a;
            SDL_GetRGBA(pixel, rendered->format, &r, &g, &b, &a);
            blend(x + column, y + row, c, a);
        }
    SDL_UnlockSurface(rendered);
    SDL_FreeSurface(rendered);
}

plot_layout layout_of(const plot_settings &settings)
{
    const int s = settings.scale, m = settings.margin;
    plot_layout layout;
    layout.area_left = 30 * s;
    layout.area_top = 24 * s;
    layout.area_width = (320 + 2 * m) * s;
    layout.area_height = (240 + 2 * m) * s;
    layout.panel_left = layout.area_left + layout.area_width + 30 * s;
    layout.width = layout.panel_left + 150 * s;
    layout.height = layout.area_top + layout.area_height + 30 * s;
    return layout;
}

// Screen coordinates in the picture: a pixel's middle, and the edge at a
// (fractional) screen coordinate.
static plot_layout layout;
static int picture_scale = 2, picture_margin = 24;

static double at_x(double x)
{
    return layout.area_left + (picture_margin + x + 0.5) * picture_scale;
}

static double at_y(double y)
{
    return layout.area_top + (picture_margin + y + 0.5) * picture_scale;
}

static double edge_x(double x)
{
    return layout.area_left + (picture_margin + x) * picture_scale;
}

static double edge_y(double y)
{
    return layout.area_top + (picture_margin + y) * picture_scale;
}

static void use_layout(const plot_settings &settings)
{
    layout = layout_of(settings);
    picture_scale = settings.scale;
    picture_margin = settings.margin;
}

void picture_point(const plot_settings &settings, int x, int y, int &column, int &row)
{
    use_layout(settings);
    column = (int)at_x(x);
    row = (int)at_y(y);
}

static bool inside_area(int x, int y)
{
    double px = at_x(x), py = at_y(y);
    return px >= layout.area_left && px < layout.area_left + layout.area_width &&
           py >= layout.area_top && py < layout.area_top + layout.area_height;
}

size_t records_outside_the_picture(const recording &played, const plot_settings &settings)
{
    use_layout(settings);
    size_t outside = 0;
    start_mapping_afresh();
    for (const timed_record &record : played.records) {
        mapped_record shown = map_like_the_utility(record);
        if (shown.pressure != 0 && !inside_area(shown.x, shown.y))
            ++outside;
    }
    return outside;
}

// Line weight: a light touch a thin line, a firm one a few screen pixels.
static double radius_for(int pressure, int scale)
{
    double r = 0.25 + pressure / 200.0;
    return r > 4 ? 4.0 * scale : r * scale;
}

// The utility's mapping of a raw reading, continuous rather than truncated:
// where a raw value lies along the screen's axes with the offsets.
static double screen_x_of_raw(double raw, int offset_x)
{
    return (raw * 320 - 64000) / 3750 - offset_x;
}

static double screen_y_of_raw(double raw, int offset_y)
{
    return 240 - (raw * 240 - 48000) / 3750 - offset_y;
}

static int mapped_x(int raw, int offset_x)
{
    return (raw * 320 - 64000) / 3750 - offset_x;
}

static int mapped_y(int raw, int offset_y)
{
    return 240 - (raw * 240 - 48000) / 3750 - offset_y;
}

struct drawn_hold {
    std::vector<screen_point> points;
};

static void draw_screen(int m)
{
    fill_rect(0, 0, canvas.width, canvas.height, background_colour);
    fill_rect(edge_x(-m), edge_y(-m), edge_x(320 + m), edge_y(240 + m), margin_colour);
    fill_rect(edge_x(0), edge_y(0), edge_x(320), edge_y(240), screen_colour);
    for (int x = 40; x < 320; x += 40)
        fill_rect(edge_x(x), edge_y(0), edge_x(x) + 1, edge_y(240), grid_colour);
    for (int y = 40; y < 240; y += 40)
        fill_rect(edge_x(0), edge_y(y), edge_x(320), edge_y(y) + 1, grid_colour);
    // The screen's edge, just outside its pixels.
    outline(edge_x(0) - 1, edge_y(0) - 1, edge_x(320) + 1, edge_y(240) + 1, 1, 0, edge_colour);
}

// The boxes: the raw span the utility assumes, shifted by the offsets, and
// the raw extent of the pressed records, through the middles of the pixels
// where their corners are shown.
static void draw_boxes(const recording_stats &stats, int s)
{
    outline(edge_x(screen_x_of_raw(assumed_raw_min, stats.offset_x)),
            edge_y(screen_y_of_raw(assumed_raw_max, stats.offset_y)),
            edge_x(screen_x_of_raw(assumed_raw_max, stats.offset_x)),
            edge_y(screen_y_of_raw(assumed_raw_min, stats.offset_y)), s, 3 * s, span_colour);
    if (!stats.has_extent)
        return;
    double half = s / 2.0;
    outline(at_x(mapped_x(stats.x_min, stats.offset_x)) - half,
            at_y(mapped_y(stats.y_max, stats.offset_y)) - half,
            at_x(mapped_x(stats.x_max, stats.offset_x)) + half,
            at_y(mapped_y(stats.y_min, stats.offset_y)) + half, (s + 1) / 2, 0, extent_colour);
}

static void draw_axes(const recording_stats &stats, int s)
{
    const int area_right = layout.area_left + layout.area_width;
    const int area_bottom = layout.area_top + layout.area_height;
    const int tick = 3 * s;
    char text[32];
    outline(layout.area_left, layout.area_top, area_right, area_bottom, 1, 0, axis_colour);
    // Screen pixels, top and left.
    for (int x = 0; x <= 320; x += 40) {
        fill_rect(edge_x(x), layout.area_top - tick, edge_x(x) + 1, layout.area_top, axis_colour);
        snprintf(text, sizeof text, "%d", x);
        label(text, (int)edge_x(x) - text_width(text) / 2, layout.area_top - tick - 8 * s,
              axis_colour);
    }
    for (int y = 0; y <= 240; y += 40) {
        fill_rect(layout.area_left - tick, edge_y(y), layout.area_left, edge_y(y) + 1, axis_colour);
        snprintf(text, sizeof text, "%d", y);
        label(text, layout.area_left - tick - s - text_width(text), (int)edge_y(y) - 4 * s,
              axis_colour);
    }
    label("screen px", s, layout.area_top - tick - 8 * s, axis_colour);
    // Raw units, bottom and right, where the utility shows them with the
    // offsets of its calibration.
    for (int raw = 0; raw <= 65535; raw += 500) {
        double x = edge_x(screen_x_of_raw(raw, stats.offset_x));
        if (x < layout.area_left || x >= area_right)
            continue;
        fill_rect(x, area_bottom, x + 1, area_bottom + tick, axis_colour);
        snprintf(text, sizeof text, "%d", raw);
        label(text, (int)x - text_width(text) / 2, area_bottom + tick, axis_colour);
    }
    for (int raw = 0; raw <= 65535; raw += 500) {
        double y = edge_y(screen_y_of_raw(raw, stats.offset_y));
        if (y < layout.area_top || y >= area_bottom)
            continue;
        fill_rect(area_right, y, area_right + tick, y + 1, axis_colour);
        snprintf(text, sizeof text, "%d", raw);
        label(text, area_right + tick + s, (int)y - 4 * s, axis_colour);
    }
    label("raw", s, area_bottom + tick, axis_colour);
}

// The figures of touchpanel stats, beside the picture.
static void draw_panel(const recording_stats &stats, size_t outside, int s)
{
    const int x = layout.panel_left, value_x = x + 50 * s, step = 8 * s;
    int y = layout.area_top;
    char text[160];
    auto row = [&](const char *name, const std::string &value) {
        label(name, x, y, text_colour);
        label(value, value_x, y, text_colour);
        y += step;
    };
    snprintf(text, sizeof text, "%zu, %zu pressed", stats.records, stats.pressed_records);
    row("records", text);
    row("holds", std::to_string(stats.holds.size()));
    if (!stats.timed) {
        row("timing", "none (a plain copy)");
    } else {
        snprintf(text, sizeof text, "%.3f s", stats.duration_s);
        row("duration", stats.has_duration ? text : "-");
        snprintf(text, sizeof text, "%.1f a second", stats.rate_hz);
        row("rate", stats.has_rate ? text : "-");
        snprintf(text, sizeof text, "%.1f ms (median %.1f)", stats.longest_gap_ms,
                 stats.interval_median_ms);
        row("longest gap", stats.has_gaps ? text : "-");
    }
    snprintf(text, sizeof text, "record %zu, raw %d,%d", stats.calibration_record,
             stats.calibration_raw_x, stats.calibration_raw_y);
    row("calibration", stats.calibrated ? text : "none");
    snprintf(text, sizeof text, "%d,%d", stats.offset_x, stats.offset_y);
    row("offsets", text);
    const double span = assumed_raw_max - assumed_raw_min;
    if (stats.has_extent) {
        snprintf(text, sizeof text, "%d to %d, %.0f %%", stats.x_min, stats.x_max,
                 100 * (stats.x_max - stats.x_min) / span);
        row("raw x", text);
        snprintf(text, sizeof text, "%d to %d, %.0f %%", stats.y_min, stats.y_max,
                 100 * (stats.y_max - stats.y_min) / span);
        row("raw y", text);
        snprintf(text, sizeof text, "of the span %d to %d", assumed_raw_min, assumed_raw_max);
        row("", text);
    }
    snprintf(text, sizeof text, "%zu", outside);
    row("off the picture", text);

    y += step / 2;
    const int legend_rows = 4;
    const int bottom = layout.area_top + layout.area_height - legend_rows * step;
    const int columns[4] = {x, x + 24 * s, x + 56 * s, x + 100 * s};
    const char *headings[4] = {"hold", "records", "spread", "outliers"};
    for (int i = 0; i < 4; ++i)
        label(headings[i], columns[i], y, text_colour);
    y += step;
    for (size_t i = 0; i < stats.holds.size(); ++i) {
        if (y + 2 * step > bottom && i + 1 < stats.holds.size()) {
            snprintf(text, sizeof text, "and %zu more", stats.holds.size() - i);
            label(text, x, y, text_colour);
            break;
        }
        const hold_stats &hold = stats.holds[i];
        bool moved = hold_moved(hold);
        colour ink = hold.outliers > 0 && !moved ? outlier_colour : text_colour;
        label(std::to_string(i + 1), columns[0], y, ink);
        label(std::to_string(hold.records), columns[1], y, ink);
        snprintf(text, sizeof text, "%.1f px", hold.spread_px);
        label(text, columns[2], y, ink);
        label(moved ? "moved" : std::to_string(hold.outliers), columns[3], y, ink);
        y += step;
    }

    // The legend, at the foot of the panel.
    y = bottom;
    const int mark = x + 6 * s, words = x + 16 * s;
    fill_rect(x, y + 4 * s, x + 4 * s, y + 5 * s, span_colour);
    fill_rect(x + 7 * s, y + 4 * s, x + 11 * s, y + 5 * s, span_colour);
    label("raw span the utility assumes", words, y, text_colour);
    y += step;
    fill_rect(x, y + 4 * s, x + 11 * s, y + 4 * s + (s + 1) / 2, extent_colour);
    label("raw extent of the pressed records", words, y, text_colour);
    y += step;
    ring(mark, y + 4.5 * s, 2.5 * s, s / 2.0, outlier_colour);
    snprintf(text, sizeof text, "outlier: over %g px from its hold", stats.outlier_px);
    label(text, words, y, text_colour);
    y += step;
    double arm = 2.5 * s, cy = y + 4.5 * s;
    line(mark - arm, cy - arm, mark + arm, cy + arm, s / 2.0, calibration_colour);
    line(mark - arm, cy + arm, mark + arm, cy - arm, s / 2.0, calibration_colour);
    label("where the first pen-up lands", words, y, text_colour);
}

rgb_image plot_recording(const recording &played, const std::string &name,
                         const plot_settings &settings, std::string &warning)
{
    const int s = settings.scale, m = settings.margin;
    recording_stats stats = compute_stats(played, settings.outlier_px);
    size_t outside = records_outside_the_picture(played, settings);
    use_layout(settings);
    canvas = rgb_image();
    canvas.width = layout.width;
    canvas.height = layout.height;
    canvas.rgb.assign((size_t)canvas.width * canvas.height * 3, 0);
    clip = {0, 0, canvas.width, canvas.height};

    font = nullptr;
    if (!settings.font_path.empty() && TTF_Init() == 0)
        font = TTF_OpenFont(settings.font_path.c_str(), 6 * s);
    if (font == nullptr)
        warning = "no labels: cannot open the font " + settings.font_path +
                  " (give one with --font FILE.ttf)";

    draw_screen(m);
    // The recording itself, kept inside its area.
    clip = {layout.area_left, layout.area_top, layout.area_left + layout.area_width,
            layout.area_top + layout.area_height};
    draw_boxes(stats, s);

    start_mapping_afresh();
    bool have_previous = false, in_hold = false;
    mapped_record previous = {}, calibration = {};
    std::vector<drawn_hold> holds;
    for (const timed_record &record : played.records) {
        mapped_record shown = map_like_the_utility(record);
        if (shown.calibrates)
            calibration = shown;
        if (shown.pressure == 0) {
            have_previous = in_hold = false; // a pen-up is a gap in the path
            continue;
        }
        if (!in_hold)
            holds.emplace_back();
        in_hold = true;
        holds.back().points.push_back({shown.x, shown.y});
        double radius = radius_for(shown.pressure, s);
        if (have_previous)
            line(at_x(previous.x), at_y(previous.y), at_x(shown.x), at_y(shown.y), radius,
                 path_colour);
        else
            disc(at_x(shown.x), at_y(shown.y), radius, path_colour);
        previous = shown;
        have_previous = true;
    }
    // Every record as a dot on top, so that jitter shows as a cluster; the
    // outliers of each hold ringed; the holds numbered at their median.
    for (const drawn_hold &hold : holds)
        for (const screen_point &point : hold.points)
            disc(at_x(point.x), at_y(point.y), 0.5 + s / 4.0, record_colour);
    for (size_t i = 0; i < holds.size(); ++i) {
        if (hold_moved(stats.holds[i]))
            continue; // a stroke: its outliers are where the pen went
        spread_figures spread = spread_of(holds[i].points, settings.outlier_px);
        for (const screen_point &point : holds[i].points)
            if (is_outlier(point, spread, settings.outlier_px))
                ring(at_x(point.x), at_y(point.y), 3.0 * s, s / 2.0, outlier_colour);
    }
    // Holds in the same place (taps on one spot) share one label.
    struct hold_label {
        double x, y;
        std::string text;
    };
    std::vector<hold_label> hold_labels;
    for (size_t i = 0; i < holds.size(); ++i) {
        double x = at_x(stats.holds[i].screen_x_median), y = at_y(stats.holds[i].screen_y_median);
        auto same = std::find_if(hold_labels.begin(), hold_labels.end(), [&](const hold_label &l) {
            return fabs(l.x - x) < 6 * s && fabs(l.y - y) < 6 * s;
        });
        if (same == hold_labels.end())
            hold_labels.push_back({x, y, std::to_string(i + 1)});
        else
            same->text += "," + std::to_string(i + 1);
    }
    for (const hold_label &l : hold_labels)
        label(l.text, (int)l.x + 4 * s, (int)l.y - 10 * s, text_colour);

    char text[256];
    if (stats.calibrated) {
        double cx = at_x(calibration.x), cy = at_y(calibration.y);
        double arm = 4.0 * s;
        line(cx - arm, cy - arm, cx + arm, cy + arm, s / 2.0, calibration_colour);
        line(cx - arm, cy + arm, cx + arm, cy - arm, s / 2.0, calibration_colour);
        snprintf(text, sizeof text, "calibration: pen-up at raw %d,%d gives offsets %d,%d",
                 stats.calibration_raw_x, stats.calibration_raw_y, stats.offset_x, stats.offset_y);
        int width = text_width(text);
        int lx = (int)cx + 6 * s, ly = (int)cy - 3 * s;
        if (lx + width > clip.right)
            lx = (int)cx - 6 * s - width;
        lx = std::max(lx, clip.left + s);
        ly = std::min(std::max(ly, clip.top + s), clip.bottom - 9 * s);
        label(text, lx, ly, calibration_colour);
    }

    clip = {0, 0, canvas.width, canvas.height};
    draw_axes(stats, s);
    draw_panel(stats, outside, s);

    int lowest = 65535, highest = 0;
    for (const hold_stats &hold : stats.holds) {
        lowest = std::min(lowest, hold.pressure_min);
        highest = std::max(highest, hold.pressure_max);
    }
    double seconds = played.records.empty() ? 0 : (double)played.records.back().time_us / 1e6;
    if (played.format == recording_plain) // a plain copy: no time to tell
        snprintf(text, sizeof text, "%s: %zu records, no timing, %zu pressed", name.c_str(),
                 played.records.size(), stats.pressed_records);
    else if (stats.pressed_records)
        snprintf(text, sizeof text, "%s: %zu records in %.1f s, %zu pressed (pressure %d to %d)",
                 name.c_str(), played.records.size(), seconds, stats.pressed_records, lowest,
                 highest);
    else
        snprintf(text, sizeof text, "%s: %zu records in %.1f s, none pressed", name.c_str(),
                 played.records.size(), seconds);
    label(text, layout.area_left, 2 * s, text_colour);

    // The caption: what the raw axes mean and what could not be shown.
    std::string caption =
        stats.calibrated ? "raw units as the utility shows them with the offsets " +
                               std::to_string(stats.offset_x) + "," + std::to_string(stats.offset_y)
                         : std::string("raw units as the utility shows them, uncalibrated");
    if (!stats.calibrated)
        caption += "; no pen-up record: the utility never calibrates";
    if (outside > 0)
        caption += "; " + std::to_string(outside) + " of " + std::to_string(stats.pressed_records) +
                   " pressed records lie outside the picture";
    label(caption, layout.area_left, layout.area_top + layout.area_height + 14 * s, text_colour);

    if (font != nullptr)
        TTF_CloseFont(font);
    font = nullptr;
    if (TTF_WasInit())
        TTF_Quit();
    rgb_image result;
    std::swap(result, canvas);
    return result;
}
