/*
 * Checks which SDL events make `check_quit_event` set the global `quit_requested`: a press of
 * joystick button 8, on whichever joystick, or SDL_QUIT. The table feeds hand-built events
 * straight to the function, one per test. Two further tests send sequences, one directly and one
 * through SDL's real queue, to show that later events leave the flag set. The flag outlives each
 * test, so every test sets it to 0 before its first check.
 */
#include <gtest/gtest.h>

#include "case_name.h"

#include <SDL.h>

#include "quit_event.h"

namespace
{

// The event is a union, so it is zeroed first to leave no stray bytes in the fields not set here.
// The state follows from the type: pressed for a button-down event, released for any other.
SDL_Event joystick_button(Uint8 type, Uint8 which, Uint8 button)
{
    SDL_Event event;
    SDL_memset(&event, 0, sizeof event);
    event.type = type;
    event.jbutton.type = type;
    event.jbutton.which = which;
    event.jbutton.button = button;
    event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event of_type(Uint8 type)
{
    SDL_Event event;
    SDL_memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

struct quit_case {
    const char *what;
    SDL_Event event;
    bool quits;
};

// Test names and messages show the case's own words.
void PrintTo(const quit_case &c, std::ostream *out)
{
    *out << c.what;
}

// Buttons 7 and 9 sit on either side of 8 to catch a range test, and the release of 8 catches a
// check that ignores the event type. The first case is named press_of_button_8_0.
const quit_case quit_cases[] = {
    {"press of button 8", joystick_button(SDL_JOYBUTTONDOWN, 0, 8), true},
    {"press of button 8 on another joystick", joystick_button(SDL_JOYBUTTONDOWN, 3, 8), true},
    {"SDL_QUIT", of_type(SDL_QUIT), true},
    {"release of button 8", joystick_button(SDL_JOYBUTTONUP, 0, 8), false},
    {"press of button 7", joystick_button(SDL_JOYBUTTONDOWN, 0, 7), false},
    {"press of button 9", joystick_button(SDL_JOYBUTTONDOWN, 0, 9), false},
    {"press of button 0", joystick_button(SDL_JOYBUTTONDOWN, 0, 0), false},
    {"key press", of_type(SDL_KEYDOWN), false},
    {"mouse button", of_type(SDL_MOUSEBUTTONDOWN), false},
    {"window expose", of_type(SDL_VIDEOEXPOSE), false},
    {"active", of_type(SDL_ACTIVEEVENT), false},
};

class quit_event : public testing::TestWithParam<quit_case>
{
};

TEST_P(quit_event, sets_flag_only_for_button_8_press_or_quit)
{
    const quit_case &c = GetParam();
    quit_requested = 0;
    check_quit_event(&c.event);
    EXPECT_EQ(quit_requested, c.quits ? 1 : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(quit_event_cases, quit_event, testing::ValuesIn(quit_cases),
                         case_name<quit_case>{&quit_case::what});

TEST(quit_event, flag_is_never_cleared)
{
    quit_requested = 0;
    SDL_Event quit = of_type(SDL_QUIT);
    SDL_Event release = joystick_button(SDL_JOYBUTTONUP, 0, 8);
    check_quit_event(&quit);
    check_quit_event(&release);
    EXPECT_EQ(quit_requested, 1);
}

TEST(quit_event, any_of_several_queued_events_can_quit)
{
    // Events as they come off SDL's own queue.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The queue is serviced by the video subsystem, so a mode is set before events are pushed and
    // polled.
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, 0), nullptr) << SDL_GetError();
    SDL_Event queued[] = {joystick_button(SDL_JOYBUTTONDOWN, 0, 3),
                          joystick_button(SDL_JOYBUTTONDOWN, 0, 8),
                          joystick_button(SDL_JOYBUTTONUP, 0, 8)};
    for (SDL_Event &event : queued)
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    quit_requested = 0;
    SDL_Event event;
    int drained = 0;
    while (SDL_PollEvent(&event)) {
        check_quit_event(&event);
        // SDL may queue events of its own, such as activation or expose, so only the joystick
        // events count towards the three pushed.
        if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP)
            ++drained;
    }
    SDL_Quit();
    EXPECT_EQ(drained, 3);
    EXPECT_EQ(quit_requested, 1);
}

} // namespace
