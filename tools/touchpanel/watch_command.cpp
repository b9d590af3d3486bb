// touchpanel watch: a line for each record as it arrives, for a person at a
// terminal on the device (over ssh or a serial console) or at the desk.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "clock.h"
#include "commands.h"
#include "options.h"
#include "recording.h"
#include "watch_line.h"

const char watch_usage[] =
    "usage: touchpanel watch [--hold] [--records N] [--seconds S] [--outlier-px PX]\n"
    "                        [--rate HZ] [DEVICE|RECORDING|-]\n"
    "\n"
    "Prints a line for each record of the panel as it arrives: the time in seconds\n"
    "since the first record, the raw pressure, x, y and pad, and where the utility\n"
    "shows it (its own mapping and calibration). Reads DEVICE (default\n"
    "/dev/touchscreen/wm97xx, or the stand-in's FIFO), standard input for -\n"
    "(the node's records, or a timed recording), or a recording file. Ends at the\n"
    "end of the input, on SIGINT (Ctrl-C) or SIGTERM, or at a limit.\n"
    "\n"
    "  --hold            add the running figures of the hold under way (its records,\n"
    "                    rate, spread and outliers) and a line when it ends\n"
    "  --records N       stop after N records\n"
    "  --seconds S       stop after S seconds (of the recording's time, for a file)\n"
    "  --outlier-px PX   for --hold: the distance from the hold's median that makes\n"
    "                    a position an outlier (default 10)\n"
    "  --rate HZ         records a second of a plain copy, which has no timing\n"
    "                    (default 100)\n";

static const char default_device[] = "/dev/touchscreen/wm97xx";

static volatile sig_atomic_t stop_requested = 0;

static void request_stop(int)
{
    stop_requested = 1;
}

struct watch_limits {
    unsigned long records = 0; // 0: no limit
    double seconds = 0;        // 0: no limit
};

static bool print_text(const std::string &text, bool flush)
{
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || (flush && fflush(stdout)))
        return false;
    return true;
}

static int output_failed()
{
    fprintf(stderr, "touchpanel watch: cannot write to standard output: %s\n", strerror(errno));
    return 1;
}

// A recording file: its records at their own times, as fast as they print.
static int watch_file(const std::string &path, int64_t plain_period_us, watch_state &state,
                      const watch_limits &limits)
{
    recording played;
    std::string error;
    if (!load_recording(path, plain_period_us, played, error)) {
        fprintf(stderr, "touchpanel watch: %s\n", error.c_str());
        return 1;
    }
    size_t shown = 0;
    for (const timed_record &record : played.records) {
        if (stop_requested || (limits.records && shown == limits.records) ||
            (limits.seconds > 0 && (double)record.time_us / 1e6 > limits.seconds))
            break;
        if (!print_text(watch_record(state, record), false))
            return output_failed();
        ++shown;
    }
    if (fflush(stdout) != 0)
        return output_failed();
    return 0;
}

