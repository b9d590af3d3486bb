/*
 * Plays a touch panel from the desktop: turns the mouse, or a recorded demo, into touch records
 * written at a steady rate, and draws what was sent and what the utility would show for it. Each
 * pass of run_panel_window takes the queued events, sends records and repaints if the picture
 * changed. Mouse events only change the static pen state, which send_records reads later, while
 * keys go straight to the buttons' output. Every touch record passes through the fault first, then
 * the followed target run and the mapping, so the picture agrees with what was written. The state
 * is file-wide, so a process can run one window at a time.
 */
#include "window.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "io.h"
#include "options.h"
#include "recording.h"
#include "target_test.h"

namespace touchpanel
{

// The run of touchpanel window, which the portable part calls by name.
extern "C" int touchpanel_run_window(const option_values &values);
// Fills the settings from the parsed options and runs the window. It needs at least one argument,
// the device to write to. The fault and the number of targets are checked here, before a device or
// a window is opened.
extern "C" int touchpanel_run_window(const option_values &values)
{
    window_settings settings;
    settings.device = values.arguments[0];
    settings.buttons = text_of(values, opt_buttons);
    settings.make_fifo = flag(values, opt_make_fifo);
    settings.font_path = text_of(values, opt_font);
    settings.demo_script = text_of(values, opt_demo);
    settings.rate = (int)number_of(values, opt_rate);
    settings.pen_up_x = point_x_of(values, opt_pen_up);
    settings.pen_up_y = point_y_of(values, opt_pen_up);
    settings.pressure = (int)number_of(values, opt_pressure);
    settings.jitter = (int)number_of(values, opt_jitter);
    settings.seconds = number_of(values, opt_seconds);
    // Given in seconds, kept in milliseconds: 5 becomes 5000.
    settings.stall_timeout_ms = (int)number_of(values, opt_stall_timeout) * 1000;
    settings.scale = (int)number_of(values, opt_scale);
    std::string error;
    if (flag(values, opt_fault) && !parse_fault(text_of(values, opt_fault), settings.fault, error))
        usage_error(error);
    if (flag(values, opt_targets)) {
        settings.targets = (int)number_of(values, opt_targets);
        if (target_layout(settings.targets).empty())
            usage_error("--targets takes 5 or 9, as touchtargets does, not " +
                        std::to_string(settings.targets));
    }
    return run_panel_window(settings);
}

// What the window knows between two records.
static device_output panel, buttons;
static SDL_Surface *window = nullptr;
static TTF_Font *font = nullptr;

static bool pen_down = false;    // the left button is held
static bool tap_pending = false; // pressed and released before a record went out
// In pixels of the panel, not of the window: take_events divides by the scale and clamps, so both
// stay on the panel.
static int pen_column = 0, pen_row = 0;
// The mouse pen's pressure. The setting replaces it when the window starts, and the wheel then
// moves it.
static int pressure = 400;

static bool demo_playing = false;
static recording demo;
// Index of the next demo record to send. It goes back to 0 at the end of a round, so it stays a
// valid index while a demo plays.
static size_t demo_next = 0;
static int64_t demo_round_start = 0; // when the current round of the demo began
static int64_t demo_round_us = 0;    // how long one round lasts
static bool demo_pen_shown = false;
static timed_record demo_held; // the demo's pen between its records
static int demo_column = 0, demo_row = 0;

// The two lines of the readout, kept to compare with the new text so that the picture is redrawn
// when one changes. The first shows the record before the fault, the second what the mapping makes
// of it after the fault.
static std::string last_reading, last_shown;
static SDL_Surface *canvas = nullptr; // the screen's 320 x 240, scaled onto the window
static int scale = 1;
// Besides the kind and its numbers, this holds what apply_fault remembers from one record to the
// next.
static panel_fault fault;
static bool needs_repaint = true;

// Indexed by fault_kind, so the order here must follow the enum's. parse_fault starts its search
// after the empty name.
static const char *const fault_names[] = {"",         "bounce",    "release-jump",
                                          "jitter",   "dead-zone", "swap-xy",
                                          "invert-x", "invert-y",  "pen-up-at"};

// Reads a name, or a name and its numbers: dead-zone=10,20,30,40 gives x 10, y 20, width 30 and
// height 40. On failure it sets the error, leaves the fault as none and returns false.
bool parse_fault(const std::string &text, panel_fault &fault, std::string &error)
{
    size_t split = text.find_first_of("= ");
    std::string name = text.substr(0, split),
                value = split == std::string::npos ? "" : text.substr(split + 1);
    fault = panel_fault();
    for (int kind = fault_bounce; kind <= fault_pen_up_at; ++kind)
        if (name == fault_names[kind])
            fault.kind = (fault_kind)kind;
    // How many numbers each takes after its '='.
    const int wanted = fault.kind == fault_jitter      ? 1
                       : fault.kind == fault_dead_zone ? 4
                       : fault.kind == fault_pen_up_at ? 2
                                                       : 0;
    int numbers[4] = {0, 0, 0, 0}, count = 0;
    const char *at = value.c_str();
    while (*at != '\0' && count < 4) {
        char *end = nullptr;
        long number = strtol(at, &end, 10);
        // On text that is no number, or a number outside 16 bits, `at` stays where it is, so the
        // check for the end of the text below refuses the whole option.
        if (end == at || number < 0 || number > 65535)
            break;
        numbers[count++] = (int)number;
        at = *end == ',' ? end + 1 : end;
        if (*end != ',')
            break;
    }
    // The count must match exactly: jitter alone has 0 numbers where 1 is wanted, and bounce=1 has
    // 1 where none is.
    if (fault.kind == fault_none || count != wanted || *at != '\0') {
        error = "bad --fault '" + text +
                "': give one of bounce, release-jump, jitter=N, dead-zone=X,Y,W,H, swap-xy, "
                "invert-x, invert-y, pen-up-at=X,Y";
        fault = panel_fault();
        return false;
    }
    // The first number fills two fields: jitter reads it as the amount, dead-zone and pen-up-at as
    // x.
    fault.amount = numbers[0];
    fault.x = numbers[0];
    fault.y = numbers[1];
    fault.width = numbers[2];
    fault.height = numbers[3];
    return true;
}

// Distorts one record in place, then notes what the next call needs. It must see each record once
// and in order, since bounce and release-jump depend on the records before.
void apply_fault(panel_fault &fault, uint16_t &pressure, uint16_t &x, uint16_t &y, int random_value)
{
    // Taken before the switch changes the pressure. If the notes at the end went by the changed
    // value, a bounced record would count as a new press and bounce again without end.
    const bool press = pressure != 0;
    switch (fault.kind) {
    case fault_none:
        break;
    // since_release is 0 at the first pen-up after a press, 1 at the second and 2 at the third, so
    // one record in each release touches again.
    case fault_bounce:
        // The second record after a release touches again where it let go.
        if (!press && fault.since_release == 1) {
            pressure = fault.last_pressure;
            x = fault.last_x;
            y = fault.last_y;
        }
        break;
    case fault_release_jump:
        // As the pressure falls the reading runs off: the first record of
        // the release is a light press 400 raw units right and up.
        if (!press && fault.pressed) {
            // A quarter of the last pressure, but at least 1: 400 gives 100, while 3 / 4 would
            // give 0, which means pen up.
            pressure = (uint16_t)(fault.last_pressure / 4 > 0 ? fault.last_pressure / 4 : 1);
            // Held within 16 bits, because the cast would wrap: x 65400 ends at 65535, and below y
            // 300 ends at 0.
            x = (uint16_t)(fault.last_x + 400 > 65535 ? 65535 : fault.last_x + 400);
            y = (uint16_t)(fault.last_y > 400 ? fault.last_y - 400 : 0);
        }
        break;
    case fault_jitter:
        if (press) {
            x = jittered(x, fault.amount, random_value);
            // One random number serves both axes; dividing it for y keeps the two offsets from
            // simply being equal.
            y = jittered(y, fault.amount, random_value / 7);
        }
        break;
    case fault_dead_zone: {
        // The zone is in screen pixels, so the raw reading is converted first. Its far edges are
        // outside: x 10 with width 30 covers columns 10 to 39.
        int column = column_of_raw_x(x), row = row_of_raw_y(y);
        if (press && column >= fault.x && column < fault.x + fault.width && row >= fault.y &&
            row < fault.y + fault.height)
            pressure = 0; // felt as no touch, at the press's reading
        break;
    }
    case fault_swap_xy:
        if (press) {
            uint16_t kept = x;
            x = y;
            y = kept;
        }
        break;
    // Mirrors within 0 to 4150: 1000 becomes 3150. A reading above 4150 becomes 0, since the
    // negative difference would wrap in an unsigned field.
    case fault_invert_x:
        if (press)
            x = (uint16_t)(x <= 4150 ? 4150 - x : 0);
        break;
    case fault_invert_y:
        if (press)
            y = (uint16_t)(y <= 4150 ? 4150 - y : 0);
        break;
    case fault_pen_up_at:
        if (!press) {
            x = (uint16_t)fault.x;
            y = (uint16_t)fault.y;
        }
        break;
    }
    // What the next record's fault depends on: the pen as it was asked for.
    if (press) {
        fault.last_pressure = pressure;
        fault.last_x = x;
        fault.last_y = y;
        fault.since_release = 0;
    } else if (fault.pressed || fault.since_release > 0) {
        ++fault.since_release;
    }
    fault.pressed = press;
}

void readout_place(bool crosshair, int column, int row, int &x, int &y)
{
    // Top left, unless the crosshair's lines or its square would run
    // through it: then beside the vertical line and above or below the
    // horizontal one, on the side with room.
    x = 4;
    y = 40;
    if (!crosshair)
        return;
    // To the right of the line if the readout fits there: column 10 puts it at x 18.
    if (column - 4 < x + readout_width)
        x = column + 8 <= panel_width - readout_width ? column + 8 : 4;
    // Still crossed, so the right side had no room: go to the left of the line, or stay if that
    // would leave the panel.
    if (column - 4 < x + readout_width && column + 4 >= x)
        x = column - 8 - readout_width >= 0 ? column - 8 - readout_width : x;
    // The bottom 48 rows hold the hints. With the line at row 40 the readout starts at 48, or goes
    // above the line if it would reach into the hints.
    if (row + 4 >= y && row - 4 < y + readout_height)
        y = row + 8 + readout_height <= panel_height - 48 ? row + 8 : row - 8 - readout_height;
}

// Sends one record, as the faulty panel would when there is a fault, and
// keeps what the utility would show for it.
// touchtargets' run, followed over the records the window sends by the
// test's own rules, so that the cross it shows now is the one drawn black.
static bool targets_drawn = false;
static target_run targets_followed;
static int64_t targets_started_us = 0;

// Gives the run each record as it is sent, after the fault, so the crosses advance as they would
// for the faulty panel. Times are milliseconds since targets_started_us, as in the main loop's
// check_target_time; the two must share that clock, which the run starts at 0.
static void follow_targets(const touch_sample &sample)
{
    if (!targets_drawn)
        return;
    if (take_target_pass(targets_followed, &sample, (now_us() - targets_started_us) / 1000).step !=
        step_nothing)
        needs_repaint = true;
}

// Both the demo's and the mouse's records leave through here. The parameters are copies, so the
// fault does not reach the caller's reading. False means the write failed and was reported, and
// the caller then ends the run.
static bool write_touch_record(uint16_t record_pressure, uint16_t x, uint16_t y, uint16_t pad)
{
    apply_fault(fault, record_pressure, x, y, rand());
    follow_targets(sample_of(record_pressure, x, y, pad));
    timed_record record;
    record.time_us = 0;
    encode_record(record_pressure, x, y, pad, record.bytes);
    // Called once for each record sent: the mapping keeps its calibration from record to record,
    // so a record skipped or mapped twice could make the second line differ from the utility.
    mapped_record shown = map_like_the_utility(record);
    char line[96];
    if (shown.pressure != 0)
        snprintf(line, sizeof line, "the utility shows X:%d,Y:%d", shown.x, shown.y);
    else
        snprintf(line, sizeof line, "the utility shows: not pressed (offsets %d,%d)",
                 shown.offset_x, shown.offset_y);
    if (line != last_shown)
        needs_repaint = true;
    last_shown = line;
    std::string error;
    if (write_device(panel, record.bytes, sizeof record.bytes, error))
        return true;
    report(error);
    return false;
}

// The button that a key stands for, or -1.
static int button_of_key(SDLKey key)
{
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE)
        return quit_button;
    // SDL gives the digit keys consecutive codes, so SDLK_7 - SDLK_0 is button 7.
    if (key >= SDLK_0 && key <= SDLK_9)
        return key - SDLK_0;
    return -1;
}

