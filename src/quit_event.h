// What ends the run: a press of the device's button 8, or SDL's quit event.
#ifndef TOUCHTEST_QUIT_EVENT_H
#define TOUCHTEST_QUIT_EVENT_H

#include <SDL.h>

extern Uint8 quit_requested; // set once a quit has been seen; never cleared

// Sets `quit_requested` for a press of button 8 of any joystick or for
// SDL_QUIT (which SDL posts on SIGINT and SIGTERM); ignores anything else,
// the release of button 8 included.
void check_quit_event(const SDL_Event *event);

#endif
