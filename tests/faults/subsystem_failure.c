/* Preload library for the tests: one of SDL's subsystems fails to start, as
 * the timer does when its thread cannot be made. TOUCHTEST_FAILING_SUBSYSTEM
 * names it: timer, audio, video or joystick. SDL_InitSubSystem, through
 * which SDL_Init starts them all, then behaves as SDL 1.2 does when that
 * subsystem fails: the ones it starts before it (timer, video, audio,
 * joystick, in that order) come up, the failing one and those after it do
 * not, and the result is -1. A call without the failing one is passed on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* SDL 1.2's flags. Its header is not needed for four numbers, and the
 * library is loaded into the sandbox's programs too, which have no SDL. */
enum {
    SDL_INIT_TIMER = 0x1,
    SDL_INIT_AUDIO = 0x10,
    SDL_INIT_VIDEO = 0x20,
    SDL_INIT_JOYSTICK = 0x200,
};
typedef uint32_t Uint32;
typedef int init_function(Uint32 flags);
typedef void set_error_function(const char *format, ...);

static Uint32 failing_subsystem(void)
{
    static const struct {
        const char *name;
        Uint32 flag;
    } names[] = {{"timer", SDL_INIT_TIMER},
                 {"audio", SDL_INIT_AUDIO},
                 {"video", SDL_INIT_VIDEO},
                 {"joystick", SDL_INIT_JOYSTICK}};
    const char *setting = getenv("TOUCHTEST_FAILING_SUBSYSTEM");
    for (size_t i = 0; setting != NULL && i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(setting, names[i].name) == 0)
            return names[i].flag;
    return 0;
}

int SDL_InitSubSystem(Uint32 flags)
{
    static const Uint32 sdl_order[] = {SDL_INIT_TIMER, SDL_INIT_VIDEO, SDL_INIT_AUDIO,
                                       SDL_INIT_JOYSTICK};
    init_function *real_init = (init_function *)dlsym(RTLD_NEXT, "SDL_InitSubSystem");
    Uint32 failing = failing_subsystem();
    if (real_init == NULL)
        return -1;
    if ((flags & failing) == 0)
        return real_init(flags);
    Uint32 before = 0;
    for (size_t i = 0; sdl_order[i] != failing; ++i)
        before |= sdl_order[i];
    if ((flags & before) != 0 && real_init(flags & before) < 0)
        return -1;
    set_error_function *set_error = (set_error_function *)dlsym(RTLD_DEFAULT, "SDL_SetError");
    if (set_error != NULL)
        set_error("the test's preload failed this subsystem");
    return -1;
}
