#include "plot.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "findings.h"
#include "guided.h"
#include "options.h"
#include "output_file.h"
#include "touch_sample.h"
#include "verdict.h"

namespace touchpanel
{

struct colour {
    uint8_t r, g, b;
};

static const colour background_colour = {248, 248, 248};
static const colour margin_colour = {232, 232, 232};
static const colour screen_colour = {255, 255, 255};
static const colour grid_colour = {222, 228, 240};
static const colour edge_colour = {120, 120, 120};
static const colour axis_colour = {90, 90, 90};
static const colour extent_colour = {150, 70, 180};
static const colour record_colour = {10, 30, 90};
static const colour jump_colour = {235, 120, 0};
static const colour start_colour = {40, 150, 70};
static const colour end_colour = {60, 60, 60};
static const colour never_colour = {205, 205, 205};
static const colour low_pressure_colour = {255, 222, 180};
static const colour arrow_colour = {210, 30, 30};
static const colour calibration_colour = {210, 30, 30};
static const colour text_colour = {40, 40, 40};
static const colour target_colour = {0, 140, 150};

// The picture while it is drawn: a pixel's three channels 16 bits apart in
// one number (red lowest), the form its blend works in, so that a blend
// is one load, two multiplications and one store; made into bytes at the
// end.
struct lane_canvas {
    int width = 0, height = 0;
    std::vector<uint64_t> pixels;
};
static lane_canvas canvas;

static inline uint64_t lanes_of(colour c)
{
    return c.r | (uint64_t)c.g << 16 | (uint64_t)c.b << 32;
}

// A canvas of the background's colour.
static void new_canvas(int width, int height)
{
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign((size_t)width * (size_t)height, lanes_of(background_colour));
}

static rgb_image picture_of_canvas()
{
    rgb_image picture;
    picture.width = canvas.width;
    picture.height = canvas.height;
    picture.rgb.resize(canvas.pixels.size() * 3);
    uint8_t *out = picture.rgb.data();
    for (uint64_t p : canvas.pixels) {
        *out++ = (uint8_t)p;
        *out++ = (uint8_t)(p >> 16);
        *out++ = (uint8_t)(p >> 32);
    }
    canvas = lane_canvas();
    return picture;
}

// Drawing reaches only into this rectangle: the recording's area while the
// recording is drawn, the whole picture for the axes and the figures.
struct rectangle {
    int left, top, right, bottom; // right and bottom just outside
};
static rectangle clip;

static uint64_t *pixel_at(int x, int y)
{
    return &canvas.pixels[(size_t)y * (size_t)canvas.width + (size_t)x];
}

// A pixel covered `alpha` of 255 by colour c: stored when whole, left when
// not at all (which is what the blend gives then, to the bit), and blended
// otherwise, each channel (p * (255 - alpha) + c * alpha) / 255 rounded
// down. The three channels are worked at once in their lanes (no sum
// passes 255 * 255, so none spills into the next), and divided by 255 as
// (x + 1 + (x >> 8)) >> 8, which is exact up to 65535: a long recording
// blends tens of millions of pixels.
static inline void mix(uint64_t *p, uint64_t over, int alpha)
{
    if (alpha >= 255) {
        *p = over;
    } else if (alpha > 0) {
        const uint64_t lanes = 0x00ff00ff00ffu, ones = 0x000100010001u;
        uint64_t x = *p * (uint64_t)(255 - alpha) + over * (uint64_t)alpha;
        *p = ((x + ones + ((x >> 8) & lanes)) >> 8) & lanes;
    }
}

static void blend(int x, int y, colour c, int alpha)
{
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom)
        return;
    mix(pixel_at(x, y), lanes_of(c), alpha);
}

// A rectangle of one colour: its first row stored pixel by pixel, the
// others copied from it (the background alone is most of the picture).
static void fill_rect(double x0, double y0, double x1, double y1, colour c)
{
    int left = (int)std::max(x0, (double)clip.left), top = (int)std::max(y0, (double)clip.top);
    int right = (int)std::min(x1, (double)clip.right);
    int bottom = (int)std::min(y1, (double)clip.bottom);
    if (right <= left || bottom <= top)
        return;
    uint64_t *first = pixel_at(left, top);
    std::fill(first, first + (right - left), lanes_of(c));
    const size_t stride = (size_t)canvas.width;
    for (int y = top + 1; y < bottom; ++y)
        std::copy(first, first + (right - left), first + stride * (size_t)(y - top));
}

static bool near_clip(double x, double y, double reach)
{
    return x + reach >= clip.left && x - reach < clip.right && y + reach >= clip.top &&
           y - reach < clip.bottom;
}

// How much of a pixel a shape covers, by the squared distance d2 of the
// pixel's middle from the shape's middle (a segment, or a circle of radius
// `middle`): whole within `half` - 0.5 of the middle, falling off
// linearly to nothing at `half` + 0.5. Looked up in a table of the squared
// distance, so that no pixel needs a square root: the table's steps are fine
// enough that a cover is off by at most one 255th from the exact one.
struct cover_table {
    double middle = 0, half = 0, per_unit = 0;
    std::vector<uint8_t> alpha;
};
static std::vector<cover_table> cover_tables;

static const cover_table &cover_for(double middle, double half)
{
    for (const cover_table &table : cover_tables)
        if (table.middle == middle && table.half == half)
            return table;
    const size_t steps = 16384;
    const double outer = middle + half + 0.5;
    cover_table table;
    table.middle = middle;
    table.half = half;
    table.per_unit = (double)steps / (outer * outer);
    table.alpha.resize(steps);
    for (size_t i = 0; i < steps; ++i) {
        double off = fabs(sqrt((i + 0.5) / table.per_unit) - middle) - half;
        table.alpha[i] = off <= -0.5 ? 255 : off < 0.5 ? (uint8_t)(255 * (0.5 - off)) : 0;
    }
    cover_tables.push_back(table);
    return cover_tables.back();
}

