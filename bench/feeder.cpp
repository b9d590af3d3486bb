// touchtest-bench-feeder: runs one command (the utility, or the floor) in
// touchtest's sandbox and feeds it touch records through the stand-in panel.
//
// The stand-ins, the start in the sandbox and the waits are the test kit's
// (tests/support), so the benchmark drives the utility exactly as the tests
// do. Depending on the mode, the feeder writes records as fast as the
// utility takes them (timing the passes and reading the utility's memory on
// the way), or at a fixed rate (checking that none stay queued), or leaves
// the panel silent and then hangs it up (reading the processor time the
// utility uses meanwhile), or only waits for the command to end. It ends the
// utility with SIGTERM and counts the passes exactly: every pass reads one
// record, so the passes are the records written less those still queued in
// the FIFO when the utility has gone.
//
// Results go to standard output as key=value lines, after what the command
// itself wrote there; the benchmark's driver script reads them.
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_events.h"
#include "monotonic_clock.h"
#include "process_stats.h"
#include "stand_ins.h"
#include "utility_run.h"
#include "waits.h"

static const char usage_text[] =
    "usage: touchtest-bench-feeder --sandbox PATH [MODE] [-- COMMAND [ARG...]]\n"
    "\n"
    "Runs COMMAND in touchtest-sandbox with a stand-in touch panel and buttons.\n"
    "Modes:\n"
    "  --records N [--warmup W] [--rss-at K]...\n"
    "        W records, then N more as fast as they are taken, timing the N\n"
    "        (pass_ns) and the processor time of the command's main thread per\n"
    "        record (cpu_ns); at K records in all, its VmRSS and VmHWM\n"
    "  --rate HZ --seconds S [--pass-ns P]\n"
    "        records at HZ a second for S seconds; reports how soon each was\n"
    "        taken (percentiles), how many were not taken before the next was\n"
    "        due (late), the most found queued, and how many were still\n"
    "        queued P ns (one pass) after the last\n"
    "  --idle S\n"
    "        one record, then S seconds of a silent panel, then S seconds after\n"
    "        the panel is hung up (end of file); for each, the processor time\n"
    "        the command used (all its threads, and its main thread alone) and\n"
    "        how often its main thread woke\n"
    "  --first-flip\n"
    "        two records queued before the start; the time until both are\n"
    "        taken (start-up, first pass and its flip)\n"
    "  --wait\n"
    "        feeds nothing and waits for the command to end by itself (the floor)\n"
    "Then the utility is sent SIGTERM and given records until it ends.\n"
    "  --no-buttons  no button FIFO: SDL finds no joystick, no stub is preloaded\n";

// The record every pass shows: pressed at the middle of the panel. The
// floor renders the status line the utility makes of it.
static const touch_sample shown_record = sample_of(500, 2075, 2075, 7);

static stand_in_devices devices;
static utility_run run;
static long long records_written = 0;
// How long the waits for the utility look at the FIFO without sleeping.
static long long spin_ns = 1000000LL;

// What the command wrote, passed on: the floor's figures are on its
// standard output.
static void pass_on_output()
{
    fputs(standard_output(run).c_str(), stdout);
    fputs(standard_error(run).c_str(), stderr);
}

[[noreturn]] static void fail(const std::string &message)
{
    kill_utility(run);
    pass_on_output();
    fprintf(stderr, "touchtest-bench-feeder: %s\n", message.c_str());
    remove_stand_ins(devices);
    exit(1);
}

// Records written into the touch FIFO and not yet read by the utility.
static long long queued_records()
{
    return queued_bytes(devices.touch) / (long long)touch_record_size;
}

static void write_records(long long count)
{
    static std::vector<uint8_t> batch;
    const long long per_batch = 256;
    if (batch.empty()) {
        batch.assign((size_t)per_batch * touch_record_size, 0);
        for (long long i = 0; i < per_batch; ++i)
            encode_touch_sample(shown_record, &batch[(size_t)i * touch_record_size]);
    }
    while (count > 0) {
        long long records = count < per_batch ? count : per_batch;
        std::string error;
        if (!write_stand_in(devices.touch, batch.data(), (size_t)records * touch_record_size, error,
                            600000))
            fail(error);
        records_written += records;
        count -= records;
    }
}

// Waits until the utility has taken every record written so far. Polls: a
// FIFO tells its writer nothing when the reader takes bytes. The first
// `spin_ns` are polled without sleeping, so that short waits are timed
// closely; after that it looks every 20 us.
static void wait_until_taken(int timeout_s, const char *while_doing)
{
    std::string why;
    if (wait_until([] { return queued_records() == 0; }, timeout_s * 1000, why,
                   wait_pace{spin_ns, 20000}))
        return;
    if (!why.empty())
        fail(std::string("the records were not all taken ") + while_doing + ": " + why);
    fail(std::string("the records were not taken within ") + std::to_string(timeout_s) + " s " +
         while_doing + "; is the command reading /dev/touchscreen/wm97xx?");
}

