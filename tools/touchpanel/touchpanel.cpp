// touchpanel: a stand-in for the touch panel of the handheld, and tools for
// the sessions recorded from it.
//
//   touchpanel [options] DEVICE [SCRIPT]   write records from a script
//   touchpanel window ...                  the panel as a window, by mouse
//   touchpanel record | dump | play | plot sessions
#include <stdio.h>
#include <string.h>

#include "commands.h"

int main(int argc, char **argv)
{
    struct command {
        const char *name;
        int (*run)(int, char **);
    };
    static const command commands[] = {{"record", run_record},
                                       {"dump", run_dump},
                                       {"play", run_play},
                                       {"plot", run_plot},
                                       {"window", run_window}};
    if (argc > 1) {
        for (const command &c : commands)
            if (strcmp(argv[1], c.name) == 0)
                return c.run(argc - 2, argv + 2);
        if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
            printf("%s\n%s\n%s\n%s\n%s\n%s", write_usage, window_usage, record_usage, dump_usage,
                   play_usage, plot_usage);
            return 0;
        }
    }
    return run_write(argc - 1, argv + 1);
}