// Returns true as well for a key without a button and when there is no buttons output. False means
// that sending failed, which ends the window with status 1.
static bool press_button(SDLKey key, bool pressed)
{
    int button = button_of_key(key);
    if (button < 0)
        return true;
    if (buttons.fd < 0) {
        if (pressed) // one message a key, not one for its release too
            report("no --buttons FIFO, so button " + std::to_string(button) + " goes nowhere");
        return true;
    }
    std::string error;
    if (send_button(buttons, (uint8_t)button, pressed, error))
        return true;
    report(error);
    return false;
}

static int clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// Takes the queued events. Returns false when the window is to close.
static bool take_events(bool &failed)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // tap_pending saves a click whose release is in the same batch of events: pen_down
                // is false again before send_records looks, yet one pressed record still goes out.
                pen_down = tap_pending = true;
                // From window to panel pixels: at scale 2, window column 639 is panel column 319.
                pen_column = clamp(event.button.x / scale, 0, panel_width - 1);
                pen_row = clamp(event.button.y / scale, 0, panel_height - 1);
                demo_playing = demo_pen_shown = false; // the mouse takes over
            } else if (event.button.button == SDL_BUTTON_WHEELUP) {
                pressure = clamp(pressure + 25, 1, 65535);
            } else if (event.button.button == SDL_BUTTON_WHEELDOWN) {
                // The lower bound is 1, not 0: a pressure of 0 would send pen-ups while the button
                // is held.
                pressure = clamp(pressure - 25, 1, 65535);
            }
            needs_repaint = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                pen_down = false;
            needs_repaint = true;
            break;
        case SDL_MOUSEMOTION:
            // Motion without the button is ignored, so the pen stays where it last touched.
            if (pen_down) {
                pen_column = clamp(event.motion.x / scale, 0, panel_width - 1);
                pen_row = clamp(event.motion.y / scale, 0, panel_height - 1);
                needs_repaint = true;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!press_button(event.key.keysym.sym, event.type == SDL_KEYDOWN)) {
                failed = true;
                return false;
            }
            break;
        case SDL_VIDEOEXPOSE:
            needs_repaint = true;
            break;
        }
    }
    return true;
}

