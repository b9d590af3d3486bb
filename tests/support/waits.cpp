/*
 * Polls a condition until it holds, a watched utility ends or the time runs out.
 */
#include "waits.h"

#include "monotonic_clock.h"
#include "utility_run.h"

bool wait_until(const std::function<bool()> &done, int timeout_ms, std::string &why, wait_pace pace)
{
    why.clear();
    long long start = now_ns();
    long long deadline = start + (long long)timeout_ms * 1000000;
    for (;;) {
        if (done())
            return true;
        long long now = now_ns();
        if (now - start < pace.spin_ns)
            continue;
        if (a_watched_run_ended(why))
            return false;
        // Comes after done(), so even a zero timeout gets one look at the condition.
        if (now >= deadline)
            return false;
        pause_ns(pace.every_ns);
    }
}
