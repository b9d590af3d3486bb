// touchpanel write: 16-byte records into the stand-in panel from a text
// script, and pen-up records at a steady rate between the scripted ones and
// after them, as a panel that reports continuously does.
#include <unistd.h>

#include <string>
#include <vector>

#include "io.h"
#include "options.h"
#include "recording.h"

namespace touchpanel
{

static device_output device;

static void write_record(const script_record &record)
{
    uint8_t bytes[16];
    encode_script_record(record, bytes);
    std::string error;
    if (!write_device(device, bytes, sizeof bytes, error)) {
        report(error);
        _exit(1);
    }
}

static int run_write(const option_values &values)
{
    const unsigned long rate = (unsigned long)number_of(values, opt_rate);
    const bool loop = flag(values, opt_loop), once = flag(values, opt_once),
               hold = flag(values, opt_hold);
    if (loop && once)
        usage_error("--loop and --once exclude each other");

    std::vector<script_record> script;
    if (values.arguments.size() == 2) {
        std::string error;
        if (!load_script(values.arguments[1], script, error)) {
            report(error);
            return 1;
        }
        if (loop && script.empty())
            usage_error("--loop needs a script with at least one record");
    }

    std::string error;
    device.stall_timeout_ms = (int)number_of(values, opt_stall_timeout) * 1000;
    if (!open_device_output(device, values.arguments[0], flag(values, opt_make_fifo), error)) {
        report(error);
        return 1;
    }

    // What goes out between the scripted records: a pen-up record, or with
    // --hold the last scripted one again.
    script_record between = {0, 0, point_x_of(values, opt_pen_up), point_y_of(values, opt_pen_up),
                             0, {}};
    const int64_t period = rate ? 1000000 / (int64_t)rate : 0;
    int64_t next_pen_up = now_us() + period;
    do {
        for (const script_record &record : script) {
            int64_t due = now_us() + (int64_t)record.delay_ms * 1000;
            while (period && next_pen_up < due) {
                sleep_until_us(next_pen_up);
                write_record(between);
                next_pen_up += period;
            }
            sleep_until_us(due);
            write_record(record);
            next_pen_up = due + period;
            if (hold)
                between = record;
        }
    } while (loop);

    if (once) {
        // Records still in a FIFO when it closes are lost.
        const bool drained = drain_device_output(device, 16, error);
        close_device_output(device);
        if (!drained)
            report(error);
        return drained ? 0 : 1;
    }
    if (!period) {
        // Nothing more to send, but stay: the FIFO keeps a writer, so the
        // utility waits for a record instead of reading EOF.
        for (;;)
            pause();
    }
    for (;;) {
        sleep_until_us(next_pen_up);
        write_record(between);
        next_pen_up += period;
    }
}

const command write_command = {
    "write",
    "DEVICE [SCRIPT]",
    1,
    2,
    "give the device to write to, and at most one script",
    "write records from a script, pen-ups between",
    "Writes 16-byte touch records to DEVICE: the stand-in panel's FIFO, a character\n"
    "device, or - for standard output. SCRIPT has one record a line, 'delay_ms\n"
    "pressure x y pad' ('#' starts a comment; - reads standard input). Between the\n"
    "scripted records, and after them until stopped, pen-up records go out at a\n"
    "steady rate, as from a panel that reports all the time.",
    {
        {opt_rate, "pen-up records a second (0 sends none)"},
        {opt_pen_up, "the raw x and y that a pen-up record carries"},
        {opt_hold, "between the scripted records repeat the last one (a pen held "
                   "where it is) instead of sending pen-ups; the script lifts the "
                   "pen with a line of pressure 0"},
        {opt_loop, "play the script again and again"},
        {opt_once, "end after the script instead of going on with pen-ups"},
        {opt_stall_timeout, "give up when nobody has read DEVICE for S seconds while it "
                            "is full (0 waits for ever)"},
        {opt_make_fifo, "make DEVICE as a FIFO when it is not there (it stays)"},
    },
    run_write,
};

} // namespace touchpanel
