#include "targets_run.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <stdlib.h>
#include <string.h>

#include <map>

#include "x11_capture.h"

namespace
{

// Searches the whole text of the stream at each poll, so words written before the call satisfy it
// at once. The last text read stays in seen for the failure message.
testing::AssertionResult stream_holds(const utility_run &run, const std::string &text, bool output,
                                      int timeout_ms)
{
    std::string seen, why;
    if (wait_until(
            [&] {
                seen = output ? standard_output(run) : standard_error(run);
                return seen.find(text) != std::string::npos;
            },
            timeout_ms, why))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    // An empty why is reported as a plain time-out with its length; otherwise the wait's own words
    // go into the message.
    if (!why.empty())
        failure << "while waiting for \"" << text << "\", " << why;
    else
        failure << "waited " << timeout_ms << " ms for \"" << text << "\"";
    return failure << "; standard " << (output ? "output" : "error") << " holds:\n" << seen;
}

TTF_Font *font_at(int points)
{
    // Kept for the life of the process, and reachable to the end of it (a
    // map destroyed at exit would leave its fonts behind as leaks).
    static std::map<int, TTF_Font *> &fonts = *new std::map<int, TTF_Font *>;
    // The map's operator[] inserts a null pointer for a new size, and the reference lets the
    // opened font go straight into the cache. A failed open leaves null there, so the next call
    // tries again.
    TTF_Font *&font = fonts[points];
    if (font == nullptr) {
        // TTF_OpenFont fails before TTF_Init. A failure of either reaches the caller as a null
        // font.
        if (!TTF_WasInit())
            TTF_Init();
        font = TTF_OpenFont(TOUCHTEST_BUILD_DIR "/arial.ttf", points);
    }
    return font;
}

bool is_white(const uint8_t *pixel)
{
    return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}

// What the target screen must show, checked on one capture: an empty
// string when it does, else what is wrong.
std::string target_screen_fault(const rgb_image &shown, screen_point target,
                                const rgb_image &prompt, const std::vector<rgb_image> &countdowns,
                                bool pressing)
{
    // half is how far a bar reaches to either side of its centre line: 0 gives a bar 1 px wide, 1
    // gives 3 px. Pressed at (20, 20), the level bar covers x 12 to 28 and y 19 to 21.
    const int arm = 8, half = pressing ? 1 : 0;
    const uint8_t ink[3] = {0, 0, (uint8_t)(pressing ? 255 : 0)};
    // The square goes one pixel past the arms, so an arm drawn too long or too wide is seen. It is
    // read without clipping: the target has to lie at least 9 px inside the picture.
    for (int y = target.y - arm - 1; y <= target.y + arm + 1; ++y)
        for (int x = target.x - arm - 1; x <= target.x + arm + 1; ++x) {
            bool on_cross = (abs(y - target.y) <= half && abs(x - target.x) <= arm) ||
                            (abs(x - target.x) <= half && abs(y - target.y) <= arm);
            const uint8_t *pixel = shown.at(x, y);
            bool inked = memcmp(pixel, ink, 3) == 0;
            if (on_cross != inked || (!on_cross && !is_white(pixel)))
                return "the pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") should be " + (on_cross ? "the cross's" : "white");
        }
    screen_point text_at, count_at = {0, 0};
    if (!find_picture(shown, prompt, text_at))
        return "the prompt is not shown";
    const rgb_image *countdown = nullptr;
    // find_picture gives the first place from the top, and that place must begin lower than the
    // prompt does. The first countdown that fits is taken, so the order of the list matters.
    for (const rgb_image &c : countdowns)
        if (find_picture(shown, c, count_at) && count_at.y > text_at.y) {
            countdown = &c;
            break;
        }
    if (countdown == nullptr)
        return "no countdown \"N s left\" under the prompt";
    // The cross's square was checked pixel by pixel above, and the two texts matched exactly, so
    // leaving out these three rectangles lets nothing through: a leftover of an earlier screen
    // elsewhere is a fault.
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            bool in_cross = abs(x - target.x) <= arm + 1 && abs(y - target.y) <= arm + 1;
            bool in_text = x >= text_at.x && x < text_at.x + prompt.width && y >= text_at.y &&
                           y < text_at.y + prompt.height;
            bool in_count = x >= count_at.x && x < count_at.x + countdown->width &&
                            y >= count_at.y && y < count_at.y + countdown->height;
            if (!in_cross && !in_text && !in_count && !is_white(shown.at(x, y)))
                return "the pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") is neither the cross's, nor the prompt's, nor the countdown's, nor "
                       "white";
        }
    return "";
}

