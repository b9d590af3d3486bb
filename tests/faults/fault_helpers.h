// Small helpers shared by the fault tests.
#ifndef TOUCHTEST_FAULT_HELPERS_H
#define TOUCHTEST_FAULT_HELPERS_H

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"

// Processor time (user and system) that the utility's main thread has used,
// in seconds, from /proc/PID/task/PID/stat; negative when it cannot be read.
inline double main_thread_cpu_seconds(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // Fields after the command name, which is in parentheses and may hold
    // spaces: state is field 3, utime 14, stime 15.
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = -1, stime = -1;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14)
            utime = atoll(field.c_str());
        if (number == 15) {
            stime = atoll(field.c_str());
            break;
        }
    }
    if (utime < 0 || stime < 0)
        return -1;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

inline long long monotonic_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Waits until the utility's standard error holds exactly `expected`.
inline testing::AssertionResult error_output_is(const utility_run &run, const std::string &expected,
                                                int timeout_ms = default_wait_ms)
{
    long long deadline = monotonic_ms() + timeout_ms;
    std::string seen;
    do {
        seen = standard_error(run);
        if (seen == expected)
            return testing::AssertionSuccess();
        usleep(5000);
    } while (monotonic_ms() < deadline);
    return testing::AssertionFailure()
           << "waited " << timeout_ms << " ms for standard error to be \"" << expected
           << "\"; it is \"" << seen << "\"";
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
