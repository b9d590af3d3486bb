// touchpanel: a stand-in for the touch panel of the handheld, and tools for
// the recordings recorded from it.
//
//   touchpanel [options] DEVICE [SCRIPT]   write records from a script
//   touchpanel window ...                  the panel as a window, by mouse
//   touchpanel record | dump | play | plot recordings
//   touchpanel stats | watch               a panel's figures, its records live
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
    if (strcmp(command, "stats") == 0)
        return run_stats(rest, rest_of);
    if (strcmp(command, "watch") == 0)
        return run_watch(rest, rest_of);
#ifdef TOUCHPANEL_PLOT_COMMAND
    if (strcmp(command, "plot") == 0)
        return run_plot(rest, rest_of);
#endif
#ifdef TOUCHPANEL_WINDOW_COMMAND
    if (strcmp(command, "window") == 0)
        return run_window(rest, rest_of);
#endif
    if (strcmp(command, "plot") == 0 || strcmp(command, "window") == 0) {
        fprintf(stderr,
                "touchpanel: this build has no %s command (the device's build leaves out what "
                "needs SDL or libpng); copy the recording to the desk and run it there\n",
                command);
        return 1;
    }
    if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
        printf("%s\n%s\n%s\n%s\n%s\n%s\n", write_usage, record_usage, dump_usage, play_usage,
               stats_usage, watch_usage);
#ifdef TOUCHPANEL_WINDOW_COMMAND
        printf("%s\n", window_usage);
#endif
#ifdef TOUCHPANEL_PLOT_COMMAND
        printf("%s", plot_usage);
#endif
        return 0;
    }
    // No command: the record writer, whose command line came first.
    return run_write(argc - 1, argv + 1);
}
