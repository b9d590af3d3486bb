// Text drawn with the real font onto a 320 x 240 16-bit surface, as the
// utility's screen is.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>

#include "case_name.h"
#include "draw_text.h"
#include "test_files.h"

namespace
{

// Gives each test a fresh white 16-bit surface and an open font. Tests draw with `draw_text`, then
// read the result back through `pixel` and `ink_box`. `font` is not a member: it is shared with
// the code under test, since `draw_text` takes no font argument, so it must be set before the
// first draw.
class draw_text_on_screen : public testing::Test
{
  protected:
    SDL_Surface *target = nullptr;
    Uint32 white = 0;

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        font = TTF_OpenFont("./arial.ttf", 12);
        ASSERT_NE(font, nullptr) << "arial.ttf must be in the working directory (the build "
                                    "directory): "
                                 << TTF_GetError();
        // The masks give 5 bits to red, 6 to green and 5 to blue, so white is 0xffff, black is 0
        // and full red is 0xf800. The pixel comparisons in the tests rely on these exact values.
        target = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xf800, 0x07e0, 0x001f, 0);
        ASSERT_NE(target, nullptr);
        white = SDL_MapRGB(target->format, 255, 255, 255);
        SDL_FillRect(target, nullptr, white);
    }
    void TearDown() override
    {
        SDL_FreeSurface(target);
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the font may still
        // be null here. It has to be closed before TTF_Quit shuts the library down.
        if (font)
            TTF_CloseFont(font);
        font = nullptr;
        TTF_Quit();
        SDL_Quit();
    }
    // The pitch is in bytes and may include padding, so it is halved to step in 16-bit pixels.
    // With a pitch of 640, pixel (5, 10) is at index 10 * 640 / 2 + 5 = 3205. Coordinates are not
    // checked.
    Uint16 pixel(int x, int y) const
    {
        return ((const Uint16 *)target->pixels)[y * target->pitch / 2 + x];
    }
    // The box around every pixel that is no longer white; empty: left > right.
    void ink_box(int &left, int &top, int &right, int &bottom) const
    {
        // Starts inside out, at 320, 240, -1, -1, so the first inked pixel sets all four edges:
        // ink at (5, 12) alone gives 5, 12, 5, 12. The edges are inclusive.
        left = target->w, top = target->h, right = -1, bottom = -1;
        for (int y = 0; y < target->h; ++y)
            for (int x = 0; x < target->w; ++x)
                if (pixel(x, y) != white) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
    }
};

TEST_F(draw_text_on_screen, text_starts_at_its_position)
{
    draw_text(target, "Touchscreen not pressed", 0, 10, 0, 0, 0);
    int left, top, right, bottom;
    ink_box(left, top, right, bottom);
    ASSERT_GE(right, 0) << "nothing was drawn";
    EXPECT_GE(top, 10) << "nothing may be drawn above row 10";
    // Row 10 is the top of the line, not its baseline, so the tallest glyph may begin up to one
    // ascent lower.
    EXPECT_LE(top, 10 + TTF_FontAscent(font)) << "the line must start near row 10";
    EXPECT_LE(bottom, 10 + TTF_FontHeight(font));
    EXPECT_LE(left, 2) << "the line must start at column 0";
    EXPECT_LT(right, 200) << "a short line stays well inside the screen";

    // Counts only pixels that are exactly 0. Lighter pixels at the edges of a glyph do not count,
    // hence a minimum rather than an exact number.
    int black_pixels = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            black_pixels += pixel(x, y) == 0;
    EXPECT_GT(black_pixels, 30) << "the glyphs' cores must be black";
}

TEST_F(draw_text_on_screen, same_text_moves_with_its_position)
{
    draw_text(target, "X:1", 0, 10, 0, 0, 0);
    int left0, top0, right0, bottom0;
    ink_box(left0, top0, right0, bottom0);
    // Without this refill the second box would enclose both texts and its left and top edges would
    // not move.
    SDL_FillRect(target, nullptr, white);
    draw_text(target, "X:1", 40, 100, 0, 0, 0);
    int left1, top1, right1, bottom1;
    ink_box(left1, top1, right1, bottom1);
    // Comparing both pairs of opposite edges shows that the ink moved by (40 - 0, 100 - 10) and
    // also kept its size.
    EXPECT_EQ(left1 - left0, 40);
    EXPECT_EQ(top1 - top0, 90);
    EXPECT_EQ(right1 - right0, 40);
    EXPECT_EQ(bottom1 - bottom0, 90);
}