// Sends the held record's fields again, pad included. Until the demo's first record is due, that
// is the pen-up run_panel_window put there.
static bool write_held_demo_record()
{
    touch_sample held = record_sample(demo_held);
    return write_touch_record(held.pressure, held.x, held.y, held.pad);
}

// Sends this tick's records: the demo's when one is due, the pen's when it
// is down (or was, briefly, since the last record), else a pen-up record.
static bool send_records(const window_settings &settings, int64_t now)
{
    char reading[96];
    if (demo_playing) {
        // The demo's pen is held where its last record put it, as a mouse
        // button is; a record of pressure 0 lifts it.
        bool sent = false;
        // Sends every record due by now, so a demo denser than the rate sends several in one tick.
        // At the end of a round the start moves on by the round's length, not to the present time,
        // so the rounds do not drift.
        while (demo_round_start + demo.records[demo_next].time_us <= now) {
            demo_held = demo.records[demo_next];
            if (!write_held_demo_record())
                return false;
            sent = true;
            if (++demo_next == demo.records.size()) {
                demo_next = 0;
                demo_round_start += demo_round_us;
            }
        }
        // With nothing due, the held record is repeated, so the stream goes on between the demo's
        // records.
        if (!sent && !write_held_demo_record())
            return false;
        int held_pressure = record_sample(demo_held).pressure, held_x = record_sample(demo_held).x,
            held_y = record_sample(demo_held).y;
        demo_pen_shown = held_pressure != 0;
        demo_column = column_of_raw_x(held_x);
        demo_row = row_of_raw_y(held_y);
        if (demo_pen_shown)
            snprintf(reading, sizeof reading, "demo: raw %d,%d pressure %d", held_x, held_y,
                     held_pressure);
        else
            snprintf(reading, sizeof reading, "demo: pen up, raw %d,%d", held_x, held_y);
        if (reading != last_reading)
            needs_repaint = true;
        last_reading = reading;
        return true;
    }
    if (pen_down || tap_pending) {
        // Cleared before sending, so a quick tap gives one record; a held button goes on through
        // pen_down.
        tap_pending = false;
        // This jitter is the hand's, added whatever the fault. It goes in before the fault, so a
        // jitter fault comes on top of it.
        uint16_t x = jittered(raw_x_of_column(pen_column), settings.jitter, rand());
        uint16_t y = jittered(raw_y_of_row(pen_row), settings.jitter, rand());
        snprintf(reading, sizeof reading, "raw %u,%u pressure %d", x, y, pressure);
        if (reading != last_reading)
            needs_repaint = true;
        last_reading = reading;
        return write_touch_record((uint16_t)pressure, x, y, 0);
    }
    // Pen-ups go out on every tick as well, so a reader gets records while nothing touches.
    snprintf(reading, sizeof reading, "pen up: raw %u,%u", settings.pen_up_x, settings.pen_up_y);
    if (reading != last_reading)
        needs_repaint = true;
    last_reading = reading;
    return write_touch_record(0, settings.pen_up_x, settings.pen_up_y, 0);
}

