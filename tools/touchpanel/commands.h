// The touchpanel commands. Each takes the arguments after its name and
// returns the exit status: 0 done, 1 failed (with a message), 2 bad usage.
#ifndef TOUCHPANEL_COMMANDS_H
#define TOUCHPANEL_COMMANDS_H

// touchpanel [options] DEVICE [SCRIPT]: the record writer.
int run_write(int argc, char **argv);
int run_record(int argc, char **argv);
int run_dump(int argc, char **argv);
int run_play(int argc, char **argv);
int run_plot(int argc, char **argv);
int run_window(int argc, char **argv);
int run_stats(int argc, char **argv);
int run_watch(int argc, char **argv);

extern const char write_usage[];
extern const char record_usage[];
extern const char dump_usage[];
extern const char play_usage[];
extern const char plot_usage[];
extern const char window_usage[];
extern const char stats_usage[];
extern const char watch_usage[];

#endif
