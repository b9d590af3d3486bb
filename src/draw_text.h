// Putting one line of text onto a surface with the utility's font.
#ifndef TOUCHTEST_DRAW_TEXT_H
#define TOUCHTEST_DRAW_TEXT_H

#include <SDL.h>
#include <SDL_ttf.h>

// The open font, or null while none is open. Opened and closed by main.
extern TTF_Font *font;

// Renders `text` (Latin-1) in colour (r, g, b) and blends it onto `target`
// with its top-left corner at (x, y); the blit clips it to the target.
// Nothing is kept between calls.
void draw_text(SDL_Surface *target, const char *text, int x, int y, Uint8 r, Uint8 g, Uint8 b);

// Looks at every character that a status line can hold, once each: the
// letters of "Touchscreen not pressed" and of the pressed line, the digits,
// the minus sign, the comma and the colon. Returns 1 when the font has a
// glyph of its own for each of them and each renders a surface with at least
// one covered pixel; 0 when one of them is missing (the font would draw its
// box for a missing glyph instead) or renders blank (a font without
// outlines). The space is left out: it
// is the one character that draws nothing.
int font_draws_status_text();

#endif
