// The one clock of the tests, the soak and the benchmark: the monotonic
// clock, which no change of the wall-clock time moves.
#ifndef TOUCHTEST_SUPPORT_MONOTONIC_CLOCK_H
#define TOUCHTEST_SUPPORT_MONOTONIC_CLOCK_H

// Nanoseconds and milliseconds on the monotonic clock.
long long now_ns();
long long now_ms();

// A pause between two looks at something awaited (never a wait in itself:
// waits are bounded and say what they waited for, see waits.h).
void pause_ms(int ms);
void pause_ns(long long ns);

// Sleeps until `moment_ns` on the monotonic clock (returns at once when it
// has passed).
void sleep_until_ns(long long moment_ns);

#endif
