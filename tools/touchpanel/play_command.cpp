// touchpanel play: a recording into the stand-in panel with its own timing.
#include <stdio.h>

#include <string>
#include <vector>

#include "clock.h"
#include "commands.h"
#include "device_output.h"
#include "options.h"
#include "recording.h"

// Printed for --help and handed to the parsing helpers for their errors. The defaults it names (1,
// 100 and 10) are set separately at the top of run_play, so change both together.
const char play_usage[] =
    "usage: touchpanel play [--speed F] [--loop] [--rate HZ] [--stall-timeout S]\n"
    "                       DEVICE RECORDING\n"
    "\n"
    "Writes the records of RECORDING (timed, a plain copy of the node, or text) to\n"
    "DEVICE at the times they were recorded, and nothing else: the pen-up\n"
    "records are those of the recording. Ends after the last record (closing\n"
    "DEVICE, so that a recorder on it ends too).\n"
    "\n"
    "  --speed F          F times as fast (0.5: half as fast; default 1)\n"
    "  --loop             again and again, the next round one record interval\n"
    "                     after the last record\n"
    "  --rate HZ          records a second of a plain copy, which has no timing\n"
    "                     (default 100)\n"
    "  --stall-timeout S  give up when nobody has read DEVICE for S seconds while\n"
    "                     it is full (default 10; 0 waits for ever)\n";

// Here argv[0] is already the first argument, not a program name, so the loop starts at 0. Options
// and positional arguments may be mixed in any order.
int run_play(int argc, char **argv)
{
    double speed = 1;
    bool loop = false;
    unsigned long rate = 100, stall_timeout_s = 10;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but stands last matches none of its branches and falls
        // through to the unknown-option message.
        bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            fputs(play_usage, stdout);
            return 0;
        } else if (arg == "--speed" && has_value) {
            speed = parse_positive(argv[++i], 1000, "speed", play_usage);
        } else if (arg == "--loop") {
            loop = true;
        } else if (arg == "--rate" && has_value) {
            rate = parse_whole(argv[++i], 1000000, "rate", play_usage);
            // The rate is a divisor below, so 0 must not get through. A rate above 1000000 would
            // make the period 0.
            if (rate == 0)
                fail_usage("the rate must be at least 1", play_usage);
        } else if (arg == "--stall-timeout" && has_value) {
            stall_timeout_s = parse_whole(argv[++i], 86400, "stall timeout", play_usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg, play_usage);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        fail_usage("give the device to write to and the recording to play", play_usage);

    // The whole recording is read and checked before the first record goes out.
    recording played;
    std::string error;
    // Whole microseconds, rounded down: a rate of 100 gives 10000, a rate of 30 gives 33333.
    const int64_t period = 1000000 / (int64_t)rate;
    if (!load_recording(positional[1], period, played, error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        return 1;
    }
    // Besides telling the user, this keeps back() below from being called on an empty list.
    if (played.records.empty()) {
        fprintf(stderr, "touchpanel: %s has no records to play\n", positional[1].c_str());
        return 1;
    }
    device_output device;
    device.stall_timeout_ms = (int)stall_timeout_s * 1000;
    if (!open_device_output(device, positional[0], error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        return 1;
    }

    // Due times from the start of each round, so that waits do not add up.
    const int64_t round_us = played.records.back().time_us + period;
    int64_t round_start = now_us();
    do {
        for (const timed_record &record : played.records) {
            // Dividing by the speed shortens the wait: at --speed 4 a record at 40000 us is due
            // after 10000 us.
            sleep_until_us(round_start + (int64_t)((double)record.time_us / speed));
            if (!write_device(device, record.bytes, sizeof record.bytes, error)) {
                fprintf(stderr, "touchpanel: %s\n", error.c_str());
                return 1;
            }
        }
        round_start += (int64_t)((double)round_us / speed);
    } while (loop);
    close_device_output(device);
    return 0;
}
