// touchpanel: a stand-in for the touch panel of the handheld, and tools for
// the recordings recorded from it.
//
//   touchpanel [options] DEVICE [SCRIPT]   write records from a script
//   touchpanel window ...                  the panel as a window, by mouse
//   touchpanel record | dump | play | plot recordings
#include <stdio.h>
#include <string.h>

#include "commands.h"

int main(int argc, char **argv)
{
    const char *command = argc > 1 ? argv[1] : "";
    int rest = argc - 2;
    char **rest_of = argv + 2;
    if (strcmp(command, "record") == 0)
        return run_record(rest, rest_of);
    if (strcmp(command, "dump") == 0)
        return run_dump(rest, rest_of);
    if (strcmp(command, "play") == 0)
        return run_play(rest, rest_of);
    if (strcmp(command, "plot") == 0)
        return run_plot(rest, rest_of);
    if (strcmp(command, "window") == 0)
        return run_window(rest, rest_of);
    if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
        printf("%s\n%s\n%s\n%s\n%s\n%s", write_usage, window_usage, record_usage, dump_usage,
               play_usage, plot_usage);
        return 0;
    }
    // No command: the record writer, whose command line came first.
    return run_write(argc - 1, argv + 1);
}
