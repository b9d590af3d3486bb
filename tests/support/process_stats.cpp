/*
 * Reads a process's counters from text files under /proc, opening the file afresh on each call, so
 * nothing is kept between calls. One helper splits a stat line into fields by position and another
 * looks up a named line in a status file; the public functions build the path and, but for the
 * schedstat and io readers, leave the parsing to these two. A file that cannot be opened, or that
 * lacks the value, gives -1.
 */
#include "process_stats.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// utime + stime of a /proc stat file, in seconds.
static double cpu_seconds_in(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // Fields after the command name, which is in parentheses and may hold
    // spaces: state is field 3, utime 14, stime 15.
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping the parenthesis and the space after it puts the state first, which is why the count
    // starts at 3.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // These stay -1 when the line ends before field 15, so a short line counts as unreadable.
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
    // The kernel counts in clock ticks: at 100 ticks a second, a utime of 150 and an stime of 50
    // give 2.0 seconds.
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// The number after "NAME:" in a /proc status file.
static long long status_value(const std::string &path, const char *name)
{
    std::ifstream in(path);
    size_t length = strlen(name);
    // The name must start the line and be followed by a colon, so "voluntary_ctxt_switches" does
    // not match the "nonvoluntary_ctxt_switches" line.
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return atoll(line.c_str() + length + 1);
    return -1;
}

static std::string proc(pid_t pid)
{
    return "/proc/" + std::to_string(pid);
}

double main_thread_cpu_seconds(pid_t pid)
{
    return cpu_seconds_in(proc(pid) + "/task/" + std::to_string(pid) + "/stat");
}

double process_cpu_seconds(pid_t pid)
{
    return cpu_seconds_in(proc(pid) + "/stat");
}

long long main_thread_run_ns(pid_t pid)
{
    std::ifstream in(proc(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    // The stream's state decides, not the value of ns, since a failed conversion may store 0 in
    // it.
    return in >> ns ? ns : -1;
}

long long main_thread_context_switches(pid_t pid)
{
    std::string path = proc(pid) + "/task/" + std::to_string(pid) + "/status";
    long long voluntary = status_value(path, "voluntary_ctxt_switches");
    long long involuntary = status_value(path, "nonvoluntary_ctxt_switches");
    return voluntary < 0 || involuntary < 0 ? -1 : voluntary + involuntary;
}

long status_kb(pid_t pid, const char *field)
{
    return (long)status_value(proc(pid) + "/status", field);
}

long long read_calls(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "syscr:") == 0)
            return atoll(line.c_str() + 6);
    return -1;
}