// How long after `written` the utility took the record then written (the
// FIFO empty again), or -1 when it was still queued `limit` ns after. Looks
// without pause for the first `spin_ns`, then every 20 us.
static long long time_to_take(long long written, long long limit)
{
    for (;;) {
        long long queued = queued_records();
        long long now = now_ns();
        if (queued == 0)
            return now - written;
        if (now - written >= limit)
            return -1;
        if (now - written >= spin_ns)
            pause_ns(20000);
    }
}

// "VmRSS" or "VmHWM" of the command, in kB.
static long memory_kb(const char *field)
{
    long kb = status_kb(run.utility_pid, field);
    if (kb < 0)
        fail(std::string("cannot read ") + field + " of pid " + std::to_string(run.utility_pid) +
             " from /proc");
    return kb;
}

// Ends the utility: SIGTERM makes SDL queue SDL_QUIT, which the next pass
// takes from the queue; that pass and the one under way each need a record
// before the utility gets to its quit test, so one record at a time is given
// whenever the FIFO is empty (and the panel not hung up), until the utility
// has ended.
static void end_utility(int timeout_s)
{
    if (kill(run.utility_pid, SIGTERM) != 0 && errno != ESRCH)
        fail(std::string("cannot signal the command: ") + strerror(errno));
    long long deadline = now_ms() + timeout_s * 1000LL;
    while (still_running(run)) {
        if (devices.touch.fd >= 0 && queued_records() == 0)
            write_records(1);
        if (now_ms() > deadline)
            fail("the command did not end within " + std::to_string(timeout_s) + " s of SIGTERM");
        pause_ns(200000);
    }
}

// What the command used over `seconds`, printed as PREFIX_cpu_percent (all
// threads, of one processor), PREFIX_main_cpu_percent and
// PREFIX_wakeups_per_s (the main thread's context switches).
static void measure_idle(const char *prefix, int seconds)
{
    pid_t pid = run.utility_pid;
    double cpu_before = process_cpu_seconds(pid), main_before = main_thread_cpu_seconds(pid);
    long long switches_before = main_thread_context_switches(pid);
    long long start = now_ns();
    // Nothing to wait for but the time; the wait still sees the command end.
    std::string why;
    wait_until([] { return false; }, seconds * 1000, why);
    if (!why.empty())
        fail(std::string("the command ended while the panel was ") + prefix + ": " + why);
    double elapsed = (double)(now_ns() - start) / 1e9;
    double cpu = process_cpu_seconds(pid) - cpu_before;
    double main_cpu = main_thread_cpu_seconds(pid) - main_before;
    long long switches = main_thread_context_switches(pid) - switches_before;
    if (cpu_before < 0 || main_before < 0 || switches_before < 0)
        fail("cannot read the command's times from /proc");
    printf("%s_cpu_percent=%.2f\n%s_main_cpu_percent=%.2f\n%s_wakeups_per_s=%.1f\n", prefix,
           100 * cpu / elapsed, prefix, 100 * main_cpu / elapsed, prefix,
           (double)switches / elapsed);
}

// With two or more processors, keeps the feeder on one of them and the
// command on the others: the feeder looks at the FIFO without sleeping in
// places, and a woken utility must not have to wait for it to yield. The
// command inherits the processors the feeder has when it starts it.
static cpu_set_t feeder_cpu, command_cpus;
static bool plan_cpus()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return false;
    int mine = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            mine = cpu;
    command_cpus = allowed;
    CPU_CLR(mine, &command_cpus);
    CPU_ZERO(&feeder_cpu);
    CPU_SET(mine, &feeder_cpu);
    return true;
}

static long long parse_number(const char *text, const char *what)
{
    char *end = NULL;
    long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) {
        fprintf(stderr, "touchtest-bench-feeder: bad %s '%s': give a whole number\n\n%s", what,
                text, usage_text);
        exit(2);
    }
    return value;
}

