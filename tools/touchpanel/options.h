// Command-line values shared by the touchpanel commands, and the way a bad
// command line ends: the message, then the usage of the command.
#ifndef TOUCHPANEL_OPTIONS_H
#define TOUCHPANEL_OPTIONS_H

#include <stdint.h>

#include <string>

// Prints "touchpanel: MESSAGE" and `usage` to standard error and exits 2.
[[noreturn]] void fail_usage(const std::string &message, const char *usage);

// A whole number from 0 to `limit`; anything else fails with the usage.
unsigned long parse_whole(const char *text, unsigned long limit, const char *what,
                          const char *usage);

// A positive decimal number such as 0.5 or 4, at most `limit`.
double parse_positive(const char *text, double limit, const char *what, const char *usage);

// "X,Y" with both from 0 to 65535.
void parse_point(const char *text, uint16_t &x, uint16_t &y, const char *what, const char *usage);

#endif
