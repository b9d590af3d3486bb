#include "draw_text.h"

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
