// touchtest: shows where the touch panel says it is being touched.
//
// Brings up SDL, the 320 x 240 screen, the first joystick (the device's
// buttons), the font and the touch device, then repeats one pass until a quit
// has been seen: take all queued events, wait a little for the panel and map
// the touch record that comes, and repaint the screen with one status line.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "draw_text.h"
#include "quit_event.h"
#include "touch_sample.h"

// Releases what start-up acquired and ends the process. `screen` may be
// null; the font is closed only when it was opened.
[[noreturn]] static void shut_down(SDL_Surface *screen, int status)
{
    SDL_FreeSurface(screen);
    if (font != NULL)
        TTF_CloseFont(font);
    SDL_Quit();
    exit(status);
}

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed. Left
// closed, the first descriptor that a library opens would take its place:
// the X connection as descriptor 2 would receive our messages, and SDL_Quit
// would then wait for an answer that never comes.
static void keep_standard_descriptors_open()
{
    for (;;) {
        int fd = open("/dev/null", O_RDWR);
        if (fd < 0)
            return;
        if (fd > 2) {
            close(fd);
            return;
        }
    }
}

// SDL_Init stops at the first subsystem that fails and leaves the ones after
// it down. Bringing each up on its own keeps a failing one (the timer's
// thread, say) from taking the joystick with it, and with the joystick
// button 8, the device's only way to quit. The video left down is brought up
// by setting the mode.
static void start_each_sdl_subsystem()
{
    SDL_InitSubSystem(SDL_INIT_TIMER);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
}

int main(int, char **)
{
    SDL_Surface *screen;
    int touch_fd;
    SDL_Event event;
    touch_sample sample = {};
    char status_text[1024];

    keep_standard_descriptors_open();

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        fputs("Couldn't initialize SDL", stderr);
        start_each_sdl_subsystem();
    }

    screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (screen == NULL) {
        fputs("Couldn't set video mode", stderr);
        shut_down(NULL, 1);
    }

    SDL_JoystickOpen(0); // SDL_Quit closes it
    TTF_Init();
    font = TTF_OpenFont("./arial.ttf", 12);
    // A font that opens may still have no glyphs to draw (a file cut short
    // keeps its tables): it would show a blank screen as if all were well.
    if (font != NULL && !font_draws_status_text()) {
        TTF_CloseFont(font);
        font = NULL;
    }
    if (font == NULL) {
        fputs("Couldn't open font", stderr);
        shut_down(screen, 1);
    }

    touch_fd = open_touch_device();
    if (touch_fd < 0) {
        puts("coudln't open /dev/touchscreen/wm97xxx");
        shut_down(screen, 1);
    }

    while (!quit_requested) {
        while (SDL_PollEvent(&event))
            check_quit_event(&event);

        // Waits at most touch_wait_ms for the panel: while it streams, the
        // loop keeps the panel's pace; while it is silent or gone, a pass
        // goes on without a record, so the screen is painted and a quit is
        // taken within a few passes.
        int record_arrived = read_touch_sample(touch_fd, &sample);
        map_touch_sample(&sample, record_arrived);
        compose_status_text(status_text, sizeof status_text, &sample);

        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 255, 255, 255));
        draw_text(screen, status_text, 0, 10, 0, 0, 0);
        if (SDL_Flip(screen) < 0)
            fputs("SDL_Flip failed", stderr);
    }

    shut_down(screen, 0);
}
