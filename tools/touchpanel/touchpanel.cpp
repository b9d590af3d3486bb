// touchpanel: a stand-in for the touch panel's driver.
//
// Writes 16-byte touch records into the stand-in device node (a FIFO that the
// sandbox shows the utility at /dev/touchscreen/wm97xx) from a text script,
// and pen-up records at a steady rate between the scripted ones and after
// them, as a panel that reports continuously does.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "script.h"

static const char usage_text[] =
    "usage: touchpanel [--rate HZ] [--pen-up X,Y] [--loop | --once] DEVICE [SCRIPT]\n"
    "\n"
    "Writes 16-byte touch records to DEVICE, the stand-in panel's FIFO (or a file).\n"
    "SCRIPT has one record a line, 'delay_ms pressure x y pad' ('#' starts a\n"
    "comment; - reads standard input). Between the scripted records, and after\n"
    "them until stopped, pen-up records go out at a steady rate.\n"
    "\n"
    "  --rate HZ      pen-up records a second (default 100; 0 sends none)\n"
    "  --pen-up X,Y   the raw x and y that a pen-up record carries (default 0,0)\n"
    "  --loop         play the script again and again\n"
    "  --once         end after the script instead of going on with pen-ups\n";

[[noreturn]] static void fail_usage(const std::string &message)
{
    fprintf(stderr, "touchpanel: %s\n\n%s", message.c_str(), usage_text);
    exit(2);
}

static struct timespec now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

static struct timespec later(struct timespec t, long long nanoseconds)
{
    nanoseconds += t.tv_nsec;
    t.tv_sec += (time_t)(nanoseconds / 1000000000LL);
    t.tv_nsec = (long)(nanoseconds % 1000000000LL);
    return t;
}

static bool before(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

static void sleep_until(const struct timespec &t)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

static int device_fd = -1;
static const char *device_path = "";

static void write_record(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad)
{
    uint8_t bytes[16];
    encode_record(pressure, x, y, pad, bytes);
    // 16 bytes to a FIFO go in whole (they are below PIPE_BUF).
    if (write(device_fd, bytes, sizeof bytes) != (ssize_t)sizeof bytes) {
        fprintf(stderr, "touchpanel: cannot write a record to %s: %s\n", device_path,
                strerror(errno));
        exit(1);
    }
}

static unsigned long parse_whole(const char *text, unsigned long limit, const char *what)
{
    char *end = nullptr;
    errno = 0;
    unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value > limit || text[0] == '-')
        fail_usage(std::string("bad ") + what + " '" + text + "': a whole number from 0 to " +
                   std::to_string(limit));
    return value;
}

int main(int argc, char **argv)
{
    unsigned long rate = 100;
    uint16_t pen_up_x = 0, pen_up_y = 0;
    bool loop = false, once = false;
    std::vector<std::string> positional;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(usage_text, stdout);
            return 0;
        } else if (arg == "--rate" && i + 1 < argc) {
            rate = parse_whole(argv[++i], 100000, "rate");
        } else if (arg == "--pen-up" && i + 1 < argc) {
            std::string value = argv[++i];
            size_t comma = value.find(',');
            if (comma == std::string::npos)
                fail_usage("bad pen-up '" + value + "': give it as X,Y");
            pen_up_x = (uint16_t)parse_whole(value.substr(0, comma).c_str(), 65535, "pen-up x");
            pen_up_y = (uint16_t)parse_whole(value.substr(comma + 1).c_str(), 65535, "pen-up y");
        } else if (arg == "--loop") {
            loop = true;
        } else if (arg == "--once") {
            once = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional.size() > 2)
        fail_usage("give the device and at most one script");
    if (loop && once)
        fail_usage("--loop and --once exclude each other");

    std::vector<script_record> script;
    if (positional.size() == 2) {
        std::string error;
        if (!load_script(positional[1], script, error)) {
            fprintf(stderr, "touchpanel: %s\n", error.c_str());
            return 2;
        }
        if (loop && script.empty())
            fail_usage("--loop needs a script with at least one record");
    }

    // Read-write, so that opening a FIFO does not wait for the utility, and so
    // that the utility never sees EOF while this writer runs.
    device_path = positional[0].c_str();
    struct stat about;
    if (stat(device_path, &about) == 0 && (S_ISFIFO(about.st_mode) || S_ISCHR(about.st_mode)))
        device_fd = open(device_path, O_RDWR | O_NOCTTY);
    else // a file to keep the stream in
        device_fd = open(device_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (device_fd < 0) {
        fprintf(stderr,
                "touchpanel: cannot open %s: %s\n"
                "  (make the FIFO first, e.g. mkfifo %s)\n",
                device_path, strerror(errno), device_path);
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);

    const long long period = rate ? 1000000000LL / (long long)rate : 0;
    struct timespec next_pen_up = later(now(), period);
    do {
        for (const script_record &record : script) {
            struct timespec due = later(now(), (long long)record.delay_ms * 1000000LL);
            while (period && before(next_pen_up, due)) {
                sleep_until(next_pen_up);
                write_record(0, pen_up_x, pen_up_y, 0);
                next_pen_up = later(next_pen_up, period);
            }
            sleep_until(due);
            write_record(record.pressure, record.x, record.y, record.pad);
            next_pen_up = later(due, period);
        }
    } while (loop);

    if (once)
        return 0;
    if (!period) {
        // Nothing more to send, but stay: the FIFO keeps a writer, so the
        // utility waits for a record instead of reading EOF.
        for (;;)
            pause();
    }
    for (;;) {
        sleep_until(next_pen_up);
        write_record(0, pen_up_x, pen_up_y, 0);
        next_pen_up = later(next_pen_up, period);
    }
}
