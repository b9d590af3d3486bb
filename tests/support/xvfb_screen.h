// The device's screen on a virtual X server (xvfb-screen beside this file:
// Xvfb at 320 x 240, 16 bits, -noreset), one for each test that needs one.
#ifndef TOUCHTEST_SUPPORT_XVFB_SCREEN_H
#define TOUCHTEST_SUPPORT_XVFB_SCREEN_H

#include <sys/types.h>

#include <string>

struct xvfb_server {
    pid_t pid = -1;
    std::string display; // ":N"
};

// Starts a server and waits, at most 10 s, until it accepts connections.
// Returns false with `error` set.
bool start_xvfb(xvfb_server &server, std::string &error);
void stop_xvfb(xvfb_server &server);

#endif
