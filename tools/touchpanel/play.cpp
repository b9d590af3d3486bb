// touchpanel play: a recording into the stand-in panel with its own timing.
#include <signal.h>
#include <stdio.h>

#include <string>

#include "io.h"
#include "options.h"
#include "process.h"
#include "recording.h"

namespace touchpanel
{

// Loads, checks the length, opens the device, plays round by round, then drains and closes. A stop
// by signal counts as success and returns 0. Both arguments are read without a check here, so they
// must be present before the call.
static int run_play(const option_values &values)
{
    const double speed = number_of(values, opt_speed);
    const bool loop = flag(values, opt_loop);
    const int64_t period = plain_period_us(values);
    const std::string &path = values.arguments[1];

    // The whole recording is read and checked before the first record goes out.
    recording played;
    std::string error;
    if (!load_recording(path, period, played, error)) {
        report(error);
        return 1;
    }
    const std::string name = path == "-" ? "standard input" : path;
    if (played.records.empty()) {
        report(name + " has no records to play");
        return 1;
    }
    // Every due time, scaled, must be a moment the clock can name (a crafted
    // time near 10^16 us at --speed 0.001 is not).
    const int64_t round_us = played.records.back().time_us + period;
    const double longest_us = (double)round_us / speed;
    // Written as a negated comparison so that a NaN is refused as well as an infinity. The limit
    // of 1e18 stays well below the int64_t maximum of about 9.2e18, which leaves room to add the
    // clock's time. The case above gives 10^19 and is refused.
    if (!(longest_us < 1e18)) {
        char reason[256];
        snprintf(reason, sizeof reason,
                 "%s lasts %.0f s, which at --speed %g would take longer than can be waited for: "
                 "give a higher --speed, or check the recording's times (touchpanel dump)",
                 name.c_str(), (double)round_us / 1e6, speed);
        report(reason);
        return 1;
    }
    device_output device;
    device.stall_timeout_ms = (int)number_of(values, opt_stall_timeout) * 1000;
    if (!open_device_output(device, values.arguments[0], flag(values, opt_make_fifo), error)) {
        report(error);
        return 1;
    }
    // A signal ends the playing between two records.
    stop_on_signals();

    // Due times from the start of each round, so that waits do not add up.
    const int64_t started = now_us();
    int64_t round_start = started;
    size_t sent = 0, rounds = 0;
    do {
        for (const timed_record &record : played.records) {
            // At --speed 2 a record at 500000 us is due 250000 us into the round. The break leaves
            // only the inner loop; the outer condition then sees stop_requested and ends the
            // playing.
            if (!sleep_until_us_unless(round_start + (int64_t)((double)record.time_us / speed),
                                       stop_requested))
                break;
            if (!write_device(device, record.bytes, sizeof record.bytes, error)) {
                report(error);
                return 1;
            }
            ++sent;
        }
        // A round cut short is not counted, though its records are in `sent`.
        if (!stop_requested)
            ++rounds;
        // The next round is placed from the planned start, not from the clock, so a late write in
        // one round does not push back those after it.
        round_start += (int64_t)((double)round_us / speed);
    } while (loop && !stop_requested);
    // Records still in a FIFO when it closes are lost: played means read.
    const bool drained = drain_device_output(device, sizeof(timed_record::bytes), error);
    close_device_output(device);
    if (!drained) {
        report(error);
        return 1;
    }

    if (!flag(values, opt_quiet)) {
        char summary[512];
        double seconds = (double)(now_us() - started) / 1e6;
        // Without --loop and without a stop exactly one full round was played, so `sent` equals
        // the size of the recording and the shorter sentence holds.
        if (loop || stop_requested)
            snprintf(summary, sizeof summary,
                     "played %zu records (%zu whole rounds of %zu) of %s into %s in %.2f s%s", sent,
                     rounds, played.records.size(), name.c_str(), device.path.c_str(), seconds,
                     stop_requested ? ", then stopped by a signal" : "");
        else
            snprintf(summary, sizeof summary, "played the %zu records of %s into %s in %.2f s",
                     sent, name.c_str(), device.path.c_str(), seconds);
        report(summary);
    }
    return 0;
}

// The options that run_play asks for by name are all listed here; a new one read there needs an
// entry here too.
const command play_command = {
    "play",
    "DEVICE RECORDING",
    2,
    2,
    "give the device to write to and the recording to play",
    "play a recording into a device at its own times",
    "Writes the records of RECORDING (timed, a plain copy of the node, or text; -\n"
    "reads standard input) to DEVICE (a FIFO, a character device, or - for standard\n"
    "output) at the times they were recorded, and nothing else: the pen-up records\n"
    "are those of the recording. Ends after the last record (closing DEVICE, so\n"
    "that a recorder on it ends too), or on a signal (SIGINT, SIGTERM, SIGHUP,\n"
    "SIGQUIT or SIGPIPE), and says what it played.",
    {
        {opt_speed, "F times as fast (0.5: half as fast)"},
        {opt_loop, "again and again, the next round one record interval after "
                   "the last record"},
        {opt_rate, "records a second of a plain copy, which has no timing", 1},
        {opt_stall_timeout, "give up when nobody has read DEVICE for S seconds while it "
                            "is full (0 waits for ever)"},
        {opt_make_fifo, "make DEVICE as a FIFO when it is not there (it stays)"},
        {opt_quiet, "do not say what was played"},
    },
    run_play,
};

} // namespace touchpanel
