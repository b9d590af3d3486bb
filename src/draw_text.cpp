#include "draw_text.h"

#include <string.h>

TTF_Font *font = NULL;

void draw_text(SDL_Surface *target, const char *text, int x, int y, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_Color color = {r, g, b, 0};
    SDL_Surface *rendered = TTF_RenderText_Blended(font, text, color);
    SDL_Rect destination = {(Sint16)x, (Sint16)y, 0, 0};
    // A failed render leaves `rendered` null; the blit refuses it and
    // freeing it does nothing, so nothing is drawn and nothing leaks.
    SDL_BlitSurface(rendered, NULL, target, &destination);
    SDL_FreeSurface(rendered);
}

// 1 when some pixel of `surface` (32 bits with an alpha channel, as the
// blended renderer makes it) has a non-zero coverage.
static int has_covered_pixel(SDL_Surface *surface)
{
    if (surface->format->BytesPerPixel != 4 || surface->format->Amask == 0)
        return 1; // not a coverage surface: nothing to judge by
    int covered = 0;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h && !covered; ++y) {
        const Uint32 *row = (const Uint32 *)((const Uint8 *)surface->pixels + y * surface->pitch);
        for (int x = 0; x < surface->w && !covered; ++x)
            covered = (row[x] & surface->format->Amask) != 0;
    }
    SDL_UnlockSurface(surface);
    return covered;
}

int font_draws_status_text()
{
    static const char characters[] = "Touchscreen not pressed"
                                     "X:,Y:,pressure:,pad:" // the pressed line's letters
                                     "0123456789-";
    SDL_Color black = {0, 0, 0, 0};
    for (const char *c = characters; *c != '\0'; ++c) {
        if (*c == ' ' || strchr(characters, *c) != c)
            continue; // the space draws nothing; the rest once each
        // A font without the character still draws ink: its box for a
        // missing glyph. So the font must name a glyph of its own for it.
        if (!TTF_GlyphIsProvided(font, (Uint16)(unsigned char)*c))
            return 0;
        char text[2] = {*c, '\0'};
        SDL_Surface *rendered = TTF_RenderText_Blended(font, text, black);
        int draws = rendered != NULL && has_covered_pixel(rendered);
        SDL_FreeSurface(rendered);
        if (!draws)
            return 0;
    }
    return 1;
}
