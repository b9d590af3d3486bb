// One monotonic clock in microseconds for every program, and waits until a
// moment on it.
#ifndef TOUCHTEST_CLOCK_H
#define TOUCHTEST_CLOCK_H

#include <signal.h>
#include <stdint.h>

// Microseconds on the monotonic clock. Waiting until a moment on it, rather
// than for a while, keeps records at a steady rate however long each write
// took.
int64_t now_us();

// Sleeps until `moment_us` on that clock (returns at once when it has passed).
void sleep_until_us(int64_t moment_us);

// The same, but a signal handler that sets `stop` ends the wait early.
// Returns false when it did.
bool sleep_until_us_unless(int64_t moment_us, const volatile sig_atomic_t &stop);

#endif
