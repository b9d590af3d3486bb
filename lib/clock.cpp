/*
 * Reads and sleeps on CLOCK_MONOTONIC in whole microseconds, so a moment reckoned from now_us()
 * suits either wait.
 */
#include "clock.h"

#include <errno.h>
#include <time.h>

int64_t now_us()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

void sleep_until_us(int64_t moment_us)
{
    struct timespec t;
    t.tv_sec = (time_t)(moment_us / 1000000);
    t.tv_nsec = (long)(moment_us % 1000000) * 1000;
    // The deadline is absolute, so resuming after a signal adds no delay.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

bool sleep_until_us_unless(int64_t moment_us, const volatile sig_atomic_t &stop)
{
    struct timespec t;
    t.tv_sec = (time_t)(moment_us / 1000000);
    t.tv_nsec = (long)(moment_us % 1000000) * 1000;
    while (!stop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
    // Reads false if stop is set, even when the moment was reached.
    return !stop;
}
