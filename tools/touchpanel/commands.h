// The touchpanel commands, as a table: each entry names the command, its
// arguments, the options it takes with what its help says about each, and
// the function that runs it. The command line is parsed from the entry
// (getopt_long over the option table), and `touchpanel --help`,
// `touchpanel CMD --help` and the usage errors are made from it.
//
// Adding a command: a `const command NAME_command` in its own file, a line
// below, and a line in all_commands (commands.cpp).
#ifndef TOUCHPANEL_COMMANDS_H
#define TOUCHPANEL_COMMANDS_H

#include <vector>

#include "options.h"

struct command_option {
    option_id id;
    const char *help; // wrapped to fit when printed
    // The least value this command takes, when it is above the table's.
    double minimum = -1;
};

struct command {
    const char *name;
    const char *arguments; // "DEVICE [SCRIPT]"
    size_t fewest_arguments, most_arguments;
    const char *what_to_give; // for a wrong number of arguments
    const char *summary;      // one line for `touchpanel --help`
    const char *description;  // the paragraphs of its --help
    std::vector<command_option> options;
    // Runs the command; returns the exit status: 0 done, 1 failed (check:
    // 3 for a recording that fails).
    int (*run)(const option_values &values);
};

extern const command write_command;
extern const command window_command;
extern const command record_command;
extern const command dump_command;
extern const command play_command;
extern const command plot_command;
extern const command stats_command;
extern const command watch_command;
extern const command check_command;

// Every command, in the order of `touchpanel --help`; a null at the end.
extern const command *const all_commands[];

// The command called `name`, or null.
const command *find_command(const char *name);

// Parses the arguments after the command's name into `values`. Prints the
// help or the version and exits 0 when asked for; ends a bad command line
// with a usage error (exit 2).
void parse_command_line(const command &which, int argc, char **argv, option_values &values);

// `touchpanel CMD --help` and `touchpanel --help`, on standard output.
void print_command_help(const command &which);
void print_help();
void print_version();

#endif
