/*
 * Reads a live touch device for a limited time and builds in memory the recording that its records
 * make. read_device_for opens the input, then loops: wait_within turns the deadline into the wait
 * for one read, and a record that arrives is encoded onto the data. The header from
 * live_recording_header goes in front when the first record comes.
 */
#include "live_reading.h"

#include <unistd.h>

#include "clock.h"
#include "evdev_source.h"
#include "io.h"
#include "process.h"
#include "recording.h"

namespace touchpanel
{

bool wait_within(int64_t deadline, int &wait_ms)
{
    if (deadline < 0)
        return true;
    const int64_t left = deadline - now_us();
    if (left <= 0)
        return false;
    // Rounded up, so 1500 us left becomes 2 ms and 1 us becomes 1 ms; rounding down would turn the
    // last part of a millisecond into a wait of 0.
    const int left_ms = (int)((left + 999) / 1000);
    if (wait_ms < 0 || left_ms < wait_ms)
        wait_ms = left_ms;
    return true;
}

std::string live_recording_header(const live_input &input, recording_format format)
{
    if (format == recording_plain)
        return recording_header(recording_plain);
    if (input.evdev)
        return timed_recording_header(
            recording_device_of(input.source.frames, input.source.facts.name));
    return timed_recording_header(input.reader.device);
}

bool read_device_for(const std::string &path, double seconds, std::string &data, std::string &name,
                     std::string &notes, std::string &error)
{
    data.clear();
    notes.clear();
    int fd = open_device_input(path, name, error);
    if (fd < 0)
        return false;
    live_input input;
    if (!open_live_input(fd, name, false, input, error)) {
        if (fd != STDIN_FILENO)
            close(fd);
        return false;
    }
    // Ctrl-C ends the reading, and what came is judged.
    stop_on_signals();
    const int64_t deadline = seconds > 0 ? now_us() + (int64_t)(seconds * 1e6) : -1;
    size_t records = 0;
    bool failed = false;
    while (!stop_requested) {
        // Set anew each round, because wait_within only ever shortens a limit.
        int wait_ms = -1;
        if (!wait_within(deadline, wait_ms))
            break;
        timed_record record;
        int got = read_live_input(input, wait_ms, record, error);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        // Neither a record nor the end: go round again, past the checks of the signal and the
        // deadline.
        if (got != 1)
            continue;
        if (records == 0)
            data = live_recording_header(input, recording_timed);
        data += encode_timed_record(record, recording_timed);
        ++records;
    }
    // Taken before close_live_input, while the source is still open.
    if (input.evdev)
        notes = evdev_source_notes(input.source);
    close_live_input(input);
    if (fd != STDIN_FILENO)
        close(fd);
    if (failed)
        return false;
    if (records == 0) {
        error = "no record came from " + name +
                (stop_requested ? " before the reading was stopped" : "") +
                ": nothing to judge (touchpanel watch " + path + " shows what comes)";
        return false;
    }
    return true;
}

} // namespace touchpanel
