// Numbers as text, for everything the programs print: the reports' tables
// and their JSON, and the lines that dump and watch write a record. Written
// here once, so that a figure reads the same in every command and on the
// device as at the desk. Decimals are exactly printf's "%.Nf", from the
// exact binary value: a halfway case goes to the even digit (0.125 to 2
// decimals is "0.12"), -0.5 to 0 decimals is "-0", NaN and infinity are
// "nan", "-nan", "inf", "-inf". std::to_chars writes them, and a hand-made
// path the common ones (up to 6 decimals) at half its cost.
#ifndef TOUCHTEST_NUMBER_TEXT_H
#define TOUCHTEST_NUMBER_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// Digits into a line by hand, for the commands that write a line a record
// (dump, watch: snprintf's parsing of a format costs more than the rest of a
// line together). Each returns the end of what it wrote.
char *put_unsigned(char *at, uint64_t value);
char *put_signed(char *at, int64_t value);

// `value` as printf's "%.*f" writes it with `decimals` decimals, into
// [at, end); returns the end of what it wrote, or null when it does not fit
// there (a value below 10^15 with 3 decimals takes at most 20 characters; the
// largest double has 309 digits before the point).
char *put_fixed(char *at, char *end, double value, int decimals);

// The same as a string.
std::string fixed(double value, int decimals);

// `value` right-aligned in exactly `width` characters, with up to
// `decimals` decimals: fewer decimals when it would not fit, and beyond
// that in thousands, millions, ... ("12.3k", "4M"), so that a column keeps
// its place however large the numbers grow; '#' in every place when even
// that does not fit. put_fitted writes the `width` characters at `at` and
// returns their end.
std::string fitted(double value, int width, int decimals = 0);
char *put_fitted(char *at, double value, int width, int decimals = 0);

// `value` as printf's "%.*g" writes it with `digits` significant digits
// (a median of 154.5 is "154.5", one of 113 is "113").
std::string significant(double value, int digits);

// The number that `value`'s text with `decimals` decimals stands for (what a
// reader of fixed(value, decimals) gets back): the figures in a JSON object
// keep the rounding of the table. NaN and infinity stay as they are.
double rounded(double value, int decimals);

// The same with `digits` significant digits, as printf's "%.*g" writes it.
double rounded_to_digits(double value, int digits);

#endif
