/*
 * Latches quit events into a flag that the main loop tests each pass.
 */
#include "quit_event.h"

Uint8 quit_requested = 0;

void check_quit_event(const SDL_Event *event)
{
    if (event->type == SDL_JOYBUTTONDOWN && event->jbutton.button == 8)
        quit_requested = 1;
    else if (event->type == SDL_QUIT)
        quit_requested = 1;
}
