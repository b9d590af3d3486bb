/* Preload library for the tests: makes SDL_Flip fail, as a display that has
 * gone bad would, while the file named by TOUCHTEST_FLIP_FAILS_WHILE exists.
 * A failed flip shows nothing and returns -1; otherwise the real SDL_Flip
 * runs. The test creates and removes the file while the utility waits for a
 * record, so it knows which passes' flips failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

typedef int flip_function(void *screen);

int SDL_Flip(void *screen)
{
    static flip_function *real_flip;
    const char *trigger = getenv("TOUCHTEST_FLIP_FAILS_WHILE");
    if (trigger != NULL && access(trigger, F_OK) == 0)
        return -1;
    if (real_flip == NULL)
        real_flip = (flip_function *)dlsym(RTLD_NEXT, "SDL_Flip");
    return real_flip != NULL ? real_flip(screen) : -1;
}
