// touchtest-bench-feeder: runs one command (the utility, or the floor) in
// touchtest's sandbox and feeds it touch records through the stand-in panel.
//
// The feeder makes the two FIFOs (touch panel and buttons), keeps them open
// for writing, starts touchtest-sandbox with them, and then, depending on the
// mode, writes records as fast as the utility takes them (timing the passes
// and reading the utility's memory on the way), or at a fixed rate (checking
// that none stay queued), or only waits for the command to end. It ends the
// utility with SIGTERM and counts the passes exactly: every pass reads one
// record, so the passes are the records written less those still queued in
// the FIFO when the utility has gone.
//
// Results go to standard output as key=value lines; the benchmark's driver
// script reads them.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

static const char usage_text[] =
    "usage: touchtest-bench-feeder --sandbox PATH [MODE] [-- COMMAND [ARG...]]\n"
    "\n"
    "Runs COMMAND in touchtest-sandbox with a stand-in touch panel and buttons.\n"
    "Modes:\n"
    "  --records N [--warmup W] [--rss-at K]...\n"
    "        W records, then N more as fast as they are taken, timing the N\n"
    "        (pass_ns); at K records in all, the command's VmRSS and VmHWM\n"
    "  --rate HZ --seconds S [--pass-ns P]\n"
    "        records at HZ a second for S seconds; reports how soon each was\n"
    "        taken (percentiles), how many were not taken before the next was\n"
    "        due (late), the most found queued, and how many were still\n"
    "        queued P ns (one pass) after the last\n"
    "  --first-flip\n"
    "        two records queued before the start; the time until both are\n"
    "        taken (start-up, first pass and its flip)\n"
    "  --wait\n"
    "        feeds nothing and waits for the command to end by itself (the floor)\n"
    "Then the utility is sent SIGTERM and given records until it ends.\n"
    "  --no-buttons  no button FIFO: SDL finds no joystick, no stub is preloaded\n";

// The record every pass shows: pressed at the middle of the panel. The
// floor renders the status line the utility makes of it.
static const uint16_t record_fields[4] = {500, 2075, 2075, 7}; // pressure, x, y, pad

static int touch_fd = -1;
static long long records_written = 0;
static pid_t sandbox_pid = -1; // bwrap, our child
static pid_t command_pid = -1; // the command inside, as bwrap reports it
static int sandbox_status = -1;
// How long the waits for the utility look at the FIFO without sleeping.
static long long spin_ns = 1000000LL;

[[noreturn]] static void fail(const std::string &message)
{
    fprintf(stderr, "touchtest-bench-feeder: %s\n", message.c_str());
    if (sandbox_pid > 0)
        kill(sandbox_pid, SIGKILL);
    exit(1);
}

static long long monotonic_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void sleep_ns(long long ns)
{
    struct timespec t = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {
    }
}

