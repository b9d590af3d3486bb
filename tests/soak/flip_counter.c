/* Preload library for the soak: counts the utility's passes by its calls of
 * SDL_Flip (one a pass) and adds the count to the file named by
 * TOUCHTEST_FLIP_COUNT_FILE when the process ends. Each flip goes on to the
 * real SDL_Flip unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef int flip_function(void *screen);

static unsigned long long flips;

int SDL_Flip(void *screen)
{
    static flip_function *real_flip;
    if (real_flip == NULL)
        real_flip = (flip_function *)dlsym(RTLD_NEXT, "SDL_Flip");
    ++flips;
    return real_flip != NULL ? real_flip(screen) : -1;
}

__attribute__((destructor)) static void write_count(void)
{
    const char *path = getenv("TOUCHTEST_FLIP_COUNT_FILE");
    if (path == NULL || flips == 0)
        return;
    FILE *out = fopen(path, "a");
    if (out != NULL) {
        fprintf(out, "%llu\n", flips);
        fclose(out);
    }
}