// Coordinates are panel pixels on the canvas. SDL clips what runs over an edge, as the crosshair's
// square does at column 0.
static void fill(int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_Rect area = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_FillRect(canvas, &area, SDL_MapRGB(canvas->format, r, g, b));
}

// Without a font this draws nothing, and the window works on without its texts. The rendered
// surface is this function's own and must be freed after the copy, or each repaint would leak it.
static void text(const std::string &line, int x, int y, Uint8 r, Uint8 g, Uint8 b)
{
    if (font == nullptr)
        return;
    SDL_Color ink = {r, g, b, 0};
    SDL_Surface *rendered = TTF_RenderText_Blended(font, line.c_str(), ink);
    if (rendered == nullptr)
        return;
    SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
    SDL_BlitSurface(rendered, nullptr, canvas, &at);
    SDL_FreeSurface(rendered);
}

static void crosshair(int column, int row, Uint8 r, Uint8 g, Uint8 b)
{
    fill(0, row, panel_width, 1, r, g, b);
    fill(column, 0, 1, panel_height, r, g, b);
    fill(column - 3, row - 3, 7, 7, r, g, b);
}

// The current cross is black and the others grey. Each line is twice the arm plus 1 pixel long,
// which puts the target's own pixel in the middle.
static void draw_targets()
{
    const std::vector<screen_point> &targets = targets_followed.targets;
    for (size_t t = 0; t < targets.size(); ++t) {
        Uint8 shade = t == targets_followed.current ? 0 : 170;
        fill(targets[t].x - target_cross_arm_px, targets[t].y, 2 * target_cross_arm_px + 1, 1,
             shade, shade, shade);
        fill(targets[t].x, targets[t].y - target_cross_arm_px, 1, 2 * target_cross_arm_px + 1,
             shade, shade, shade);
    }
}