static inline int cover_at(const cover_table &table, double d2)
{
    size_t i = (size_t)(d2 * table.per_unit);
    return i < table.alpha.size() ? table.alpha[i] : 0;
}

// A ring of `width` at `radius` about (cx, cy).
static void ring(double cx, double cy, double radius, double width, colour c)
{
    const double outer = radius + width / 2 + 0.5;
    if (!near_clip(cx, cy, outer + 1))
        return;
    const uint64_t over = lanes_of(c);
    const cover_table &table = cover_for(radius, width / 2);
    int left = std::max((int)floor(cx - outer - 0.5), clip.left);
    int right = std::min((int)ceil(cx + outer - 0.5), clip.right - 1);
    int top = std::max((int)floor(cy - outer - 0.5), clip.top);
    int bottom = std::min((int)ceil(cy + outer - 0.5), clip.bottom - 1);
    for (int y = top; y <= bottom; ++y) {
        const double ey = y + 0.5 - cy;
        uint64_t *p = pixel_at(left, y);
        for (int x = left; x <= right; ++x, ++p) {
            const double ex = x + 0.5 - cx;
            mix(p, over, cover_at(table, ex * ex + ey * ey));
        }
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
// pixel covered by how much of it lies within reach: `put(x, y, alpha)` for
// each pixel of `within` that it covers at all. Only the part that can show
// is traced, and only the pixels near the segment are looked at: a reading
// far off the screen (raw 65535 lies thousands of pixels away) costs no
// more than one at the picture's edge.
template <typename Put>
static void trace_line(double x0, double y0, double x1, double y1, double radius,
                       const rectangle &within, Put put)
{
    const double reach = radius + 0.5;
    if (!cut_to(x0, y0, x1, y1, within.left - reach - 1, within.top - reach - 1,
                within.right + reach + 1, within.bottom + reach + 1))
        return;
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    const double along = length2 > 0 ? 1 / length2 : 0;
    const cover_table &table = cover_for(0, radius);
    int top = std::max((int)floor(std::min(y0, y1) - reach), within.top);
    int bottom = std::min((int)ceil(std::max(y0, y1) + reach), within.bottom - 1);
    for (int y = top; y <= bottom; ++y) {
        const double ry = y + 0.5 - y0;
        // The part of the segment within reach of this row, in x.
        double from = 0, to = 1;
        if (dy != 0) {
            double ta = (ry - reach) / dy, tb = (ry + reach) / dy;
            from = std::max(0.0, std::min(ta, tb));
            to = std::min(1.0, std::max(ta, tb));
            if (from > to)
                continue;
        }
        double xa = x0 + dx * from, xb = x0 + dx * to;
        int left = std::max((int)floor(std::min(xa, xb) - reach), within.left);
        int right = std::min((int)ceil(std::max(xa, xb) + reach), within.right - 1);
        // The squared distance from the nearest point of the segment.
        for (int x = left; x <= right; ++x) {
            const double rx = x + 0.5 - x0;
            const double t = std::min(1.0, std::max(0.0, (rx * dx + ry * dy) * along));
            const double ex = rx - dx * t, ey = ry - dy * t;
            const int alpha = cover_at(table, ex * ex + ey * ey);
            if (alpha > 0)
                put(x, y, alpha);
        }
    }
}

static void line(double x0, double y0, double x1, double y1, double radius, colour c)
{
    const uint64_t over = lanes_of(c);
    trace_line(x0, y0, x1, y1, radius, clip,
               [&](int x, int y, int alpha) { mix(pixel_at(x, y), over, alpha); });
}

// A long recording is mostly short segments between readings a few pixels
// apart, and the readings of one layout all lie on the same grid (a screen
// pixel's middle): so a short segment's pixels and their cover depend only
// on its length in x and y, and are traced once into a stamp, kept as the
// offsets in the canvas from the pixel of the segment's start. Drawing one
// is then a blend a pixel, nothing else: the holds of a long recording draw
// millions of such segments over each other.
struct stamp_pixel {
    int32_t offset; // pixels from the start's, in the canvas
    int16_t x, y;   // pixels from it
    uint8_t alpha;
};
struct stamp {
    bool traced = false;
    int left = 0, top = 0, right = 0, bottom = 0; // pixels from the start, inclusive
    std::vector<stamp_pixel> pixels;
};
static const int stamp_reach = 24; // the longest segment kept, in picture pixels each way
static const int stamp_side = 2 * stamp_reach + 1;
struct stamp_set {
    double radius;
    std::vector<stamp> stamps; // by length in y, then in x
};
static std::vector<stamp_set> stamp_sets;
static double grid_x = 0, grid_y = 0; // a reading's fraction of a picture pixel

static const stamp &stamp_for(double radius, int dx, int dy)
{
    stamp_set *set = nullptr;
    for (stamp_set &known : stamp_sets)
        if (known.radius == radius)
            set = &known;
    if (set == nullptr) {
        stamp_sets.push_back({radius, std::vector<stamp>((size_t)(stamp_side * stamp_side))});
        set = &stamp_sets.back();
    }
    stamp &kept = set->stamps[(size_t)((dy + stamp_reach) * stamp_side + dx + stamp_reach)];
    if (kept.traced)
        return kept;
    kept.traced = true;
    const int room = stamp_reach + (int)radius + 4;
    const rectangle around = {-room, -room, room + 1, room + 1};
    const int row = canvas.width;
    trace_line(grid_x, grid_y, grid_x + dx, grid_y + dy, radius, around,
               [&](int x, int y, int alpha) {
                   kept.pixels.push_back({row * y + x, (int16_t)x, (int16_t)y, (uint8_t)alpha});
               });
    for (const stamp_pixel &p : kept.pixels) {
        kept.left = std::min(kept.left, (int)p.x);
        kept.right = std::max(kept.right, (int)p.x);
        kept.top = std::min(kept.top, (int)p.y);
        kept.bottom = std::max(kept.bottom, (int)p.y);
    }
    return kept;
}

// Where the stamps' grid starts: the picture pixel of screen pixel 0,0 and
// a picture pixel's step a screen pixel (set with the layout).
static int grid_left = 0, grid_top = 0, grid_step = 1;

static double at_x(double x);
static double at_y(double y);

// The segment between two readings (a dot, when they are the same): from
// its stamp when it is short, traced otherwise.
static void reading_line(const hold_reading &from, const hold_reading &to, double radius, colour c)
{
    const int dx = (to.x - from.x) * grid_step, dy = (to.y - from.y) * grid_step;
    if (abs(dx) > stamp_reach || abs(dy) > stamp_reach) {
        line(at_x(from.x), at_y(from.y), at_x(to.x), at_y(to.y), radius, c);
        return;
    }
    const int sx = grid_left + from.x * grid_step, sy = grid_top + from.y * grid_step;
    const stamp &shape = stamp_for(radius, dx, dy);
    if (sx + shape.left >= clip.left && sx + shape.right < clip.right &&
        sy + shape.top >= clip.top && sy + shape.bottom < clip.bottom) {
        uint64_t *start = pixel_at(sx, sy);
        const uint64_t over = lanes_of(c);
        // A pixel of the colour already keeps it whatever the cover, so
        // the pixels before the first of another colour are left alone: a
        // still hold's dot drawn again on a spot where the dots before
        // have settled is mostly a look at its pixels. The picture is the
        // same to the bit.
        const stamp_pixel *p = shape.pixels.data(), *end = p + shape.pixels.size();
        while (p < end && start[p->offset] == over)
            ++p;
        for (; p < end; ++p)
            mix(start + p->offset, over, p->alpha);
        return;
    }
    if (sx + shape.right < clip.left || sx + shape.left >= clip.right ||
        sy + shape.bottom < clip.top || sy + shape.top >= clip.bottom)
        return;
    for (const stamp_pixel &p : shape.pixels)
        blend(sx + p.x, sy + p.y, c, p.alpha);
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

// The size of a label in the picture: 0 by 0 without a font.
static void text_size(const std::string &text, int &width, int &height)
{
    if (font == nullptr || TTF_SizeText(font, text.c_str(), &width, &height) != 0)
        width = height = 0;
}

static int text_width(const std::string &text)
{
    int width, height;
    text_size(text, width, height);
    return width;
}

// Every label drawn, so that none is put over another, and those left out.
static std::vector<plot_label_box> placed_labels;
static size_t labels_left_out = 0;

static bool overlaps_a_label(const plot_label_box &box)
{
    for (const plot_label_box &other : placed_labels)
        if (box.left < other.right && other.left < box.right && box.top < other.bottom &&
            other.top < box.bottom)
            return true;
    return false;
}

// A label at a place of its own (the axes, the figures, the title and the
// caption, laid out apart).
static void label(const std::string &text, int x, int y, colour c)
{
    if (font == nullptr || text.empty())
        return;
    int width, height;
    text_size(text, width, height);
    placed_labels.push_back({text, x, y, x + width, y + height});
    SDL_Color ink = {c.r, c.g, c.b, 0};
    SDL_Surface *rendered = TTF_RenderText_Blended(font, text.c_str(), ink);
    if (rendered == nullptr)
        return;
    SDL_LockSurface(rendered);
    // Only the cover counts; a blended text's is a whole byte of each pixel.
    const SDL_PixelFormat *format = rendered->format;
    const bool byte_alpha = format->Amask != 0 && format->Aloss == 0;
    for (int row = 0; row < rendered->h; ++row)
        for (int column = 0; column < rendered->w; ++column) {
            uint32_t pixel =
                ((uint32_t *)((uint8_t *)rendered->pixels + row * rendered->pitch))[column];
            uint8_t r, g, b, a;
            if (byte_alpha)
                a = (uint8_t)((pixel & format->Amask) >> format->Ashift);
            else
                SDL_GetRGBA(pixel, rendered->format, &r, &g, &b, &a);
            blend(x + column, y + row, c, a);
        }
    SDL_UnlockSurface(rendered);
    SDL_FreeSurface(rendered);
}

// A label beside the spot (x, y) that it names, kept inside the clip and
// off every label placed before it: the first of a few places around the
// spot that is free, right and above first; left out and counted when none
// is (in a crowd, the first come keep theirs).
static void place_label(const std::string &text, double x, double y, int s, colour c)
{
    int width, height;
    text_size(text, width, height);
    if (width == 0)
        return;
    const int ax = (int)x, ay = (int)y, near = 4 * s, far = 12 * s;
    const int right = ax + near, left = ax - near - width, middle = ax - width / 2;
    const int above = ay - near - height, below = ay + near, level = ay - height / 2;
    const int places[][2] = {
        {right, above},        {right, below},        {left, above},        {left, below},
        {right, level},        {left, level},         {middle, above},      {middle, below},
        {right + far, above},  {left - far, above},   {right + far, below}, {left - far, below},
        {middle, above - far}, {middle, below + far}, {right + far, level}, {left - far, level},
    };
    for (const auto &place : places) {
        plot_label_box box = {text, place[0], place[1], place[0] + width, place[1] + height};
        if (box.left < clip.left + s || box.right > clip.right - s || box.top < clip.top + s ||
            box.bottom > clip.bottom - s || overlaps_a_label(box))
            continue;
        label(text, box.left, box.top, c);
        return;
    }
    ++labels_left_out;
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
    grid_left = (int)floor(at_x(0));
    grid_top = (int)floor(at_y(0));
    grid_step = picture_scale;
    grid_x = at_x(0) - grid_left;
    grid_y = at_y(0) - grid_top;
    stamp_sets.clear(); // their offsets are of a canvas of this width
}

void picture_point(const plot_settings &settings, int x, int y, int &column, int &row)
{
    use_layout(settings);
    column = (int)at_x(x);
    row = (int)at_y(y);
}

// Whether a screen pixel's middle lies in the recording's area: the screen
// and its margin all round.
static bool inside_area(int x, int y)
{
    return x >= -picture_margin && x < 320 + picture_margin && y >= -picture_margin &&
           y < 240 + picture_margin;
}

void pressure_colour(int pressure, int full, uint8_t rgb[3])
{
    static const colour light = {150, 190, 255}, firm = {20, 20, 150};
    double t = std::min(1.0, std::max(0.0, (double)pressure / std::max(full, 1)));
    rgb[0] = (uint8_t)(light.r + (firm.r - light.r) * t);
    rgb[1] = (uint8_t)(light.g + (firm.g - light.g) * t);
    rgb[2] = (uint8_t)(light.b + (firm.b - light.b) * t);
}

// The colour of each pressure up to the scale's top, worked out once a
// picture: every reading of a recording is drawn in one.
static std::vector<colour> inks;

static void use_pressure_scale(int full)
{
    inks.resize((size_t)full + 1);
    for (int p = 0; p <= full; ++p) {
        uint8_t rgb[3];
        pressure_colour(p, full, rgb);
        inks[(size_t)p] = {rgb[0], rgb[1], rgb[2]};
    }
}

static colour ink_for(int pressure)
{
    return inks[(size_t)std::min(std::max(pressure, 0), (int)inks.size() - 1)];
}

static void draw_screen(int m)
{
    fill_rect(edge_x(-m), edge_y(-m), edge_x(320 + m), edge_y(240 + m), margin_colour);
    fill_rect(edge_x(0), edge_y(0), edge_x(320), edge_y(240), screen_colour);
    for (int x = cell_px; x < 320; x += cell_px)
        fill_rect(edge_x(x), edge_y(0), edge_x(x) + 1, edge_y(240), grid_colour);
    for (int y = cell_px; y < 240; y += cell_px)
        fill_rect(edge_x(0), edge_y(y), edge_x(320), edge_y(y) + 1, grid_colour);
}

static bool same_colour(const uint64_t *p, colour c)
{
    return *p == lanes_of(c);
}

// The cells no press reached, hatched grey, and those reached only at low
// pressure, tinted: only where nothing of the recording was drawn. Only a
// recording that swept the screen says where a press could not reach: one
// of taps alone (no hold moved), or whose presses come near no edge, tried
// no more than its taps, and hatched it would read as a dead panel.
static void shade_coverage(const recording_stats &stats, bool stroked)
{
    if (stats.pressed_records == 0)
        return;
    const bool tap_test =
        !stroked ||
        (stats.has_reach && stats.left_px > edge_reached_px && stats.right_px > edge_reached_px &&
         stats.top_px > edge_reached_px && stats.bottom_px > edge_reached_px);
    for (int row = 0; row < cell_rows; ++row)
        for (int column = 0; column < cell_columns; ++column) {
            cell_state cell = stats.coverage[row][column];
            if (cell == cell_reached)
                continue;
            int left = (int)edge_x(column * cell_px), top = (int)edge_y(row * cell_px);
            int right = (int)edge_x((column + 1) * cell_px);
            int bottom = (int)edge_y((row + 1) * cell_px);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    if (!same_colour(pixel_at(x, y), screen_colour))
                        continue;
                    if (cell == cell_low_pressure)
                        blend(x, y, low_pressure_colour, 255);
                    else if ((x + y) % 6 == 0 && !tap_test)
                        blend(x, y, never_colour, 255);
                }
        }
}

// The screen's edge, and the raw extent of the pressed records where the
// utility shows raw readings before any offset.
static void draw_boxes(const recording_stats &stats, int s)
{
    outline(edge_x(0) - 1, edge_y(0) - 1, edge_x(320) + 1, edge_y(240) + 1, 1, 0, edge_colour);
    if (!stats.has_extent)
        return;
    double half = s / 2.0;
    outline(at_x(touch_screen_x((uint16_t)stats.x_min, 0)) - half,
            at_y(touch_screen_y((uint16_t)stats.y_max, 0)) - half,
            at_x(touch_screen_x((uint16_t)stats.x_max, 0)) + half,
            at_y(touch_screen_y((uint16_t)stats.y_min, 0)) + half, (s + 1) / 2, 0, extent_colour);
}

static void cross(double cx, double cy, double arm, double width, colour c)
{
    line(cx - arm, cy - arm, cx + arm, cy + arm, width, c);
    line(cx - arm, cy + arm, cx + arm, cy - arm, width, c);
}

static void arrow(double x0, double y0, double x1, double y1, double width, colour c)
{
    line(x0, y0, x1, y1, width, c);
    double dx = x1 - x0, dy = y1 - y0, length = sqrt(dx * dx + dy * dy);
    if (length <= 0)
        return;
    dx /= length;
    dy /= length;
    double head = 3 * width + 2;
    line(x1, y1, x1 - head * (dx + dy * 0.6), y1 - head * (dy - dx * 0.6), width, c);
    line(x1, y1, x1 - head * (dx - dy * 0.6), y1 - head * (dy + dx * 0.6), width, c);
}

// A guided recording's targets (touchtargets --output), drawn once over the
// records: an arrow from each target to where the utility showed its press,
// and the target's cross (17 px, as on the device) with its number and error.
static void draw_guided_targets(const guided_run &guided, int s)
{
    std::vector<guided_target_shown> targets = guided_targets_shown(guided);
    for (size_t t = 0; t < targets.size(); ++t) {
        const guided_target_shown &g = targets[t];
        const double x = at_x(g.x), y = at_y(g.y), arm = 8.0 * s;
        if (g.reached && (g.shown_x != g.x || g.shown_y != g.y))
            arrow(x, y, at_x(g.shown_x), at_y(g.shown_y), s / 2.0, arrow_colour);
        line(x - arm, y, x + arm, y, s / 2.0, target_colour);
        line(x, y - arm, x, y + arm, s / 2.0, target_colour);
        char text[64];
        if (g.reached)
            snprintf(text, sizeof text, "%d: %.1f px", (int)t + 1, g.error_px);
        else
            snprintf(text, sizeof text, "%d: not reached", (int)t + 1);
        place_label(text, x, y, s, target_colour);
    }
}

// A hold that ended before the pressure scale was known, kept to be drawn.
struct held_hold {
    hold_stats hold;
    std::vector<hold_reading> readings;
    std::vector<char> marks;
};

// One hold, as it ends: its path in the colour of its pressure, the start
// and end of a stroke, the dots of a still hold, its jumps and ghost ringed.
static void draw_hold(const hold_stats &hold, const std::vector<hold_reading> &readings,
                      const std::vector<char> &marks, int s)
{
    const double width = s / 2.0;
    for (size_t i = 0; i < readings.size(); ++i) {
        const hold_reading &r = readings[i];
        reading_line(i > 0 ? readings[i - 1] : r, r, width, ink_for(r.pressure));
    }
    if (!hold.moved)
        for (const hold_reading &r : readings)
            reading_line(r, r, 0.5 + s / 4.0, record_colour);
    if (hold.moved && readings.size() > 1) {
        const hold_reading &first = readings.front(), &last = readings.back();
        ring(at_x(first.x), at_y(first.y), 2.5 * s, s / 2.0, start_colour);
        fill_rect(at_x(last.x) - 1.5 * s, at_y(last.y) - 1.5 * s, at_x(last.x) + 1.5 * s,
                  at_y(last.y) + 1.5 * s, end_colour);
    }
    for (size_t i = 0; i < readings.size(); ++i)
        if (marks[i] != 0)
            ring(at_x(readings[i].x), at_y(readings[i].y), 3.0 * s, s / 2.0, jump_colour);
}

// The labels of the holds: holds on one spot share one, "1-5,9" with the
// rest counted, so that none runs long; at most this many spots.
static const size_t label_spots = 64, label_numbers = 6;
struct hold_label {
    double x, y;
    std::vector<size_t> numbers; // the first label_numbers
    size_t more = 0;
};
static std::vector<hold_label> hold_labels;

static void note_label(const hold_stats &hold, int s)
{
    double x = at_x(hold.screen_x_median), y = at_y(hold.screen_y_median);
    for (hold_label &l : hold_labels)
        if (fabs(l.x - x) < 6 * s && fabs(l.y - y) < 6 * s) {
            if (l.numbers.size() < label_numbers)
                l.numbers.push_back(hold.number);
            else
                ++l.more;
            return;
        }
    if (hold_labels.size() < label_spots)
        hold_labels.push_back({x, y, {hold.number}, 0});
}

static std::string label_text(const hold_label &l)
{
    std::string text;
    for (size_t i = 0; i < l.numbers.size();) {
        size_t j = i;
        while (j + 1 < l.numbers.size() && l.numbers[j + 1] == l.numbers[j] + 1)
            ++j;
        text += (text.empty() ? "" : ",") + std::to_string(l.numbers[i]);
        if (j > i)
            text += (j == i + 1 ? "," : "-") + std::to_string(l.numbers[j]);
        i = j + 1;
    }
    if (l.more > 0)
        text += " +" + std::to_string(l.more);
    return text;
}

static void draw_axes(int s)
{
    const int area_right = layout.area_left + layout.area_width;
    const int area_bottom = layout.area_top + layout.area_height;
    const int tick = 3 * s;
    char text[32];
    outline(layout.area_left, layout.area_top, area_right, area_bottom, 1, 0, axis_colour);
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
    // Raw units, bottom and right, where the utility shows a raw reading
    // before any offset: the axes are the panel's own.
    for (int raw = 0; raw <= 65535; raw += 500) {
        double x = at_x(touch_screen_x((uint16_t)raw, 0));
        if (x < layout.area_left || x >= area_right)
            continue;
        fill_rect(x, area_bottom, x + 1, area_bottom + tick, axis_colour);
        snprintf(text, sizeof text, "%d", raw);
        label(text, (int)x - text_width(text) / 2, area_bottom + tick, axis_colour);
    }
    for (int raw = 0; raw <= 65535; raw += 500) {
        double y = at_y(touch_screen_y((uint16_t)raw, 0));
        if (y < layout.area_top || y >= area_bottom)
            continue;
        fill_rect(area_right, y, area_right + tick, y + 1, axis_colour);
        snprintf(text, sizeof text, "%d", raw);
        label(text, area_right + tick + s, (int)y - 4 * s, axis_colour);
    }
    label("raw", s, area_bottom + tick, axis_colour);
}

// The figures of touchpanel stats, beside the picture.
static void draw_panel(const recording_stats &stats, const standing_verdict &judged,
                       const guided_run *guided, size_t outside, int s)
{
    const int full = (int)inks.size() - 1;
    const int x = layout.panel_left, value_x = x + 50 * s, step = 8 * s;
    int y = layout.area_top;
    char text[160];
    auto row = [&](const char *name, const std::string &value) {
        label(name, x, y, text_colour);
        label(value, value_x, y, text_colour);
        y += step;
    };
    row("verdict", std::string(verdict_name(judged.level)) +
                       (judged.guided ? ", by the guided test's rules" : ""));
    snprintf(text, sizeof text, "%zu, %zu pressed", stats.records, stats.pressed_records);
    row("records", text);
    row("holds", std::to_string(stats.hold_count));
    if (!stats.timed) {
        row("timing", "none (a plain copy)");
    } else {
        snprintf(text, sizeof text, "%.1f a second", stats.rate_median_hz);
        row("rate", stats.has_rate_median ? text : "-");
        snprintf(text, sizeof text, "%.1f ms (median %.1f)", stats.longest_gap_ms,
                 stats.interval_median_ms);
        row("longest gap", stats.has_gaps ? text : "-");
    }
    snprintf(text, sizeof text, "%d,%d", stats.offset_x, stats.offset_y);
    row("offsets", stats.calibrated ? text : "none");
    if (stats.has_extent) {
        snprintf(text, sizeof text, "%d to %d", stats.x_min, stats.x_max);
        row("raw x", text);
        snprintf(text, sizeof text, "%d to %d", stats.y_min, stats.y_max);
        row("raw y", text);
    }
    snprintf(text, sizeof text, "%zu", outside);
    row("off the picture", text);

    y += step / 2;
    const int legend_rows = 7;
    const int bottom = layout.area_top + layout.area_height - legend_rows * step;
    const int columns[4] = {x, x + 20 * s, x + 48 * s, x + 72 * s};
    if (guided != nullptr) {
        // A guided run's table is check's: the targets by their numbers.
        label("target", columns[0], y, text_colour);
        label("error", columns[1], y, text_colour);
        y += step;
        std::vector<guided_target_shown> targets = guided_targets_shown(*guided);
        for (size_t t = 0; t < targets.size() && y + step <= bottom; ++t) {
            label(std::to_string(t + 1), columns[0], y, target_colour);
            if (targets[t].reached)
                snprintf(text, sizeof text, "%.1f px", targets[t].error_px);
            else
                snprintf(text, sizeof text, "not reached");
            label(text, columns[1], y, target_colour);
            y += step;
        }
    }
    const char *headings[4] = {"hold", "records", "jumps", "jitter or line"};
    for (int i = 0; guided == nullptr && i < 4; ++i)
        label(headings[i], columns[i], y, text_colour);
    y += step;
    for (size_t i = 0; guided == nullptr && i < stats.holds.size(); ++i) {
        if (y + 2 * step > bottom && i + 1 < stats.hold_count) {
            snprintf(text, sizeof text, "and %zu more", stats.hold_count - i);
            label(text, x, y, text_colour);
            break;
        }
        const hold_stats &hold = stats.holds[i];
        colour ink = hold.jumps > 0 || hold.release_ghost ? jump_colour : text_colour;
        label(std::to_string(hold.number), columns[0], y, ink);
        label(std::to_string(hold.records), columns[1], y, ink);
        label(std::to_string(hold.jumps), columns[2], y, ink);
        if (!hold.moved)
            snprintf(text, sizeof text, "%.1f px", hold.jitter_px);
        else if (hold.has_line)
            snprintf(text, sizeof text, "off %.1f %%", hold.line.max_percent);
        else
            snprintf(text, sizeof text, "moved");
        label(text, columns[3], y, ink);
        y += step;
    }

    // The legend, at the foot of the panel.
    y = bottom;
    const int mark = x + 6 * s, words = x + 16 * s;
    for (int i = 0; i < 11 * s; ++i)
        fill_rect(x + i, y + 3 * s, x + i + 1, y + 6 * s,
                  ink_for((int)((long)i * full / (11 * s))));
    snprintf(text, sizeof text, "pressure 0 to %d", full);
    label(text, words, y, text_colour);
    y += step;
    ring(mark, y + 4.5 * s, 2.5 * s, s / 2.0, start_colour);
    label("start of a stroke", words, y, text_colour);
    y += step;
    fill_rect(mark - 1.5 * s, y + 3 * s, mark + 1.5 * s, y + 6 * s, end_colour);
    label("end of a stroke", words, y, text_colour);
    y += step;
    ring(mark, y + 4.5 * s, 2.5 * s, s / 2.0, jump_colour);
    label("jump or release ghost", words, y, text_colour);
    y += step;
    fill_rect(x, y + 4 * s, x + 11 * s, y + 4 * s + (s + 1) / 2, extent_colour);
    label("raw extent, before offsets", words, y, text_colour);
    y += step;
    cross(mark, y + 4.5 * s, 2.5 * s, s / 2.0, calibration_colour);
    label("where the first pen-up lands", words, y, text_colour);
    y += step;
    fill_rect(x, y + 2 * s, x + 11 * s, y + 7 * s, low_pressure_colour);
    label("cell reached only lightly", words, y, text_colour);
}

// A new picture of the layout: the screen drawn on its background, the
// labels' font opened (`warning` says so when it cannot be), and drawing
// kept to the recording's area.
static void start_picture(const plot_settings &settings, std::string &warning)
{
    use_layout(settings);
    new_canvas(layout.width, layout.height);
    clip = {0, 0, canvas.width, canvas.height};
    placed_labels.clear();
    labels_left_out = 0;
    font = nullptr;
    if (!settings.font_path.empty() && TTF_Init() == 0)
        font = TTF_OpenFont(settings.font_path.c_str(), 6 * settings.scale);
    if (font == nullptr)
        warning = "no labels: cannot open the font " + settings.font_path +
                  " (give one with --font FILE.ttf)";
    draw_screen(settings.margin);
    clip = {layout.area_left, layout.area_top, layout.area_left + layout.area_width,
            layout.area_top + layout.area_height};
}

// The picture as drawn, its font closed.
static rgb_image finish_picture()
{
    if (font != nullptr)
        TTF_CloseFont(font);
    font = nullptr;
    if (TTF_WasInit())
        TTF_Quit();
    return picture_of_canvas();
}

bool plot_recording(recording_reader &reader, const std::string &name,
                    const plot_settings &settings, rgb_image &picture, plot_facts &facts,
                    std::string &warning, std::string &error)
{
    const int s = settings.scale, m = settings.margin;
    hold_labels.clear();
    facts = plot_facts();
    // The recording itself, kept inside its area, a hold at a time.
    start_picture(settings, warning);
    figure_settings figures;
    figures.outlier_px = settings.outlier_px;
    figures.ruler = settings.ruler;
    figures.holds_kept = 40; // as many as the panel has rows for
    // A guided run is judged as check judges it, as it is read.
    guided_run guided;
    if (reader.guided)
        follow_guided_run(reader, guided);
    figures_state state;
    // The pressure scale is the recording's own, 0 to its firmest press, and
    // a press is drawn when its hold ends: so the holds of the first
    // plot_scale_records pressed records are kept until the scale is known,
    // and drawn then (bounded memory, one pass; a later, firmer press is
    // drawn at the scale's top and counted in the caption).
    std::vector<held_hold> held;
    size_t held_records = 0;
    int firmest = 0;
    bool scaled = false, stroked = false;
    auto draw_held = [&]() {
        facts.pressure_full = std::max(firmest, 1);
        use_pressure_scale(facts.pressure_full);
        for (const held_hold &h : held)
            draw_hold(h.hold, h.readings, h.marks, s);
        held.clear();
        held.shrink_to_fit();
        scaled = true;
    };
    auto take_hold = [&]() {
        if (scaled) {
            draw_hold(state.ended, state.ended_readings, state.ended_marks, s);
            for (const hold_reading &r : state.ended_readings)
                if (r.pressure > facts.pressure_full)
                    ++facts.above_scale;
        } else {
            held.push_back({state.ended, state.ended_readings, state.ended_marks});
            held_records += state.ended_readings.size();
            for (const hold_reading &r : state.ended_readings)
                firmest = std::max(firmest, r.pressure);
            if (held_records >= plot_scale_records)
                draw_held();
        }
        stroked = stroked || state.ended.moved;
        note_label(state.ended, s);
        for (const hold_reading &r : state.ended_readings)
            if (!inside_area(r.x, r.y))
                ++facts.outside;
        return true;
    };
    if (!read_holds(reader, figures, state, take_hold, error)) {
        finish_picture();
        return false;
    }
    if (!scaled)
        draw_held();
    const recording_stats &stats = state.stats;
    const standing_verdict judged =
        standing_verdict_of(judge(stats), reader.guided ? &guided : nullptr);
    shade_coverage(stats, stroked);
    draw_boxes(stats, s);
    char text[256];
    if (stats.calibrated) {
        double cx = at_x(touch_screen_x((uint16_t)stats.calibration_raw_x, stats.offset_x));
        double cy = at_y(touch_screen_y((uint16_t)stats.calibration_raw_y, stats.offset_y));
        cross(cx, cy, 4.0 * s, s / 2.0, calibration_colour);
        snprintf(text, sizeof text, "calibration: pen-up at raw %d,%d gives offsets %d,%d",
                 stats.calibration_raw_x, stats.calibration_raw_y, stats.offset_x, stats.offset_y);
        place_label(text, cx, cy, s, calibration_colour);
        // The offset as an arrow in the top margin: a press at its tail is
        // shown at its head.
        if (stats.offset_x != 0 || stats.offset_y != 0) {
            double tail_x = at_x(20), tail_y = at_y(-m / 2);
            arrow(tail_x, tail_y, tail_x - stats.offset_x * s, tail_y - stats.offset_y * s, s / 2.0,
                  arrow_colour);
            std::string shift = shift_of(stats.offset_x, stats.offset_y);
            place_label("calibrated presses shown " + shift.substr(0, shift.find(" of where")),
                        tail_x + 8 * s, tail_y + 4 * s, s, arrow_colour);
        }
    }

    // A guided run's presses are numbered by their targets, as check
    // numbers them, and its holds not at all: two numberings of one press
    // would disagree.
    if (reader.guided)
        draw_guided_targets(guided, s);
    else
        for (const hold_label &l : hold_labels)
            place_label(label_text(l), l.x, l.y, s, text_colour);

    clip = {0, 0, canvas.width, canvas.height};
    draw_axes(s);
    draw_panel(stats, judged, reader.guided ? &guided : nullptr, facts.outside, s);

    double seconds = stats.has_duration ? stats.duration_s : 0;
    if (stats.format == recording_plain) // a plain copy: no time to tell
        snprintf(text, sizeof text, "%s: %zu records, no timing, %zu pressed", name.c_str(),
                 stats.records, stats.pressed_records);
    else
        snprintf(text, sizeof text, "%s: %zu records in %.1f s, %zu pressed", name.c_str(),
                 stats.records, seconds, stats.pressed_records);
    label(text, layout.area_left, 2 * s, text_colour);

    // The caption: the verdict and what could not be shown.
    std::string caption = "verdict: " + std::string(verdict_name(judged.level)) +
                          (judged.guided ? " by the guided test's rules" : "") +
                          (judged.reasons.empty() ? "" : " (" + judged.reasons + ")");
    if (!stats.calibrated)
        caption += "; no pen-up record: the utility never calibrates";
    if (facts.outside > 0)
        caption += "; " + std::to_string(facts.outside) + " of " +
                   std::to_string(stats.pressed_records) +
                   " pressed records lie outside the picture";
    if (facts.above_scale > 0)
        caption += "; " + std::to_string(facts.above_scale) +
                   " pressed records firmer than the scale's " +
                   std::to_string(facts.pressure_full) + " drawn at its top";
    if (labels_left_out > 0)
        caption += "; " + std::to_string(labels_left_out) + " label" +
                   (labels_left_out == 1 ? "" : "s") + " left out for room";
    label(caption, layout.area_left, layout.area_top + layout.area_height + 14 * s, text_colour);

    facts.stats = stats;
    facts.caption = caption;
    facts.labels = placed_labels;
    facts.labels_left_out = labels_left_out;
    picture = finish_picture();
    return true;
}

// --- two recordings over each other, for touchpanel compare ---

static const colour compared_colours[2] = {{30, 90, 200}, {215, 60, 20}};

// Draws the holds of the rest of `reader` in one colour: the path, and the
// records of a still hold as dots. Its figures end in `stats`.
static bool draw_compared(recording_reader &reader, const figure_settings &figures, colour c, int s,
                          recording_stats &stats, standing_verdict &verdict, std::string &error)
{
    guided_run guided;
    if (reader.guided)
        follow_guided_run(reader, guided);
    figures_state state;
    auto draw = [&]() {
        const std::vector<hold_reading> &readings = state.ended_readings;
        for (size_t i = 0; i < readings.size(); ++i) {
            const hold_reading &r = readings[i];
            if (i > 0)
                reading_line(readings[i - 1], r, s / 2.0, c);
            if (i == 0 || !state.ended.moved)
                reading_line(r, r, 0.5 + s / 4.0, c);
        }
        return true;
    };
    if (!read_holds(reader, figures, state, draw, error))
        return false;
    stats = state.stats;
    verdict = standing_verdict_of(judge(stats), reader.guided ? &guided : nullptr);
    return true;
}

// Writes the finished picture to its output and puts the file in place:
// the exit status of a command that draws one.
static int save_picture(output_file &output, const rgb_image &picture, const std::string &target)
{
    std::string error;
    if (!write_png_to(output.stream, picture, error)) {
        abandon_output(output);
        report("cannot write the picture " + target + ": " + error);
        return 1;
    }
    if (!finish_output(output, error)) {
        report(error);
        return 1;
    }
    return 0;
}

// touchpanel compare --plot PICTURE.png A B: both recordings on one screen,
// A in blue and B in red, with the verdict of each beside it. The desktop
// module exports it, so that compare itself stays a command of the device's
// build too. Returns compare's status: 0, or 1 having said why.
extern "C" int touchpanel_plot_comparison(const option_values &values);
extern "C" int touchpanel_plot_comparison(const option_values &values)
{
    plot_settings settings;
    settings.font_path = text_of(values, opt_font);
    settings.scale = (int)number_of(values, opt_scale);
    const int s = settings.scale;
    const int64_t period = plain_period_us(values);
    const std::string target = text_of(values, opt_plot);
    figure_settings figures;
    figures.outlier_px = number_of(values, opt_outlier_px);
    figures.ruler = flag(values, opt_ruler);

    std::vector<file_identity> inputs;
    for (const std::string &path : values.arguments) {
        file_identity input;
        if (path != "-" && identify_path(path, input))
            inputs.push_back(input);
    }
    std::string error;
    output_file output;
    if (!open_output(target, inputs, flag(values, opt_force), output_binary, output, error)) {
        report(error);
        return 1;
    }
    std::string warning;
    start_picture(settings, warning);
    if (!warning.empty())
        report(warning);
    recording_stats stats[2];
    standing_verdict verdicts[2];
    bool drawn = true;
    for (int which = 0; which < 2 && drawn; ++which) {
        recording_reader reader;
        drawn = open_recording(values.arguments[which], period, reader, error) &&
                draw_compared(reader, figures, compared_colours[which], s, stats[which],
                              verdicts[which], error);
        close_recording(reader);
    }
    clip = {0, 0, canvas.width, canvas.height};
    if (drawn) {
        draw_axes(s);
        const int x = layout.panel_left, step = 8 * s;
        int y = layout.area_top;
        std::string caption;
        for (int which = 0; which < 2; ++which) {
            const standing_verdict &judged = verdicts[which];
            const std::string &name = values.arguments[which];
            fill_rect(x, y + 2 * s, x + 6 * s, y + 5 * s, compared_colours[which]);
            label(std::string(which == 0 ? "A: " : "B: ") + name, x + 9 * s, y,
                  compared_colours[which]);
            y += step;
            label("verdict " + std::string(verdict_name(judged.level)) +
                      (judged.guided ? ", guided test's" : ""),
                  x + 9 * s, y, text_colour);
            y += step;
            label(std::to_string(stats[which].records) + " records, " +
                      std::to_string(stats[which].hold_count) + " holds",
                  x + 9 * s, y, text_colour);
            y += 2 * step;
            caption += std::string(which == 0 ? "A " : "; B ") + verdict_name(judged.level) +
                       (judged.guided ? " by the guided test's rules" : "") +
                       (judged.reasons.empty() ? "" : " (" + judged.reasons + ")");
        }
        label(values.arguments[0] + " (A, blue) and " + values.arguments[1] + " (B, red)",
              layout.area_left, 2 * s, text_colour);
        label("verdicts: " + caption, layout.area_left,
              layout.area_top + layout.area_height + 14 * s, text_colour);
    }
    rgb_image picture = finish_picture();
    if (!drawn) {
        abandon_output(output);
        report(error);
        return 1;
    }
    return save_picture(output, picture, target);
}

// --- the command ---

// The run of touchpanel plot, which the portable part calls by name.
extern "C" int touchpanel_run_plot(const option_values &values);
extern "C" int touchpanel_run_plot(const option_values &values)
{
    plot_settings settings;
    settings.font_path = text_of(values, opt_font);
    settings.scale = (int)number_of(values, opt_scale);
    settings.outlier_px = number_of(values, opt_outlier_px);
    settings.ruler = flag(values, opt_ruler);
    const int64_t period = plain_period_us(values);
    const std::string &path = values.arguments[0], &target = values.arguments[1];

    recording_reader reader;
    std::string error, warning;
    if (!open_recording(path, period, reader, error)) {
        report(error);
        return 1;
    }
    std::vector<file_identity> inputs;
    file_identity input;
    if (path == "-" ? identify_fd(0, "standard input", input) : identify_path(path, input))
        inputs.push_back(input);
    output_file output;
    if (!open_output(target, inputs, flag(values, opt_force), output_binary, output, error)) {
        close_recording(reader);
        report(error);
        return 1;
    }
    rgb_image picture;
    plot_facts facts;
    bool drawn = plot_recording(reader, path, settings, picture, facts, warning, error);
    close_recording(reader);
    if (!drawn) {
        abandon_output(output);
        report(error);
        return 1;
    }
    if (!warning.empty())
        report(warning);
    return save_picture(output, picture, target);
}

} // namespace touchpanel
