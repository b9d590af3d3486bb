#include "plot.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <math.h>
#include <stdio.h>

#include "utility_mapping.h"

struct colour {
    uint8_t r, g, b;
};

static const colour margin_colour = {232, 232, 232};
static const colour screen_colour = {255, 255, 255};
static const colour grid_colour = {222, 228, 240};
static const colour edge_colour = {120, 120, 120};
static const colour path_colour = {40, 90, 200};
static const colour record_colour = {10, 30, 90};
static const colour calibration_colour = {210, 30, 30};
static const colour text_colour = {40, 40, 40};

static rgb_image canvas;

static void blend(int x, int y, colour c, int alpha)
{
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height)
        return;
    uint8_t *p = &canvas.rgb[((size_t)y * (size_t)canvas.width + (size_t)x) * 3];
    p[0] = (uint8_t)((p[0] * (255 - alpha) + c.r * alpha) / 255);
    p[1] = (uint8_t)((p[1] * (255 - alpha) + c.g * alpha) / 255);
    p[2] = (uint8_t)((p[2] * (255 - alpha) + c.b * alpha) / 255);
}

static void fill_rect(int x0, int y0, int x1, int y1, colour c)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            blend(x, y, c, 255);
}

static void disc(double cx, double cy, double radius, colour c)
{
    int r = (int)ceil(radius) + 1;
    for (int y = (int)cy - r; y <= (int)cy + r; ++y)
        for (int x = (int)cx - r; x <= (int)cx + r; ++x) {
            double d = hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= radius - 0.5)
                blend(x, y, c, 255);
            else if (d < radius + 0.5)
                blend(x, y, c, (int)(255 * (radius + 0.5 - d)));
        }
}

static void line(double x0, double y0, double x1, double y1, double radius, colour c)
{
    double length = hypot(x1 - x0, y1 - y0);
    int steps = (int)(length * 2) + 1;
    for (int i = 0; i <= steps; ++i) {
        double t = (double)i / steps;
        disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, c);
    }
}

static void label(TTF_Font *font, const std::string &text, int x, int y, colour c)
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

// Where the middle of screen pixel (x, y) lies in the picture.
static int picture_scale = 2, picture_margin = 24;

static double at_x(int x)
{
    return (picture_margin + x + 0.5) * picture_scale;
}

static double at_y(int y)
{
    return (picture_margin + y + 0.5) * picture_scale;
}

// Line weight: a light touch a thin line, a firm one a few screen pixels.
static double radius_for(int pressure, int scale)
{
    double r = 0.25 + pressure / 200.0;
    return r > 4 ? 4.0 * scale : r * scale;
}

rgb_image plot_recording(const recording &played, const std::string &name,
                         const plot_settings &settings, std::string &warning)
{
    const int s = settings.scale, m = settings.margin;
    canvas = rgb_image();
    canvas.width = (320 + 2 * m) * s;
    canvas.height = (240 + 2 * m) * s;
    canvas.rgb.assign((size_t)canvas.width * canvas.height * 3, 0);
    fill_rect(0, 0, canvas.width, canvas.height, margin_colour);
    fill_rect(m * s, m * s, (m + 320) * s, (m + 240) * s, screen_colour);
    for (int x = 40; x < 320; x += 40)
        fill_rect((m + x) * s, m * s, (m + x) * s + 1, (m + 240) * s, grid_colour);
    for (int y = 40; y < 240; y += 40)
        fill_rect(m * s, (m + y) * s, (m + 320) * s, (m + y) * s + 1, grid_colour);
    // The screen's edge, just outside its pixels.
    fill_rect(m * s - 1, m * s - 1, (m + 320) * s + 1, m * s, edge_colour);
    fill_rect(m * s - 1, (m + 240) * s, (m + 320) * s + 1, (m + 240) * s + 1, edge_colour);
    fill_rect(m * s - 1, m * s - 1, m * s, (m + 240) * s + 1, edge_colour);
    fill_rect((m + 320) * s, m * s - 1, (m + 320) * s + 1, (m + 240) * s + 1, edge_colour);

    picture_scale = s;
    picture_margin = m;

    start_mapping_afresh();
    bool have_previous = false, calibrated = false;
    mapped_record previous = {}, calibration = {};
    int pressed = 0, lowest = 65535, highest = 0;
    std::vector<mapped_record> points;
    for (const timed_record &record : played.records) {
        mapped_record shown = map_like_the_utility(record);
        if (shown.calibrates) {
            calibration = shown;
            calibrated = true;
        }
        if (shown.pressure == 0) {
            have_previous = false; // a pen-up is a gap in the path
            continue;
        }
        ++pressed;
        lowest = shown.pressure < lowest ? shown.pressure : lowest;
        highest = shown.pressure > highest ? shown.pressure : highest;
        double radius = radius_for(shown.pressure, s);
        if (have_previous)
            line(at_x(previous.x), at_y(previous.y), at_x(shown.x), at_y(shown.y), radius,
                 path_colour);
        else
            disc(at_x(shown.x), at_y(shown.y), radius, path_colour);
        points.push_back(shown);
        previous = shown;
        have_previous = true;
    }
    // Every record as a dot on top, so that jitter shows as a cluster.
    for (const mapped_record &point : points)
        disc(at_x(point.x), at_y(point.y), 0.5 + s / 4.0, record_colour);

    TTF_Font *font = nullptr;
    if (!settings.font_path.empty() && TTF_Init() == 0)
        font = TTF_OpenFont(settings.font_path.c_str(), 6 * s);
    if (font == nullptr)
        warning = "no labels: cannot open the font " + settings.font_path +
                  " (give one with --font FILE.ttf)";

    char text[256];
    if (calibrated) {
        double cx = at_x(calibration.x), cy = at_y(calibration.y);
        double arm = 4.0 * s;
        line(cx - arm, cy - arm, cx + arm, cy + arm, s / 2.0, calibration_colour);
        line(cx - arm, cy + arm, cx + arm, cy - arm, s / 2.0, calibration_colour);
        const timed_record *first = nullptr;
        start_mapping_afresh();
        for (const timed_record &record : played.records)
            if (map_like_the_utility(record).calibrates) {
                first = &record;
                break;
            }
        snprintf(text, sizeof text, "calibration: pen-up at raw %u,%u gives offsets %d,%d",
                 record_field(*first, 1), record_field(*first, 2), calibration.offset_x,
                 calibration.offset_y);
        int lx = (int)cx + 6 * s, ly = (int)cy - 3 * s;
        if (lx > canvas.width - 190 * s)
            lx = (int)cx - 190 * s;
        if (ly > canvas.height - 9 * s)
            ly = canvas.height - 9 * s;
        if (ly < 0)
            ly = 0;
        label(font, text, lx, ly, calibration_colour);
    } else {
        label(font, "no pen-up record: the utility never calibrates", m * s, (m + 240) * s + 2 * s,
              calibration_colour);
    }
    double seconds = played.records.empty() ? 0 : (double)played.records.back().time_us / 1e6;
    if (pressed)
        snprintf(text, sizeof text, "%s: %zu records in %.1f s, %d pressed (pressure %d to %d)",
                 name.c_str(), played.records.size(), seconds, pressed, lowest, highest);
    else
        snprintf(text, sizeof text, "%s: %zu records in %.1f s, none pressed", name.c_str(),
                 played.records.size(), seconds);
    label(font, text, m * s, 2 * s, text_colour);

    if (font != nullptr)
        TTF_CloseFont(font);
    if (TTF_WasInit())
        TTF_Quit();
    rgb_image result;
    std::swap(result, canvas);
    return result;
}
