// The utility's fixed texts, as it writes them: its messages and the two
// forms of its status line. They are the device's own and are never
// reworded, so the checks that look for them (the manual page's among them)
// take them from this one table.
#ifndef TOUCHTEST_SUPPORT_UTILITY_TEXTS_H
#define TOUCHTEST_SUPPORT_UTILITY_TEXTS_H

struct utility_text {
    const char *text;
    const char *where; // the stream it goes to, or the screen
};

const utility_text utility_texts[] = {
    {"Couldn't initialize SDL", "standard error"},
    {"Couldn't set video mode", "standard error"},
    {"Couldn't open font", "standard error"},
    {"coudln't open /dev/touchscreen/wm97xxx", "standard output"},
    {"SDL_Flip failed", "standard error"},
    {"Touchscreen not pressed", "the screen"},
    {"X:%d,Y:%d,pressure:%d,pad:%d", "the screen"},
};

#endif