// A stream (the device node, a FIFO, standard input): records as they
// arrive. A stream that starts with the timed header is a timed recording
// coming through a pipe, and its own times are shown.
static int watch_stream(int fd, const std::string &name, watch_state &state,
                        const watch_limits &limits)
{
    const int64_t started = now_us();
    const int64_t deadline = limits.seconds > 0 ? started + (int64_t)(limits.seconds * 1e6) : -1;
    std::string pending;
    bool decided = false, timed = false;
    int64_t first_us = -1;
    unsigned long shown = 0;
    char buffer[4096];
    for (;;) {
        if (stop_requested || (limits.records && shown >= limits.records))
            break;
        int wait_ms = -1;
        if (deadline >= 0) {
            int64_t left = deadline - now_us();
            if (left <= 0)
                break;
            wait_ms = (int)((left + 999) / 1000);
        }
        struct pollfd ready = {fd, POLLIN, 0};
        int polled = poll(&ready, 1, wait_ms);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0) {
            fprintf(stderr, "touchpanel watch: cannot wait for %s: %s\n", name.c_str(),
                    strerror(errno));
            return 1;
        }
        if (polled == 0)
            continue;
        ssize_t got = read(fd, buffer, sizeof buffer);
        int64_t arrived = now_us();
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0) {
            fprintf(stderr, "touchpanel watch: cannot read %s: %s\n", name.c_str(),
                    strerror(errno));
            return 1;
        }
        if (got == 0) // the last writer has gone
            break;
        pending.append(buffer, (size_t)got);
        if (!decided && pending.size() >= 16) {
            decided = true;
            timed = pending.compare(0, 16, recording_magic, 16) == 0;
            if (timed)
                pending.erase(0, 16);
        }
        if (!decided)
            continue;
        const size_t entry = timed ? 24 : 16;
        size_t used = 0;
        std::string text;
        for (; pending.size() - used >= entry; used += entry) {
            if (limits.records && shown >= limits.records)
                break;
            const unsigned char *bytes = (const unsigned char *)pending.data() + used;
            timed_record record;
            if (timed) {
                uint64_t time = 0;
                for (int b = 7; b >= 0; --b)
                    time = time << 8 | bytes[b];
                record.time_us = (int64_t)time;
                bytes += 8;
            } else {
                if (first_us < 0)
                    first_us = arrived;
                record.time_us = arrived - first_us;
            }
            memcpy(record.bytes, bytes, 16);
            text += watch_record(state, record);
            ++shown;
        }
        pending.erase(0, used);
        if (!print_text(text, true))
            return output_failed();
    }
    size_t left_over = decided ? pending.size() % (timed ? 24 : 16) : pending.size();
    if (left_over != 0 && !(limits.records && shown >= limits.records))
        fprintf(stderr, "touchpanel watch: %s ended inside a record; its %zu bytes are left out\n",
                name.c_str(), left_over);
    return 0;
}

int run_watch(int argc, char **argv)
{
    bool hold = false;
    double outlier_px = 10;
    unsigned long rate = 100;
    watch_limits limits;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            fputs(watch_usage, stdout);
            return 0;
        } else if (arg == "--hold") {
            hold = true;
        } else if (arg == "--records" && has_value) {
            limits.records = parse_whole(argv[++i], 1000000000UL, "records", watch_usage);
        } else if (arg == "--seconds" && has_value) {
            limits.seconds = parse_positive(argv[++i], 86400 * 365, "seconds", watch_usage);
        } else if (arg == "--outlier-px" && has_value) {
            outlier_px = parse_positive(argv[++i], 100000, "outlier distance", watch_usage);
        } else if (arg == "--rate" && has_value) {
            rate = parse_whole(argv[++i], 1000000, "rate", watch_usage);
            if (rate == 0)
                fail_usage("the rate must be at least 1", watch_usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg, watch_usage);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() > 1)
        fail_usage("give at most one device or recording to watch", watch_usage);
    std::string input = positional.empty() ? default_device : positional[0];

    struct sigaction stop = {};
    stop.sa_handler = request_stop; // no SA_RESTART: poll() returns
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    watch_state state;
    start_watching(state, hold, outlier_px);
    if (input == "-")
        return watch_stream(0, "standard input", state, limits);
    struct stat about;
    if (stat(input.c_str(), &about) == 0 && S_ISREG(about.st_mode))
        return watch_file(input, 1000000 / (int64_t)rate, state, limits);
    // Not blocking: a FIFO without a writer yet must not hold up the time
    // limit; poll() waits for the records.
    int fd = open(input.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fprintf(stderr, "touchpanel watch: cannot open %s: %s%s\n", input.c_str(), strerror(errno),
                positional.empty() ? " (is the panel's driver loaded? or name a device or a "
                                     "recording to watch)"
                                   : "");
        return 1;
    }
    int status = watch_stream(fd, input, state, limits);
    close(fd);
    return status;
}