// Looks in both streams at each poll, so press_answered need not know which of them carries the
// report.
testing::AssertionResult either_stream_holds(const utility_run &run, const std::string &text)
{
    std::string why;
    if (wait_until(
            [&] {
                return standard_output(run).find(text) != std::string::npos ||
                       standard_error(run).find(text) != std::string::npos;
            },
            default_wait_ms, why))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "waited for \"" << text << "\" " << why << "; standard output holds:\n"
           << standard_output(run) << "standard error holds:\n"
           << standard_error(run);
}

} // namespace

bool start_touchtargets(const run_options &options, const std::vector<std::string> &arguments,
                        stand_in_devices *devices, utility_run &run, std::string &error)
{
    // Works on a copy: the caller's options stay as they were, and a program or arguments set in
    // them are replaced.
    run_options targets = options;
    targets.program = TOUCHTEST_BUILD_DIR "/touchtargets";
    targets.arguments = arguments;
    return start_utility(targets, devices, run, error);
}

testing::AssertionResult output_holds(const utility_run &run, const std::string &text,
                                      int timeout_ms)
{
    return stream_holds(run, text, true, timeout_ms);
}

testing::AssertionResult errors_hold(const utility_run &run, const std::string &text,
                                     int timeout_ms)
{
    return stream_holds(run, text, false, timeout_ms);
}

void write_records(stand_in_devices &devices, const std::vector<touch_sample> &records)
{
    // The records are encoded back to back, record r at r * touch_record_size, and handed over in
    // a single write.
    std::vector<uint8_t> bytes(records.size() * touch_record_size);
    for (size_t r = 0; r < records.size(); ++r)
        encode_touch_sample(records[r], &bytes[r * touch_record_size]);
    write_touch_bytes(devices, bytes.data(), bytes.size());
}

testing::AssertionResult press_answered(const utility_run &run, stand_in_devices &devices,
                                        const std::vector<touch_sample> &press, size_t t,
                                        size_t count)
{
    write_records(devices, press);
    // t counts from 0 and the report from 1: t 0 of 5 waits for "target 1 of 5 at". The search
    // covers all earlier output, so a second press for the same target would be met by the first
    // one's line.
    return either_stream_holds(run, "target " + std::to_string(t + 1) + " of " +
                                        std::to_string(count) + " at");
}

