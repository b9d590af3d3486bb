// What a running process has used, from /proc: processor time, memory, and
// how often its main thread was switched out (each wait in a read or a
// poll that ends is one switch).
#ifndef TOUCHTEST_SUPPORT_PROCESS_STATS_H
#define TOUCHTEST_SUPPORT_PROCESS_STATS_H

#include <sys/types.h>

// Processor time (user and system), in seconds, of the main thread alone
// and of the whole process (all its threads); negative when it cannot be
// read.
double main_thread_cpu_seconds(pid_t pid);
double process_cpu_seconds(pid_t pid);
// The main thread's time on a processor, in nanoseconds, as the scheduler
// counts it (/proc/PID/task/PID/schedstat): exact where the figures above
// come in clock ticks. Negative when it cannot be read.
long long main_thread_run_ns(pid_t pid);

// Voluntary and involuntary context switches of the main thread so far;
// negative when they cannot be read.
long long main_thread_context_switches(pid_t pid);

// The read calls the process has made so far, on every descriptor (syscr
// in /proc/PID/io); negative when it cannot be read.
long long read_calls(pid_t pid);

// A "kB" line of /proc/PID/status, such as "VmRSS" or "VmHWM"; negative
// when it cannot be read.
long status_kb(pid_t pid, const char *field);

#endif