// Draws the whole picture anew from the static state, back to front: a later step covers an
// earlier one, so the order of the calls decides what stays visible.
static void repaint(const window_settings &settings)
{
    fill(0, 0, panel_width, panel_height, 236, 240, 246);
    for (int x = 40; x < panel_width; x += 40)
        fill(x, 0, 1, panel_height, 212, 220, 232);
    for (int y = 40; y < panel_height; y += 40)
        fill(0, y, panel_width, 1, 212, 220, 232);
    // The pen is already within the panel, but a recording can hold raw readings that map outside
    // it, so the demo's place is clamped here.
    if (pen_down)
        crosshair(pen_column, pen_row, 200, 40, 40);
    else if (demo_playing && demo_pen_shown)
        crosshair(clamp(demo_column, 0, panel_width - 1), clamp(demo_row, 0, panel_height - 1), 120,
                  120, 160);

    int readout_x, readout_y;
    if (pen_down)
        readout_place(true, pen_column, pen_row, readout_x, readout_y);
    else
        readout_place(demo_playing && demo_pen_shown, clamp(demo_column, 0, panel_width - 1),
                      clamp(demo_row, 0, panel_height - 1), readout_x, readout_y);
    text(last_reading, readout_x, readout_y, 60, 60, 80);
    text(last_shown, readout_x, readout_y + 16, 60, 60, 80);
    char line[96];
    if (demo_playing)
        text("demo playing: press to take over", 4, 24, 60, 60, 80);
    // Beside touchtargets' bottom-left cross, not over it.
    const int hint_x = targets_drawn ? 20 + target_cross_arm_px + 6 : 4;
    snprintf(line, sizeof line, "left button: touch   wheel: pressure %d", pressure);
    text(line, hint_x, panel_height - 48, 40, 40, 40);
    text(settings.buttons.empty() ? "keys: no buttons (--buttons FIFO)" : "keys 0-9: buttons 0-9",
         hint_x, panel_height - 32, 40, 40, 40);
    if (!settings.buttons.empty())
        text(targets_drawn ? "Return: button 8 (ends touchtargets)"
                           : "Return: button 8 (ends touchtest)",
             hint_x, panel_height - 16, 160, 20, 20);
    // Over the hints, so that every cross shows whole, as on the device.
    if (targets_drawn)
        draw_targets();
    if (scale == 1) {
        SDL_BlitSurface(canvas, nullptr, window, nullptr);
    } else {
        SDL_Rect whole = {0, 0, (Uint16)(panel_width * scale), (Uint16)(panel_height * scale)};
        // SDL_SoftStretch needs both surfaces in one pixel format, which is why the canvas is
        // created with the window's depth and masks.
        SDL_SoftStretch(canvas, nullptr, window, &whole);
    }
    SDL_Flip(window);
    needs_repaint = false;
}