// Draws the line, flattens it to 16-bit colour and cuts away the white border. The picture comes
// back empty when the font cannot be opened, the drawing fails or no pixel differs from white;
// find_picture then finds it nowhere.
rgb_image text_picture(const std::string &text, int points, uint8_t r, uint8_t g, uint8_t b)
{
    rgb_image picture;
    TTF_Font *font = font_at(points);
    if (font == nullptr)
        return picture;
    SDL_Color colour = {r, g, b, 0};
    SDL_Surface *line = TTF_RenderText_Blended(font, text.c_str(), colour);
    if (line == nullptr)
        return picture;
    // Blended onto a white 16-bit surface, as the program draws on its screen.
    SDL_Surface *white =
        SDL_CreateRGBSurface(SDL_SWSURFACE, line->w, line->h, 16, 0xf800, 0x07e0, 0x001f, 0);
    // The soft edges of the letters mix with what lies under them, and a new surface is black:
    // without this fill the edges would be wrong and the crop would find no white border.
    SDL_FillRect(white, nullptr, SDL_MapRGB(white->format, 255, 255, 255));
    SDL_BlitSurface(line, nullptr, white, nullptr);
    SDL_FreeSurface(line);
    rgb_image whole;
    whole.width = white->w;
    whole.height = white->h;
    whole.rgb.resize((size_t)white->w * (size_t)white->h * 3);
    // The bounds start inside out, so the first pixel that is not white sets all four. If right is
    // still -1 after the loops, nothing was drawn.
    int left = whole.width, right = -1, top = whole.height, bottom = -1;
    for (int y = 0; y < white->h; ++y)
        for (int x = 0; x < white->w; ++x) {
            uint8_t *pixel = &whole.rgb[((size_t)y * (size_t)white->w + (size_t)x) * 3];
            // The pitch counts bytes and a row may be padded, so half of it, not the width, is the
            // step between rows of 16-bit pixels. White is judged after this conversion: a shade
            // too light for 16 bits counts as background.
            rgb_from_565(((const Uint16 *)white->pixels)[y * white->pitch / 2 + x], pixel);
            if (!is_white(pixel)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    SDL_FreeSurface(white);
    if (right < 0)
        return picture;
    // Both bounds are inside the picture: columns 3 to 12 make a width of 10.
    picture.width = right - left + 1;
    picture.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            picture.rgb.insert(picture.rgb.end(), whole.at(x, y), whole.at(x, y) + 3);
    return picture;
}

// Goes through the places row by row from the top left and stops at the first match; at is left
// alone when there is none.
bool find_picture(const rgb_image &screen, const rgb_image &picture, screen_point &at)
{
    // An empty picture counts as not found, so text that could not be drawn fails a check instead
    // of matching everywhere.
    if (picture.width == 0 || picture.width > screen.width || picture.height > screen.height)
        return false;
    // The first pixel of the picture's top row that is not white anchors
    // the search.
    int anchor = 0;
    // text_picture crops to a row with ink in it, so for its pictures this stops inside the row.
    while (anchor < picture.width && is_white(picture.at(anchor, 0)))
        ++anchor;
    for (int y = 0; y + picture.height <= screen.height; ++y)
        for (int x = 0; x + picture.width <= screen.width; ++x) {
            // The anchor is not white, so on a mostly white screen this one comparison dismisses
            // nearly all places before whole rows are compared.
            if (memcmp(screen.at(x + anchor, y), picture.at(anchor, 0), 3) != 0)
                continue;
            bool same = true;
            for (int py = 0; py < picture.height && same; ++py)
                same =
                    memcmp(screen.at(x, y + py), picture.at(0, py), (size_t)picture.width * 3) == 0;
            if (same) {
                at = screen_point{x, y};
                return true;
            }
        }
    return false;
}

testing::AssertionResult screen_shows_target(const std::string &display, screen_point target,
                                             const std::string &prompt, int timeout_ms,
                                             bool pressing, int most_seconds)
{
    rgb_image expected_prompt = text_picture(prompt, 12, 0, 0, 0), shown;
    std::vector<rgb_image> countdowns;
    // Counts down so that longer numbers are tried first. The picture of "2 s left" can match
    // inside "12 s left", and the 1 before it would then be reported as a stray pixel.
    for (int n = most_seconds; n >= 0; --n)
        countdowns.push_back(text_picture(std::to_string(n) + " s left", 12, 0, 0, 0));
    // Stays as the reason when no capture succeeds during the whole wait.
    std::string fault = "nothing captured", error, why;
    bool shows = wait_until(
        [&] {
            if (!capture_display(display, shown, error))
                return false;
            fault = target_screen_fault(shown, target, expected_prompt, countdowns, pressing);
            return fault.empty();
        },
        timeout_ms, why, wait_pace{0, 20000000});
    if (shows)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "waited for the cross at (" << target.x << ", " << target.y << ") and \"" << prompt
           << "\": " << (why.empty() ? fault : why) << " " << error
           << ". Shown: " << save_for_inspection(shown, "shown");
}

// Each line is looked for on its own, anywhere on the screen and in its colour. Unlike
// screen_shows_target, this allows other things beside them.
testing::AssertionResult screen_shows_lines(const std::string &display,
                                            const std::vector<shown_line> &lines, int timeout_ms)
{
    std::vector<rgb_image> pictures;
    for (const shown_line &line : lines)
        pictures.push_back(text_picture(line.text, line.points, line.r, line.g, line.b));
    rgb_image shown;
    std::string missing, error, why;
    bool shows = wait_until(
        [&] {
            if (!capture_display(display, shown, error))
                return false;
            // Emptied for each capture: the lines must be there together in one picture, and the
            // message names those the last one lacked.
            missing.clear();
            for (size_t l = 0; l < lines.size(); ++l) {
                screen_point at;
                if (!find_picture(shown, pictures[l], at))
                    missing += " \"" + lines[l].text + "\"";
            }
            return missing.empty();
        },
        timeout_ms, why, wait_pace{0, 20000000});
    if (shows)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "waited for the screen to show" << (missing.empty() ? " its lines" : missing) << ": "
           << why << error << ". Shown: " << save_for_inspection(shown, "shown");
}

testing::AssertionResult press_taken_on_screen(const std::string &display,
                                               stand_in_devices &devices,
                                               const std::vector<touch_sample> &press,
                                               const std::vector<screen_point> &targets, size_t t)
{
    write_records(devices, press);
    // The last press has no next cross, so the verdict is awaited, which makes this fit for runs
    // meant to pass. Before that, t 0 of 5 waits for targets[1] with "2 of 5" in its prompt.
    if (t + 1 >= targets.size())
        return screen_shows_lines(display, {{"PASS", 40, 0, 128, 0}});
    return screen_shows_target(display, targets[t + 1],
                               "touch the cross and lift: " + std::to_string(t + 2) + " of " +
                                   std::to_string(targets.size()));
}
