// Small helpers shared by the fault tests.
#ifndef TOUCHTEST_FAULT_HELPERS_H
#define TOUCHTEST_FAULT_HELPERS_H

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "process_stats.h"

// Checks that the utility's loop does not spin for `duration_ms` while the
// screen goes on showing `text`: a pass that gets no record waits out its
// bound, about ten passes a second, where a spinning loop makes tens of
// thousands of read calls a second.
inline testing::AssertionResult keeps_showing_without_spinning(const utility_run &run,
                                                               const std::string &display,
                                                               const std::string &text,
                                                               int duration_ms = 1000)
{
    long long before = read_calls(run.utility_pid), start = now_ms();
    if (before < 0)
        return testing::AssertionFailure()
               << "cannot read /proc/" << run.utility_pid << "/io for the utility's read calls";
    testing::AssertionResult shown = screen_keeps_showing(display, text, duration_ms);
    if (!shown)
        return shown;
    long long reads = read_calls(run.utility_pid) - before;
    double seconds = (double)(now_ms() - start) / 1000.0;
    if (reads > 300 * seconds)
        return testing::AssertionFailure()
               << "the utility made " << reads << " read calls in " << seconds
               << " s without a record: its loop spins instead of waiting for the panel";
    return testing::AssertionSuccess();
}

// A new writer opens the panel after a hang-up (hang_up(devices.touch)), as
// a driver that comes back does; write_record then writes through it.
inline testing::AssertionResult panel_comes_back(stand_in_devices &devices)
{
    devices.touch.fd = open(devices.touch.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (devices.touch.fd < 0)
        return testing::AssertionFailure()
               << "cannot open the stand-in panel " << devices.touch.path
               << " for writing again: " << strerror(errno);
    return testing::AssertionSuccess();
}

// Waits until the utility's standard error is `text` written at least
// `times` times over and nothing else.
inline testing::AssertionResult error_output_holds_at_least(const utility_run &run,
                                                            const std::string &text, size_t times,
                                                            int timeout_ms = default_wait_ms)
{
    std::string seen, why;
    bool only_text = true;
    bool held = wait_until(
        [&] {
            seen = standard_error(run);
            size_t whole = seen.size() / text.size();
            only_text = seen.size() % text.size() == 0;
            for (size_t i = 0; only_text && i < whole; ++i)
                only_text = seen.compare(i * text.size(), text.size(), text) == 0;
            return !only_text || whole >= times;
        },
        timeout_ms, why);
    if (held && only_text)
        return testing::AssertionSuccess();
    if (!only_text)
        return testing::AssertionFailure() << "standard error was to hold only \"" << text
                                           << "\", over and over; it is \"" << seen << "\"";
    return testing::AssertionFailure()
           << "waited " << timeout_ms << " ms for standard error to hold \"" << text << "\" "
           << times << " times" << (why.empty() ? "" : ", but " + why) << "; it is \"" << seen
           << "\"";
}

// Words to put before the utility so that it runs without the capabilities
// that let root ignore file modes, as a normal user would; none for a normal
// user. `before` is shell text run first, in the working directory.
inline std::vector<std::string> as_a_user(const std::string &before = "")
{
    std::string script = before.empty() ? "" : before + " && ";
    if (geteuid() == 0)
        script += "exec setpriv --bounding-set=-all --inh-caps=-all -- \"$0\"";
    else
        script += "exec \"$0\"";
    return {"/bin/sh", "-c", script};
}

#endif
