/*
 * Reads and sleeps on the monotonic clock; sleeps resume after a signal.
 */
#include "monotonic_clock.h"

#include <errno.h>
#include <time.h>

long long now_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long now_ms()
{
    return now_ns() / 1000000;
}

void pause_ns(long long ns)
{
    struct timespec t = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    // nanosleep leaves the remaining time in t, so a repeat sleeps only the rest.
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {
    }
}

void pause_ms(int ms)
{
    pause_ns((long long)ms * 1000000);
}

void sleep_until_ns(long long moment_ns)
{
    struct timespec t = {(time_t)(moment_ns / 1000000000LL), (long)(moment_ns % 1000000000LL)};
    // The moment is absolute, so t can be reused unchanged.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}
