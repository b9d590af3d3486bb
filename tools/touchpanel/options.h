// The options of every touchpanel command, in one table, parsed with
// getopt_long. An option means the same in every command that takes it;
// what a command takes, and what it says about each option in its help,
// is in its entry of the command table (commands.h).
//
// Adding an option: a name in option_id, a line in the table in options.cpp.
#ifndef TOUCHPANEL_OPTIONS_H
#define TOUCHPANEL_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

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
    option_count
};

enum option_kind {
    option_flag,    // no value
    option_whole,   // a whole number from `minimum` to `maximum`
    option_decimal, // a decimal number such as 0.5, from `minimum` to `maximum`
    option_point,   // "X,Y", both from 0 to 65535
    option_text     // a file name or any other text
};

struct option_spec {
    const char *name; // the long name, without "--"
    char letter;      // the short form, or 0
    option_kind kind;
    const char *value; // the value's name in the help ("HZ"), or null for a flag
    double minimum, maximum;
};

// The whole table, indexed by option_id.
extern const option_spec option_table[option_count];

// What a command line said: the arguments that are not options, and the
// value of each option given.
struct option_values {
    std::vector<std::string> arguments;
    bool given[option_count] = {};
    double number[option_count] = {}; // whole and decimal values
    std::string text[option_count];   // every value as it was written
    uint16_t x[option_count] = {}, y[option_count] = {};
};

inline bool flag(const option_values &values, option_id id)
{
    return values.given[id];
}

inline double number_or(const option_values &values, option_id id, double fallback)
{
    return values.given[id] ? values.number[id] : fallback;
}

inline std::string text_or(const option_values &values, option_id id, const std::string &fallback)
{
    return values.given[id] ? values.text[id] : fallback;
}

#endif
