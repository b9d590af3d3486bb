// touchpanel dump: a recording as text, to read, diff, edit and play again.
#include <stdio.h>

#include <string>
#include <vector>

#include "commands.h"
#include "dump_text.h"
#include "options.h"
#include "recording.h"

// The default of 100 stated here is the starting value of rate in run_dump; change the two
// together.
const char dump_usage[] =
    "usage: touchpanel dump [--rate HZ] RECORDING [TEXT]\n"
    "\n"
    "Prints RECORDING (timed, a plain copy of the node, or text) one record a line:\n"
    "'delay_ms pressure x y pad', then in a comment the time and where the\n"
    "utility shows the record (its own mapping and calibration). The text plays\n"
    "back as it is: touchpanel play DEVICE TEXT. With TEXT, writes it there\n"
    "instead of standard output. The last 8 bytes of each record are not kept.\n"
    "\n"
    "  --rate HZ   how many records a second a plain copy, which has no timing,\n"
    "              is taken to have come at (default 100)\n";

// argv begins after the command's name, hence the loop from 0. The recording is loaded and its
// text made in full before anything is written, so one that cannot be read leaves the target
// untouched.
int run_dump(int argc, char **argv)
{
    unsigned long rate = 100;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(dump_usage, stdout);
            return 0;
        } else if (arg == "--rate" && i + 1 < argc) {
            // Stepping i over the value keeps it from being taken for a file name. A --rate that
            // comes last has no value and falls to the next branch.
            rate = parse_whole(argv[++i], 1000000, "rate", dump_usage);
            if (rate == 0)
                fail_usage("the rate must be at least 1", dump_usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail_usage("unknown option or missing value: " + arg, dump_usage);
        } else {
            // A lone "-" also lands here, as the branch above wants more than one character.
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional.size() > 2)
        fail_usage("give the recording, and at most one file to write the text to", dump_usage);

    recording played;
    std::string error;
    // The rate becomes microseconds a record: 100 gives 10000, 300 gives 3333. A rate of 0 would
    // divide by zero, so it is refused above.
    if (!load_recording(positional[0], 1000000 / (int64_t)rate, played, error)) {
        fprintf(stderr, "touchpanel: %s\n", error.c_str());
        return 1;
    }
    std::string text = dump_recording(played, positional[0]);
    if (positional.size() == 2) {
        if (!write_file_whole(positional[1], text, error)) {
            fprintf(stderr, "touchpanel: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // fwrite may only fill the buffer; the flush brings out a late fault such as a full disk.
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
        perror("touchpanel: cannot write the text");
        return 1;
    }
    return 0;
}
