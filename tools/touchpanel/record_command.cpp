// touchpanel record: keeps what a touch device node delivers, with the time
// each record arrived, as a recording file.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "clock.h"
#include "commands.h"
#include "options.h"
#include "recording.h"

const char record_usage[] =
    "usage: touchpanel record [--plain] [--seconds S] [--records N] DEVICE RECORDING\n"
    "\n"
    "Reads 16-byte records from DEVICE (the panel's node, or the stand-in's FIFO)\n"
    "until it ends (EOF: the last writer has gone), SIGINT or SIGTERM arrives, or\n"
    "a limit is reached, and saves them with the time of each one in RECORDING. The\n"
    "file appears only once the recording is complete.\n"
    "\n"
    "  --plain        no timing: the bytes as the node gave them, the same as\n"
    "                 'cat DEVICE > RECORDING' on the device\n"
    "  --seconds S    stop after S seconds (counted from the start)\n"
    "  --records N    stop after N records\n";

// Set by the signal handler and read by the recording loop; volatile sig_atomic_t is the type a
// handler may write while other code is interrupted.
static volatile sig_atomic_t stop_requested = 0;

// Only sets the flag, as little else may be done inside a handler. The loop sees it at its next
// turn and goes on to save what has come.
static void request_stop(int)
{
    stop_requested = 1;
}

// Takes the arguments after the command's name, so argv[0] is already one of them. Records are
// gathered in memory and written in one go at the end, so the time limit, the record limit, a
// signal and the end of the input all lead to the same saving code. Returns 0 once the file is
// written and 1 on a failure.
int run_record(int argc, char **argv)
{
    bool plain = false;
    double seconds = 0;
    unsigned long limit = 0;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but stands last fails this test and falls through to the
        // "missing value" message below, so argv is not read past its end.
        bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            fputs(record_usage, stdout);
            return 0;
        } else if (arg == "--plain") {
            plain = true;
        } else if (arg == "--seconds" && has_value) {
            seconds = parse_positive(argv[++i], 86400 * 365, "seconds", record_usage);
        } else if (arg == "--records" && has_value) {
            limit = parse_whole(argv[++i], 1000000000UL, "records", record_usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is one character long, so it is not taken for an option and counts as a
            // positional argument.
            fail_usage("unknown option or missing value: " + arg, record_usage);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        fail_usage("give the device to read and the recording file to write", record_usage);
    const std::string &device = positional[0], &output = positional[1];

    // Not blocking: a FIFO without a writer yet must not hold up the time
    // limit; poll() waits for the records.
    int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fprintf(stderr, "touchpanel: cannot open %s: %s\n", device.c_str(), strerror(errno));
        return 1;
    }
    struct sigaction stop = {};
    stop.sa_handler = request_stop; // no SA_RESTART: poll() returns
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    const int64_t started = now_us();
    // Counted from the start of the run and not from the first record, so the limit also ends a
    // run in which nothing arrives. -1 stands for no limit.
    const int64_t deadline = seconds > 0 ? started + (int64_t)(seconds * 1e6) : -1;
    std::vector<timed_record> records;
    // Holds a record that has come only in part; it keeps its bytes from one turn of the loop to
    // the next.
    uint8_t partial[16];
    size_t partial_length = 0;
    int64_t first_us = -1;
    bool ended = false;
    while (!stop_requested && !ended && (limit == 0 || records.size() < limit)) {
        int wait_ms = -1;
        if (deadline >= 0) {
            int64_t left = deadline - now_us();
            if (left <= 0)
                break;
            // Rounded up to whole milliseconds: with 400 us left, rounding down would give a wait
            // of 0 and the loop would spin until the deadline.
            wait_ms = (int)((left + 999) / 1000);
        }
        struct pollfd ready = {fd, POLLIN, 0};
        int polled = poll(&ready, 1, wait_ms);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0) {
            fprintf(stderr, "touchpanel: cannot wait for %s: %s\n", device.c_str(),
                    strerror(errno));
            return 1;
        }
        // The wait ran out; the next turn finds no time left and leaves the loop.
        if (polled == 0)
            continue;
        // Asks only for the bytes the current record still lacks, so one read never runs into the
        // next record. After 10 bytes the next read asks for 6.
        ssize_t got = read(fd, partial + partial_length, sizeof partial - partial_length);
        int64_t arrived = now_us();
        // The descriptor does not block, so a read may find nothing even after poll() returned;
        // that is no fault and the loop waits again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0) {
            fprintf(stderr, "touchpanel: cannot read %s: %s\n", device.c_str(), strerror(errno));
            return 1;
        }
        if (got == 0) { // the last writer has gone
            ended = true;
            continue;
        }
        partial_length += (size_t)got;
        if (partial_length < sizeof partial)
            continue;
        // Times count from the first whole record, which therefore gets 0. A record's time is that
        // of the read that completed it.
        if (first_us < 0)
            first_us = arrived;
        timed_record record;
        record.time_us = arrived - first_us;
        memcpy(record.bytes, partial, sizeof partial);
        records.push_back(record);
        partial_length = 0;
    }
    close(fd);

    if (partial_length != 0)
        fprintf(stderr, "touchpanel: %s ended inside a record; its %zu bytes are left out\n",
                device.c_str(), partial_length);
    // Returns before anything is written, so a run without records leaves a file already at that
    // path as it was.
    if (records.empty()) {
        fprintf(stderr,
                "touchpanel: no record came from %s, so %s was not written\n"
                "  (is a writer running on it? e.g. touchpanel %s SCRIPT)\n",
                device.c_str(), output.c_str(), device.c_str());
        return 1;
    }
    std::string error;
    if (!write_file_whole(
            output, encode_recording(records, plain ? recording_plain : recording_timed), error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        return 1;
    }
    // The last record's time is the span since the first record, not the length of the run: a
    // single record shows 0.00 s.
    fprintf(stderr, "touchpanel: %zu records in %.2f s saved in %s\n", records.size(),
            (double)records.back().time_us / 1e6, output.c_str());
    return 0;
}
