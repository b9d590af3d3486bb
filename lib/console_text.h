// Text for a console and its messages, for touchtargets and touchpanel
// alike: the width of the device's serial console, which every report line
// keeps within, printf-style formatting into a std::string, and words
// wrapped into lines of a width.
#ifndef TOUCHTEST_CONSOLE_TEXT_H
#define TOUCHTEST_CONSOLE_TEXT_H

#include <stddef.h>

#include <string>
#include <vector>

// The device's serial console: 80 columns. A line that wraps there breaks
// every column below it.
const size_t console_columns = 80;

// The text that printf would write for `pattern` and its arguments.
std::string format_text(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

// The words of `text` (what lies between spaces and line ends) in lines of
// at most `width` characters, one space between words; a word longer than
// that stands alone on its line. Text without words is one empty line.
std::vector<std::string> wrapped(const std::string &text, size_t width);

// The same as lines of at most `width` columns that each end in a line
// end: the first led by `first`, the others by `rest` (an indent, say),
// both counted in the width.
std::string wrapped_under(const std::string &text, size_t width, const std::string &first,
                          const std::string &rest);

#endif
