// The command line of every touchpanel command: one table of options (a row
// an option: its name, kind, range and default) and an entry per command
// naming what it takes. The command line is parsed from them (getopt_long),
// and `touchpanel CMD --help`, the man page and the usage errors are made
// from them. Messages to the person at the terminal are here too.
#ifndef TOUCHPANEL_OPTIONS_H
#define TOUCHPANEL_OPTIONS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "console_text.h"
#include "number_text.h"

namespace touchpanel
{

// Messages to the person at the terminal: every one on standard error,
// starting with the program's name and the command's ("touchpanel record: "),
// so that in a pipeline or a script's log it is clear who speaks.
// "touchpanel" until a command is known, then "touchpanel CMD".
void set_command_name(const char *command);
const std::string &message_prefix();

// Prints "touchpanel CMD: MESSAGE" and a line end to standard error.
void report(const std::string &message);

// A bad command line: one line with the reason and where to look, exit 2.
[[noreturn]] void usage_error(const std::string &reason);

// The options of every touchpanel command, in one table, parsed with
// getopt_long. An option means the same in every command that takes it;
// what a command takes, and what it says about each option in its help,
// is in the command's entry (below). Each default is stated here once, and
// the help shows it from here.
//
// Adding an option: a name in option_id, a line in the table in options.cpp.
enum option_id {
    opt_help,
    opt_version,
    opt_force,
    opt_quiet,
    opt_make_fifo,
    opt_rate,
    opt_pen_up,
    opt_hold,
    opt_loop,
    opt_once,
    opt_stall_timeout,
    opt_plain,
    opt_seconds,
    opt_records,
    opt_speed,
    opt_scale,
    opt_font,
    opt_buttons,
    opt_pressure,
    opt_jitter,
    opt_demo,
    opt_json,
    opt_outlier_px,
    opt_ruler,
    opt_strict,
    opt_keep_raw,
    opt_fault,
    opt_targets,
    opt_changes,
    opt_pressed,
    opt_every,
    opt_plot,
    opt_format,
    opt_output,
    opt_device_range,
    opt_max_error_px,
    opt_grab,
    option_count
};

enum option_kind {
    option_flag,    // no value
    option_whole,   // a whole number from `minimum` to `maximum`
    option_decimal, // a decimal number such as 0.5, from `minimum` to `maximum`
    option_point,   // "X,Y", both from 0 to 65535
    option_text     // a file name or any other text
};

struct option_row {
    const char *name; // the long name, without "--"
    char letter;      // the short form, or 0
    option_kind kind;
    const char *value; // the value's name in the help ("HZ"), or null for a flag
    double minimum, maximum;
    const char *default_value; // as it is written on a command line; null: none
};

// The whole table, indexed by option_id.
extern const option_row option_table[option_count];

// What a command line said: the arguments that are not options, and the
// value of each option given.
struct option_values {
    std::vector<std::string> arguments;
    bool given[option_count] = {};    // on the command line, or by the command's own default
    double number[option_count] = {}; // whole and decimal values
    std::string text[option_count];   // every value as it was written
    uint16_t x[option_count] = {}, y[option_count] = {};
};

inline bool flag(const option_values &values, option_id id)
{
    return values.given[id];
}

// The value given, else the table's default (0, "" or 0,0 where it has none).
double number_of(const option_values &values, option_id id);
std::string text_of(const option_values &values, option_id id);
uint16_t point_x_of(const option_values &values, option_id id);
uint16_t point_y_of(const option_values &values, option_id id);

// How far apart a plain copy's records are taken to be, from --rate (or its
// default, for the commands that do not take it).
inline int64_t plain_period_us(const option_values &values)
{
    return 1000000 / (int64_t)number_of(values, opt_rate);
}

// A command's entry: its name, its arguments, the options it takes with what
// its help says about each, and the function that runs it.
//
// Adding a command: a `const command NAME_command` in a file of its own, a
// line below, and a line in the command table (touchpanel.cpp).
struct command_option {
    option_id id;
    const char *help; // wrapped to fit when printed
    // The least value this command takes, when it is above the table's.
    double minimum = -1;
    // A word this command takes instead of a value ("last" for import's
    // --pen-up), found in the option's text.
    const char *word = nullptr;
    // This command's default, where the option's meaning makes the table's
    // wrong for it (import's pen-ups, which carry no offset by default).
    const char *default_value = nullptr;
};

struct command {
    const char *name;
    const char *arguments; // "DEVICE [SCRIPT]"
    size_t fewest_arguments, most_arguments;
    const char *what_to_give; // for a wrong number of arguments
    const char *summary;      // one line for `touchpanel --help`
    const char *description;  // the paragraphs of its --help
    std::vector<command_option> options;
    // Runs the command; returns the exit status: 0 done, 1 failed (check
    // and compare: 3 for a recording that fails).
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
extern const command import_command;
extern const command compare_command;
extern const command calibrate_command;
extern const command devices_command;

// Parses the arguments after the command's name into `values`. Prints the
// help or the version and exits 0 when asked for; ends a bad command line
// with a usage error (exit 2).
void parse_command_line(const command &which, int argc, char **argv, option_values &values);

// `touchpanel CMD --help` and `touchpanel --version`, on standard output.
void print_command_help(const command &which);
void print_version();

// The commands whose run is in the desktop module (window, plot), those
// this build has, ending in a null: their entries are here, so that the
// help and the command table need no module.
extern const command *const desktop_commands[];

// A function that the desktop module exports (a desktop command's run,
// compare's picture), loaded with the module; null with `error` saying what
// failed and what to try when the module cannot be found, is of another
// build, or has no such function.
void *desktop_function(const char *name, std::string &error);

// What passes between touchpanel and its module (the functions it exports,
// option_values, the command entries) changes with this number: a module
// is used only when its touchpanel_module_version is TOUCHPANEL_VERSION and
// its touchpanel_module_interface this.
const int desktop_module_interface = 2;

} // namespace touchpanel

#endif