TEST_F(draw_text_on_screen, wide_line_is_clipped_at_the_right_edge)
{
    // At 200 letters, anything wider than 1.6 pixels a letter overruns the 320 columns, so ink
    // must reach the last one, 319.
    std::string wide(200, 'W');
    draw_text(target, wide.c_str(), 0, 10, 0, 0, 0);
    int left, top, right, bottom;
    ink_box(left, top, right, bottom);
    EXPECT_EQ(right, 319) << "the line reaches the right edge";
    EXPECT_LE(bottom, 10 + TTF_FontHeight(font)) << "and does not wrap";
}

TEST_F(draw_text_on_screen, colour_is_used)
{
    draw_text(target, "Touchscreen not pressed", 0, 10, 255, 0, 0);
    Uint32 red = SDL_MapRGB(target->format, 255, 0, 0);
    int red_pixels = 0, black_pixels = 0;
    for (int y = 0; y < target->h; ++y)
        for (int x = 0; x < target->w; ++x) {
            red_pixels += pixel(x, y) == red;
            black_pixels += pixel(x, y) == 0;
        }
    EXPECT_GT(red_pixels, 30);
    // Red blended onto white keeps its red part, so a pixel of value 0 could only come from text
    // drawn in black.
    EXPECT_EQ(black_pixels, 0);
}

// --- The font check ---------------------------------------------------------

struct font_check_case {
    const char *what;
    // Puts the font to check at the path given (in a scratch folder).
    void (*make)(const std::string &path);
    int draws; // what font_draws_status_text must say
};

void PrintTo(const font_check_case &c, std::ostream *out)
{
    *out << c.what;
}

// Each font opens, but only the first can draw every status character. The other two fail
// differently: one lacks some characters, the other has them without usable outlines.
const font_check_case font_check_cases[] = {
    {"the_real_font",
     [](const std::string &path) { write_whole_file(path, read_whole_file("./arial.ttf")); }, 1},
    // Draws "Touchscreen not pressed" and none of the pressed line's digits,
    // X, Y, colon, comma, minus or 'a'.
    {"a_font_with_only_the_not_pressed_line",
     [](const std::string &path) {
         write_whole_file(path, read_whole_file(TOUCHTEST_PARTIAL_FONT));
     },
     0},
    // Its tables are whole and its outlines cut off: it opens, and every
    // character renders blank.
    {"the_first_half_of_the_real_font",
     [](const std::string &path) {
         std::string whole = read_whole_file("./arial.ttf");
         write_whole_file(path, whole.substr(0, whole.size() / 2));
     },
     0},
};

class font_check : public testing::TestWithParam<font_check_case>
{
};

// Points the shared `font` at the case's file, because `font_draws_status_text` takes no argument
// and examines that font. Only SDL_ttf is started, as rendering a glyph to a surface needs no
// video mode.
TEST_P(font_check, says_whether_the_font_draws_every_status_character)
{
    std::string error, folder = make_scratch_folder("font", &error);
    ASSERT_FALSE(folder.empty()) << error;
    std::string path = folder + "/font.ttf";
    GetParam().make(path);
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    font = TTF_OpenFont(path.c_str(), 12);
    // The folder goes before the assertion, so a font that fails to open leaves no files behind.
    // The open font keeps reading through its own file handle.
    remove_folder(folder);
    ASSERT_NE(font, nullptr) << "each case is a font that opens: " << TTF_GetError();
    // Every case draws the not-pressed line's first letter: the check is
    // to find the characters that are missing, not an empty font.
    SDL_Color black = {0, 0, 0, 0};
    SDL_Surface *letter = TTF_RenderText_Blended(font, "T", black);
    EXPECT_NE(letter, nullptr);
    SDL_FreeSurface(letter);

    EXPECT_EQ(font_draws_status_text(), GetParam().draws);
    TTF_CloseFont(font);
    // Cleared so that no later test finds a pointer to a closed font.
    font = nullptr;
    TTF_Quit();
}

INSTANTIATE_TEST_SUITE_P(draw_text, font_check, testing::ValuesIn(font_check_cases),
                         case_name<font_check_case>{&font_check_case::what});

} // namespace