static void sleep_until_ns(long long when)
{
    struct timespec t = {(time_t)(when / 1000000000LL), (long)(when % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// Bytes written into the touch FIFO and not yet read by the utility.
static long long queued_records()
{
    int bytes = 0;
    if (ioctl(touch_fd, FIONREAD, &bytes) != 0)
        fail(std::string("FIONREAD on the touch FIFO failed: ") + strerror(errno));
    return bytes / 16;
}

static bool sandbox_ended()
{
    if (sandbox_status >= 0)
        return true;
    int status;
    pid_t got = waitpid(sandbox_pid, &status, WNOHANG);
    if (got == sandbox_pid) {
        sandbox_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    return false;
}

static void write_records(long long count)
{
    static std::vector<uint8_t> batch;
    const long long per_batch = 256;
    if (batch.empty()) {
        batch.assign((size_t)per_batch * 16, 0);
        for (long long i = 0; i < per_batch; ++i)
            memcpy(&batch[(size_t)i * 16], record_fields, sizeof record_fields);
    }
    while (count > 0) {
        size_t bytes = (size_t)(count < per_batch ? count : per_batch) * 16;
        size_t done = 0;
        while (done < bytes) {
            ssize_t put = write(touch_fd, &batch[done], bytes - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                fail(std::string("cannot write to the touch FIFO: ") + strerror(errno));
            done += (size_t)put;
        }
        records_written += (long long)(bytes / 16);
        count -= (long long)(bytes / 16);
    }
}

// Waits until the utility has taken every record written so far. Polls: a
// FIFO tells its writer nothing when the reader takes bytes. The first
// `spin_ns` are polled without sleeping, so that short waits are timed
// closely; after that it sleeps between looks.
static void wait_until_taken(double timeout_s, const char *while_doing)
{
    long long start = monotonic_ns();
    long long deadline = start + (long long)(timeout_s * 1e9);
    while (queued_records() > 0) {
        long long now = monotonic_ns();
        if (now - start < spin_ns)
            continue;
        if (sandbox_ended())
            fail(std::string("the command ended (status ") + std::to_string(sandbox_status) +
                 ") before it took all records, " + while_doing +
                 "; run it by hand in the sandbox to see why");
        if (now > deadline)
            fail(std::string("the records were not taken within ") +
                 std::to_string((int)timeout_s) + " s, " + while_doing +
                 "; is the command reading /dev/touchscreen/wm97xx?");
        sleep_ns(20000);
    }
}

// How long after `written` the utility took the record then written (the
// FIFO empty again), or -1 when it was still queued `limit` ns after. Looks
// without pause for the first `spin_ns`, then every 20 us.
static long long time_to_take(long long written, long long limit)
{
    for (;;) {
        long long queued = queued_records();
        long long now = monotonic_ns();
        if (queued == 0)
            return now - written;
        if (now - written >= limit)
            return -1;
        if (now - written >= spin_ns)
            sleep_ns(20000);
    }
}

// "VmRSS" or "VmHWM" of the command, in kB.
static long memory_kb(const char *field)
{
    std::string path = "/proc/" + std::to_string(command_pid) + "/status";
    FILE *status = fopen(path.c_str(), "r");
    if (status == NULL)
        fail("cannot read " + path + ": " + strerror(errno));
    char line[256];
    long kb = -1;
    size_t length = strlen(field);
    while (fgets(line, sizeof line, status))
        if (strncmp(line, field, length) == 0 && line[length] == ':')
            kb = strtol(line + length + 1, NULL, 10);
    fclose(status);
    if (kb < 0)
        fail(std::string("no ") + field + " in " + path);
    return kb;
}

// Ends the utility: SIGTERM makes SDL queue SDL_QUIT, which the next pass
// takes from the queue; that pass and the one under way each need a record
// before the utility gets to its quit test, so one record at a time is given
// whenever the FIFO is empty, until the utility has ended.
static void end_utility(double timeout_s)
{
    if (kill(command_pid, SIGTERM) != 0 && errno != ESRCH)
        fail(std::string("cannot signal the command: ") + strerror(errno));
    long long deadline = monotonic_ns() + (long long)(timeout_s * 1e9);
    while (!sandbox_ended()) {
        if (queued_records() == 0)
            write_records(1);
        if (monotonic_ns() > deadline)
            fail("the command did not end within " + std::to_string((int)timeout_s) +
                 " s of SIGTERM");
        sleep_ns(200000);
    }
}

static void wait_for_end(double timeout_s)
{
    long long deadline = monotonic_ns() + (long long)(timeout_s * 1e9);
    while (!sandbox_ended()) {
        if (monotonic_ns() > deadline)
            fail("the command did not end within " + std::to_string((int)timeout_s) + " s");
        sleep_ns(1000000);
    }
}

// With two or more processors, keeps the feeder on one of them and the
// command on the others: the feeder looks at the FIFO without sleeping in
// places, and a woken utility must not have to wait for it to yield.
static cpu_set_t command_cpus;
static bool pin_cpus()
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
    cpu_set_t feeder_cpu;
    CPU_ZERO(&feeder_cpu);
    CPU_SET(mine, &feeder_cpu);
    return sched_setaffinity(0, sizeof feeder_cpu, &feeder_cpu) == 0;
}

static std::string make_fifo(const std::string &dir, const char *name)
{
    std::string path = dir + "/" + name;
    if (mkfifo(path.c_str(), 0600) != 0)
        fail("cannot make the FIFO " + path + ": " + strerror(errno));
    return path;
}

// Reads bwrap's {"child-pid": N} from its info descriptor.
static pid_t read_child_pid(int info_fd)
{
    std::string text;
    char chunk[256];
    while (text.find('}') == std::string::npos) {
        ssize_t got = read(info_fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            fail("the sandbox did not report the command's pid (did bwrap start? run "
                 "touchtest-sandbox by hand to see)");
        text.append(chunk, (size_t)got);
    }
    size_t key = text.find("\"child-pid\"");
    size_t colon = key == std::string::npos ? key : text.find(':', key);
    if (colon == std::string::npos)
        fail("unexpected info from bwrap: " + text);
    return (pid_t)strtol(text.c_str() + colon + 1, NULL, 10);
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
    long long records = -1, warmup = 0, rate = 0, seconds = 0, pass_ns = 0;
    bool first_flip = false, wait_only = false, buttons = true;
    std::vector<long long> rss_at;
    std::vector<char *> command;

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
    int modes = (records >= 0) + (rate > 0) + first_flip + wait_only;
    if (sandbox.empty() || command.empty() || modes != 1 || (rate > 0 && seconds <= 0)) {
        fprintf(stderr, "touchtest-bench-feeder: give the sandbox, one mode and a command\n\n%s",
                usage_text);
        return 2;
    }

    char dir_template[] = "/tmp/touchtest-bench.XXXXXX";
    if (mkdtemp(dir_template) == NULL)
        fail(std::string("cannot make a folder in /tmp: ") + strerror(errno));
    std::string dir = dir_template;
    std::string touch_path = make_fifo(dir, "touch");
    std::string buttons_path = make_fifo(dir, "buttons");
    // Read-write: opening does not wait for the reader, and the reader never
    // sees EOF while the feeder lives.
    touch_fd = open(touch_path.c_str(), O_RDWR | O_CLOEXEC);
    int buttons_fd = open(buttons_path.c_str(), O_RDWR | O_CLOEXEC);
    if (touch_fd < 0 || buttons_fd < 0)
        fail(std::string("cannot open the FIFOs: ") + strerror(errno));
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_TIMERSLACK, 1UL); // wake on time: the waits here are short

    if (first_flip)
        write_records(2);

    int info[2];
    if (pipe2(info, O_CLOEXEC) != 0)
        fail(std::string("cannot make a pipe: ") + strerror(errno));
    bool pinned = pin_cpus();
    if (!pinned) // one processor: looking without pause would starve the command
        spin_ns = 0;
    long long started = monotonic_ns();
    sandbox_pid = fork();
    if (sandbox_pid < 0)
        fail(std::string("cannot fork: ") + strerror(errno));
    if (sandbox_pid == 0) {
        if (pinned)
            sched_setaffinity(0, sizeof command_cpus, &command_cpus);
        dup2(info[1], 3); // dup2 clears close-on-exec on the copy
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        std::vector<char *> args = {(char *)sandbox.c_str(),
                                    (char *)"--touch",
                                    (char *)touch_path.c_str(),
                                    (char *)"--buttons",
                                    (char *)buttons_path.c_str(),
                                    (char *)"--info-fd",
                                    (char *)"3",
                                    (char *)"--"};
        if (!buttons)
            args.erase(args.begin() + 3, args.begin() + 5);
        args.insert(args.end(), command.begin(), command.end());
        args.push_back(NULL);
        execv(args[0], args.data());
        fprintf(stderr, "touchtest-bench-feeder: cannot run %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    close(info[1]);
    command_pid = read_child_pid(info[0]);
    close(info[0]);
    printf("start_ns=%lld\n", started);

    if (wait_only) {
        wait_for_end(600);
    } else if (first_flip) {
        wait_until_taken(600, "at start-up");
        printf("first_flip_ns=%lld\n", monotonic_ns());
        end_utility(600);
    } else if (rate > 0) {
        // After each record, looks until the utility has taken it or the
        // next one is due: the time to take it is the pen's way to the
        // utility, one pass before the screen shows it.
        const long long period = 1000000000LL / rate;
        const long long count = rate * seconds;
        long long most_queued = 0, late = 0, left_after_pass = 0;
        std::vector<long long> taken_after;
        long long start = monotonic_ns() + 10000000LL;
        for (long long i = 0; i < count; ++i) {
            long long due = start + i * period;
            sleep_until_ns(due);
            long long queued = queued_records();
            if (queued > most_queued)
                most_queued = queued;
            long long written = monotonic_ns();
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
        long long timed_start = monotonic_ns();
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
        long long timed_end = monotonic_ns();
        long long total = warmup + records;
        printf("rss_kb_at_%lld=%ld\nhwm_kb_at_%lld=%ld\n", total, memory_kb("VmRSS"), total,
               memory_kb("VmHWM"));
        if (records > 0)
            printf("pass_ns=%lld\n", (timed_end - timed_start) / records);
        end_utility(600);
    }

    printf("passes=%lld\nexit_status=%d\n", records_written - queued_records(), sandbox_status);
    unlink(touch_path.c_str());
    unlink(buttons_path.c_str());
    rmdir(dir.c_str());
    return 0;
}
