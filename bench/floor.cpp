// touchtest-floor: the least that one pass of touchtest can cost.
//
// A pass of the utility must take SDL's events (the joystick's button is
// the device's quit, so the joystick is open and SDL reads it in every
// poll), fill the 320 x 240 16-bit screen white, render its status line
// with TTF_RenderText_Blended, blit it, free it and flip the screen. This
// program does exactly that and nothing else (no device, no formatting, the
// events only taken), with SDL started as the utility starts it, so the
// benchmark can set the utility's cost per pass against it.
//
// usage: touchtest-floor PASSES [TIMED_FROM]
//        touchtest-floor --panel
// The first form runs PASSES passes and then ends, and writes on standard
// output, as key=value lines, the CLOCK_MONOTONIC time at the end of the
// first flip and the wall time per pass of the passes from TIMED_FROM on
// (default 0). The second form also reads one 16-byte record from the panel
// (/dev/touchscreen/wm97xx) before each pass, as a pass of the utility must
// while the panel streams, and runs until SIGTERM; the benchmark's feeder
// then feeds and times it exactly as it does the utility.
// Opens ./arial.ttf at point size 12, as the utility does.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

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

static volatile sig_atomic_t stop_requested = 0;

static void request_stop(int)
{
    stop_requested = 1;
}

int main(int argc, char **argv)
{
    bool panel = argc == 2 && strcmp(argv[1], "--panel") == 0;
    if (!panel && (argc < 2 || argc > 3)) {
        fputs("usage: touchtest-floor PASSES [TIMED_FROM]\n       touchtest-floor --panel\n",
              stderr);
        return 2;
    }
    long passes = panel ? -1 : parse_count(argv[1]);
    long timed_from = argc == 3 ? parse_count(argv[2]) : 0;

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        fprintf(stderr, "touchtest-floor: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (screen == NULL) {
        fprintf(stderr, "touchtest-floor: no 320x240x16 mode: %s (set SDL_VIDEODRIVER?)\n",
                SDL_GetError());
        return 1;
    }
    SDL_JoystickOpen(0); // SDL_Quit closes it
    TTF_Init();
    TTF_Font *font = TTF_OpenFont("./arial.ttf", 12);
    if (font == NULL) {
        fputs("touchtest-floor: cannot open ./arial.ttf (run it in touchtest's build "
              "folder)\n",
              stderr);
        return 1;
    }
    int panel_fd = -1;
    if (panel) {
        panel_fd = open("/dev/touchscreen/wm97xx", O_RDONLY | O_NOCTTY);
        if (panel_fd < 0) {
            perror("touchtest-floor: /dev/touchscreen/wm97xx");
            return 1;
        }
        // Without SA_RESTART: the signal ends a read that waits.
        struct sigaction stop = {};
        stop.sa_handler = request_stop;
        sigaction(SIGTERM, &stop, NULL);
    }
    Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
    SDL_Color black = {0, 0, 0, 0};

    long long timed_start = monotonic_ns();
    unsigned char record[16];
    SDL_Event event;
    for (long pass = 0; panel ? !stop_requested : pass < passes; ++pass) {
        if (pass == timed_from)
            timed_start = monotonic_ns();
        while (SDL_PollEvent(&event)) {
        }
        if (panel && read(panel_fd, record, sizeof record) != (ssize_t)sizeof record)
            continue; // the signal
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
    if (!panel && passes > timed_from)
        printf("pass_ns=%lld\n", (timed_end - timed_start) / (passes - timed_from));

    TTF_CloseFont(font);
    SDL_Quit();
    return 0;
}
