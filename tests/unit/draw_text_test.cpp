// Text drawn with the real font onto a 320 x 240 16-bit surface, as the
// utility's screen is.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>

#include "draw_text.h"

namespace
{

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
        target = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xf800, 0x07e0, 0x001f, 0);
        ASSERT_NE(target, nullptr);
        white = SDL_MapRGB(target->format, 255, 255, 255);
        SDL_FillRect(target, nullptr, white);
    }
    void TearDown() override
    {
        SDL_FreeSurface(target);
        if (font)
            TTF_CloseFont(font);
        font = nullptr;
        TTF_Quit();
        SDL_Quit();
    }
    Uint16 pixel(int x, int y) const
    {
        return ((const Uint16 *)target->pixels)[y * target->pitch / 2 + x];
    }
    // The box around every pixel that is no longer white; empty: left > right.
    void ink_box(int &left, int &top, int &right, int &bottom) const
    {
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
    EXPECT_LE(top, 10 + TTF_FontAscent(font)) << "the line must start near row 10";
    EXPECT_LE(bottom, 10 + TTF_FontHeight(font));
    EXPECT_LE(left, 2) << "the line must start at column 0";
    EXPECT_LT(right, 200) << "a short line stays well inside the screen";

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
    SDL_FillRect(target, nullptr, white);
    draw_text(target, "X:1", 40, 100, 0, 0, 0);
    int left1, top1, right1, bottom1;
    ink_box(left1, top1, right1, bottom1);
    EXPECT_EQ(left1 - left0, 40);
    EXPECT_EQ(top1 - top0, 90);
    EXPECT_EQ(right1 - right0, 40);
    EXPECT_EQ(bottom1 - bottom0, 90);
}

TEST_F(draw_text_on_screen, wide_line_is_clipped_at_the_right_edge)
{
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
    EXPECT_EQ(black_pixels, 0);
}

} // namespace