int main(int argc, char **argv)
{
    std::string sandbox;
    long long records = -1, warmup = 0, rate = 0, seconds = 0, pass_ns = 0, idle_s = 0;
    bool first_flip = false, wait_only = false, buttons = true;
    std::vector<long long> rss_at;
    std::vector<std::string> command;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--") {
            for (++i; i < argc; ++i)
                command.push_back(argv[i]);
        } else if (arg == "--sandbox" && has_value) {
            sandbox = argv[++i];
        } else if (arg == "--records" && has_value) {
            records = parse_number(argv[++i], "record count");
        } else if (arg == "--warmup" && has_value) {
            warmup = parse_number(argv[++i], "warm-up count");
        } else if (arg == "--rss-at" && has_value) {
            rss_at.push_back(parse_number(argv[++i], "record count"));
        } else if (arg == "--rate" && has_value) {
            rate = parse_number(argv[++i], "rate");
        } else if (arg == "--pass-ns" && has_value) {
            pass_ns = parse_number(argv[++i], "pass time");
        } else if (arg == "--seconds" && has_value) {
            seconds = parse_number(argv[++i], "duration");
        } else if (arg == "--idle" && has_value) {
            idle_s = parse_number(argv[++i], "duration");
        } else if (arg == "--first-flip") {
            first_flip = true;
        } else if (arg == "--no-buttons") {
            buttons = false;
        } else if (arg == "--wait") {
            wait_only = true;
        } else if (arg == "-h" || arg == "--help") {
            fputs(usage_text, stdout);
            return 0;
        } else {
            fprintf(stderr, "touchtest-bench-feeder: unknown option %s\n\n%s", arg.c_str(),
                    usage_text);
            return 2;
        }
    }
    int modes = (records >= 0) + (rate > 0) + (idle_s > 0) + first_flip + wait_only;
    if (sandbox.empty() || command.empty() || modes != 1 || (rate > 0 && seconds <= 0)) {
        fprintf(stderr, "touchtest-bench-feeder: give the sandbox, one mode and a command\n\n%s",
                usage_text);
        return 2;
    }

    std::string error;
    if (!make_stand_ins(devices, error))
        fail(error);
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_TIMERSLACK, 1UL); // wake on time: the waits here are short

    if (first_flip)
        write_records(2);

    bool pinned = plan_cpus();
    if (!pinned) // one processor: looking without pause would starve the command
        spin_ns = 0;
    if (pinned)
        sched_setaffinity(0, sizeof command_cpus, &command_cpus);
    sandbox_request request;
    request.sandbox = sandbox;
    request.buttons = buttons;
    request.command = command;
    long long started = now_ns();
    if (!start_in_sandbox(request, &devices, run, error))
        fail(error + " (run touchtest-sandbox by hand to see why)");
    if (pinned)
        sched_setaffinity(0, sizeof feeder_cpu, &feeder_cpu);
    printf("start_ns=%lld\n", started);

    if (wait_only) {
        if (!wait_for_exit(run, 600000))
            fail("the command did not end within 600 s");
    } else if (first_flip) {
        wait_until_taken(600, "at start-up");
        printf("first_flip_ns=%lld\n", now_ns());
        end_utility(600);
    } else if (idle_s > 0) {
        write_records(1);
        wait_until_taken(600, "at start-up");
        measure_idle("silent", (int)idle_s);
        hang_up(devices.touch);
        measure_idle("eof", (int)idle_s);
        end_utility(600);
    } else if (rate > 0) {
        // After each record, looks until the utility has taken it or the
        // next one is due: the time to take it is the pen's way to the
        // utility, one pass before the screen shows it.
        const long long period = 1000000000LL / rate;
        const long long count = rate * seconds;
        long long most_queued = 0, late = 0, left_after_pass = 0;
        std::vector<long long> taken_after;
        long long start = now_ns() + 10000000LL;
        for (long long i = 0; i < count; ++i) {
            long long due = start + i * period;
            sleep_until_ns(due);
            long long queued = queued_records();
            if (queued > most_queued)
                most_queued = queued;
            long long written = now_ns();
            write_records(1);
            bool last = i + 1 == count;
            long long latency = time_to_take(written, last ? pass_ns : due + period - written);
            if (latency < 0)
                ++late;
            else
                taken_after.push_back(latency);
            if (last && latency < 0)
                left_after_pass = queued_records();
        }
        wait_until_taken(10, "after the writer stopped");
        std::sort(taken_after.begin(), taken_after.end());
        auto percentile = [&](double p) {
            return taken_after.empty() ? -1 : taken_after[(size_t)(p * (taken_after.size() - 1))];
        };
        printf("rate_hz=%lld\nsent=%lld\nmost_queued=%lld\nlate=%lld\nleft_after_pass=%lld\n"
               "taken_p50_ns=%lld\ntaken_p99_ns=%lld\ntaken_max_ns=%lld\n",
               rate, count, most_queued, late, left_after_pass, percentile(0.5), percentile(0.99),
               percentile(1.0));
        end_utility(600);
    } else {
        write_records(warmup);
        wait_until_taken(600, "during the warm-up");
        long long timed_start = now_ns();
        long long run_ns_start = main_thread_run_ns(run.utility_pid);
        long long fed = warmup;
        for (long long at : rss_at) {
            if (at <= fed || at >= warmup + records)
                continue;
            write_records(at - fed);
            fed = at;
            wait_until_taken(600, "before reading the memory use");
            printf("rss_kb_at_%lld=%ld\nhwm_kb_at_%lld=%ld\n", at, memory_kb("VmRSS"), at,
                   memory_kb("VmHWM"));
        }
        write_records(warmup + records - fed);
        wait_until_taken(600, "while feeding");
        long long timed_end = now_ns();
        long long run_ns_end = main_thread_run_ns(run.utility_pid);
        long long total = warmup + records;
        printf("rss_kb_at_%lld=%ld\nhwm_kb_at_%lld=%ld\n", total, memory_kb("VmRSS"), total,
               memory_kb("VmHWM"));
        if (records > 0)
            printf("pass_ns=%lld\n", (timed_end - timed_start) / records);
        if (records > 0 && run_ns_start >= 0 && run_ns_end >= 0)
            printf("cpu_ns=%lld\n", (run_ns_end - run_ns_start) / records);
        end_utility(600);
    }

    fflush(stdout);
    pass_on_output();
    printf("passes=%lld\nexit_status=%d\n", records_written - queued_records(), run.exit_status);
    remove_stand_ins(devices);
    return 0;
}
