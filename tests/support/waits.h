// Bounded waits that keep the utility's liveness in view: every wait of the
// kit looks, each time round, whether a utility that a test started has
// ended without the test having seen it end, and then fails at once, saying
// how it ended and what it wrote, instead of waiting out its time for a
// screen or a reader that can no longer come.
#ifndef TOUCHTEST_SUPPORT_WAITS_H
#define TOUCHTEST_SUPPORT_WAITS_H

#include <functional>
#include <string>

// How long a test waits for something the utility should do before it fails.
constexpr int default_wait_ms = 10000;

// How often a wait looks: without pause for the first `spin_ns` (for waits
// that time something closely), then every `every_ns`.
struct wait_pace {
    long long spin_ns = 0;
    long long every_ns = 5000000;
};

// Looks at `done` until it holds (true). False when `timeout_ms` pass first,
// with `why` empty, or at once when a watched utility has ended, with `why`
// saying so (see utility_run.h).
bool wait_until(const std::function<bool()> &done, int timeout_ms, std::string &why,
                wait_pace pace = wait_pace());

#endif
