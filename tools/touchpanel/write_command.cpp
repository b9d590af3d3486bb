// The record writer: 16-byte records into the stand-in panel from a text
// script, and pen-up records at a steady rate between the scripted ones and
// after them, as a panel that reports continuously does.
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "clock.h"
#include "commands.h"
#include "device_output.h"
#include "options.h"
#include "script.h"

// Plays a script of timed touch records into a device and fills the gaps, and the time afterwards,
// with repeated records at a fixed rate. run_write parses the options, loads the script, opens the
// device and then runs the timing loop, while write_record encodes and sends each record. Both
// share one static device_output, which has to be opened before the first write. The usage text
// serves --help as well as the usage errors.
const char write_usage[] =
    "usage: touchpanel [--rate HZ] [--pen-up X,Y] [--hold] [--loop | --once]\n"
    "                  [--stall-timeout S] DEVICE [SCRIPT]\n"
    "\n"
    "Writes 16-byte touch records to DEVICE, the stand-in panel's FIFO (or a file).\n"
    "SCRIPT has one record a line, 'delay_ms pressure x y pad' ('#' starts a\n"
    "comment; - reads standard input). Between the scripted records, and after\n"
    "them until stopped, pen-up records go out at a steady rate.\n"
    "\n"
    "  --rate HZ          pen-up records a second (default 100; 0 sends none)\n"
    "  --pen-up X,Y       the raw x and y that a pen-up record carries (default 0,0)\n"
    "  --hold             between the scripted records repeat the last one (a pen\n"
    "                     held where it is) instead of sending pen-ups; the script\n"
    "                     lifts the pen with a line of pressure 0\n"
    "  --loop             play the script again and again\n"
    "  --once             end after the script instead of going on with pen-ups\n"
    "  --stall-timeout S  give up when nobody has read DEVICE for S seconds while\n"
    "                     it is full (default 10; 0 waits for ever)\n";

// Static so that write_record can reach it without a parameter; run_write sets its stall timeout
// before opening it.
static device_output device;

// A failed write ends the process here, so callers have no result to check and the endless loops
// in run_write need no error path. _exit skips the atexit handlers and does not flush stdio
// buffers.
static void write_record(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad)
{
    uint8_t bytes[16];
    encode_record(pressure, x, y, pad, bytes);
    std::string error;
    if (!write_device(device, bytes, sizeof bytes, error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        _exit(1);
    }
}

// Parsing starts at argv[0], so the caller has to pass only what follows the program name. The
// code after each fail_usage call counts on that call not returning: positional[0], for one, is
// read with no further check.
int run_write(int argc, char **argv)
{
    unsigned long rate = 100;
    uint16_t pen_up_x = 0, pen_up_y = 0;
    bool loop = false, once = false, hold = false;
    unsigned long stall_timeout_s = 10;
    std::vector<std::string> positional;

    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the value branches and ends
        // in the unknown-option branch, whose message therefore names both causes.
        bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            fputs(write_usage, stdout);
            return 0;
        } else if (arg == "--rate" && has_value) {
            rate = parse_whole(argv[++i], 100000, "rate", write_usage);
        } else if (arg == "--pen-up" && has_value) {
            parse_point(argv[++i], pen_up_x, pen_up_y, "pen-up", write_usage);
        } else if (arg == "--stall-timeout" && has_value) {
            stall_timeout_s = parse_whole(argv[++i], 86400, "stall timeout", write_usage);
        } else if (arg == "--hold") {
            hold = true;
        } else if (arg == "--loop") {
            loop = true;
        } else if (arg == "--once") {
            // A lone "-" has size 1 and passes as a positional argument, which lets it stand for
            // standard input as the script.
            once = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg, write_usage);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional.size() > 2)
        fail_usage("give the device and at most one script", write_usage);
    if (loop && once)
        fail_usage("--loop and --once exclude each other", write_usage);

    // The script is loaded before the device is opened, so a script that cannot be read ends the
    // run with status 2 and leaves the device untouched; a device that fails to open gives 1.
    std::vector<script_record> script;
    if (positional.size() == 2) {
        std::string error;
        if (!load_script(positional[1], script, error)) {
            fprintf(stderr, "touchpanel: %s\n", error.c_str());
            return 2;
        }
        if (loop && script.empty())
            fail_usage("--loop needs a script with at least one record", write_usage);
    }

    std::string error;
    // With the limit of 86400 passed to the parser, the product is at most 86400000, which fits an
    // int.
    device.stall_timeout_ms = (int)stall_timeout_s * 1000;
    if (!open_device_output(device, positional[0], error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        return 1;
    }

    // What goes out between the scripted records: a pen-up record, or with
    // --hold the last scripted one again.
    script_record between = {0, 0, pen_up_x, pen_up_y, 0};
    // Microseconds between filler records: 100 a second gives 10000. The limit of 100000 on the
    // rate keeps the period at 10 or more, so 0 can only mean that fillers are off.
    const int64_t period = rate ? 1000000 / (int64_t)rate : 0;
    int64_t next_pen_up = now_us() + period;
    do {
        for (const script_record &record : script) {
            // The delay counts from now, after the previous write has finished, so a slow write
            // shifts the rest of the script instead of squeezing its gaps.
            int64_t due = now_us() + (int64_t)record.delay_ms * 1000;
            // Sends the fillers that fall strictly before the record. At a period of 10 ms and a
            // delay of 35 ms they go out about 10, 20 and 30 ms after the previous record.
            while (period && next_pen_up < due) {
                sleep_until_us(next_pen_up);
                write_record(between.pressure, between.x, between.y, between.pad);
                next_pen_up += period;
            }
            sleep_until_us(due);
            write_record(record.pressure, record.x, record.y, record.pad);
            // Restarts the filler rhythm from this record, so the next filler comes a full period
            // after it and not at the old beat.
            next_pen_up = due + period;
            // The held record also carries over into the next pass of --loop and into the endless
            // loop at the end.
            if (hold)
                between = record;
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
        sleep_until_us(next_pen_up);
        write_record(between.pressure, between.x, between.y, between.pad);
        // Advancing from the previous due time, not from the current time, keeps the time spent
        // writing from slowing the rate.
        next_pen_up += period;
    }
}