// Releases what has been opened so far and passes the status through, so a failed start can end
// with it at any stage. The font is closed before TTF_Quit, since it must not outlive the library.
// The window's surface is not freed here because it belongs to SDL.
static int finish(int status)
{
    if (font != nullptr)
        TTF_CloseFont(font);
    font = nullptr;
    if (canvas != nullptr)
        SDL_FreeSurface(canvas);
    canvas = nullptr;
    if (TTF_WasInit())
        TTF_Quit();
    SDL_Quit();
    close_device_output(panel);
    close_device_output(buttons);
    return status;
}

// Returns 0 when the window is closed or its time is up, and 1 on a failure. The display check and
// the demo's loading leave nothing to release and return directly; from the opening of the outputs
// on, each exit goes through finish.
int run_panel_window(const window_settings &settings)
{
    std::string error;
    if (!check_display(error)) {
        report(error);
        return 1;
    }
    const int64_t period = 1000000 / settings.rate;
    if (!settings.demo_script.empty()) {
        if (!load_recording(settings.demo_script, period, demo, error)) {
            report(error);
            return 1;
        }
        demo_playing = !demo.records.empty();
        // One period after the last record, so that the next round's first record does not fall on
        // top of it: at 100 records a second, a last record at 490000 gives a round of 500000
        // microseconds.
        if (demo_playing)
            demo_round_us = demo.records.back().time_us + period;
    }
    // Before the demo's first record: pen up.
    encode_record(0, settings.pen_up_x, settings.pen_up_y, 0, demo_held.bytes);
    // Both stand-ins are opened before the window, so that a utility
    // started beside it finds their writer.
    panel.stall_timeout_ms = buttons.stall_timeout_ms = settings.stall_timeout_ms;
    if (!open_device_output(panel, settings.device, settings.make_fifo, error) ||
        (!settings.buttons.empty() &&
         !open_device_output(buttons, settings.buttons, settings.make_fifo, error))) {
        report(error);
        return finish(1);
    }
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        report(std::string("cannot start SDL: ") + SDL_GetError() + " (is DISPLAY right?)");
        return finish(1);
    }
    scale = settings.scale;
    // A depth of 0 asks SDL for the display's own.
    window = SDL_SetVideoMode(panel_width * scale, panel_height * scale, 0, SDL_SWSURFACE);
    if (window != nullptr)
        canvas = SDL_CreateRGBSurface(SDL_SWSURFACE, panel_width, panel_height,
                                      window->format->BitsPerPixel, window->format->Rmask,
                                      window->format->Gmask, window->format->Bmask, 0);
    if (window == nullptr || canvas == nullptr) {
        report(std::string("cannot open the window: ") + SDL_GetError() + " (is DISPLAY right?)");
        return finish(1);
    }
    SDL_WM_SetCaption("touchpanel: Return = button 8", "touchpanel");
    // A missing font is reported but does not end the run, as only the texts need it.
    if (TTF_Init() == 0)
        font = TTF_OpenFont(settings.font_path.c_str(), 11);
    if (font == nullptr)
        report("no hints in the window: cannot open the font " + settings.font_path);
    pressure = settings.pressure;
    // A working copy, because apply_fault changes it with each record and the settings are const.
    fault = settings.fault;
    // The readout's second line maps as the utility does, from a new
    // process's state: the window's first pen-up calibrates it.
    start_mapping_afresh();

    const int64_t started = now_us();
    targets_drawn = settings.targets != 0;
    if (targets_drawn) {
        targets_started_us = started;
        start_target_run(targets_followed, target_layout(settings.targets), default_target_ms, 0);
    }
    const int64_t deadline =
        settings.seconds > 0 ? started + (int64_t)(settings.seconds * 1e6) : -1;
    int64_t next = started;
    int64_t next_repaint = started;
    demo_round_start = started;
    bool failed = false;
    while (take_events(failed)) {
        int64_t now = now_us();
        if (deadline >= 0 && now >= deadline)
            break;
        // A press is taken once its pen-up has outlasted the bounce window,
        // records or none: the followed run looks at its clock each pass.
        if (targets_drawn &&
            check_target_time(targets_followed, (now - targets_started_us) / 1000).step !=
                step_nothing)
            needs_repaint = true;
        if (!send_records(settings, now))
            return finish(1);
        // A change that comes too soon after the last picture is not lost: needs_repaint stays set
        // until a later pass draws it.
        if (needs_repaint && now >= next_repaint) { // at most 50 pictures a second
            repaint(settings);
            next_repaint = now + 20000;
        }
        // Counted from the last planned time, not from now, so the work done in a pass does not
        // slow the rate. At 100 records a second, falling more than 100 ms behind starts the count
        // again from now.
        next += period;
        if (next < now - 10 * period) // far behind (a stall): do not rush to catch up
            next = now;
        sleep_until_us(next);
    }
    return finish(failed ? 1 : 0);
}

// Finds out before SDL starts whether an X display can be reached, so that the user gets a message
// that says what to do. With a video driver other than x11 chosen in the environment, it asks for
// no display.
bool check_display(std::string &error)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || *driver == '\0') {
        // Must come before SDL_Init, which reads this variable. Naming x11 keeps SDL from trying
        // its other drivers.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        driver = "x11";
    }
    if (strcmp(driver, "x11") != 0)
        return true;
    const char *display = getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        error = "no display: DISPLAY is not set, and the window needs an X display. Start it in "
                "a desktop session, or on a virtual screen (xvfb-run touchpanel window ...)";
        return false;
    }
    // A null name makes Xlib take DISPLAY. The connection is only a trial and is closed again; SDL
    // opens its own.
    Display *connection = XOpenDisplay(nullptr);
    if (connection == nullptr) {
        error = std::string("cannot open the display ") + display +
                " (DISPLAY): is its X server running, and may you use it? Set DISPLAY to a "
                "display that works, or use a virtual one (xvfb-run touchpanel window ...)";
        return false;
    }
    XCloseDisplay(connection);
    return true;
}

} // namespace touchpanel
