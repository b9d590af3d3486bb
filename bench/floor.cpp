// touchtest-floor: the least that one pass of touchtest can cost.
//
// A pass of the utility must fill the 320 x 240 16-bit screen white, render
// its status line with TTF_RenderText_Blended, blit it, free it and flip the
// screen. This program does exactly that and nothing else (no events, no
// device, no formatting), so the benchmark can set the utility's cost per
// pass against it.
//
// usage: touchtest-floor PASSES [TIMED_FROM]
// Runs PASSES passes and then ends. On standard output it writes, as
// key=value lines: the CLOCK_MONOTONIC time at the end of the first flip,
// and the wall time per pass of the passes from TIMED_FROM on (default 0).
// Opens ./arial.ttf at point size 12, as the utility does.
#include <SDL.h>
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// The status line the utility shows for the benchmark feeder's record
// (pressure 500, raw x 2075, raw y 2075, pad 7, no calibration yet): the
// same glyphs, so the same rendering work.
static const char status_line[] = "X:160,Y:120,pressure:500,pad:7";

static long long monotonic_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long parse_count(const char *text)
{
    char *end = NULL;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) {
        fprintf(stderr, "touchtest-floor: '%s' is not a pass count (give a whole number)\n", text);
        exit(2);
    }
    return value;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fputs("usage: touchtest-floor PASSES [TIMED_FROM]\n", stderr);
        return 2;
    }
    long passes = parse_count(argv[1]);
    long timed_from = argc == 3 ? parse_count(argv[2]) : 0;

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "touchtest-floor: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (screen == NULL) {
        fprintf(stderr, "touchtest-floor: no 320x240x16 mode: %s (set SDL_VIDEODRIVER?)\n",
                SDL_GetError());
        return 1;
    }
    TTF_Init();
    TTF_Font *font = TTF_OpenFont("./arial.ttf", 12);
    if (font == NULL) {
        fputs("touchtest-floor: cannot open ./arial.ttf (run it in touchtest's build "
              "folder)\n",
              stderr);
        return 1;
    }
    Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
    SDL_Color black = {0, 0, 0, 0};

    long long timed_start = monotonic_ns();
    for (long pass = 0; pass < passes; ++pass) {
        if (pass == timed_from)
            timed_start = monotonic_ns();
        SDL_FillRect(screen, NULL, white);
        SDL_Surface *text = TTF_RenderText_Blended(font, status_line, black);
        SDL_Rect at = {0, 10, 0, 0};
        SDL_BlitSurface(text, NULL, screen, &at);
        SDL_FreeSurface(text);
        SDL_Flip(screen);
        if (pass == 0)
            printf("first_flip_ns=%lld\n", monotonic_ns());
    }
    long long timed_end = monotonic_ns();
    if (passes > timed_from)
        printf("pass_ns=%lld\n", (timed_end - timed_start) / (passes - timed_from));

    TTF_CloseFont(font);
    SDL_Quit();
    return 0;
}
