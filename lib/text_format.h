// Text for a console and its messages, for touchtargets and touchpanel
// alike: printf-style formatting into a std::string, and the width of the
// device's serial console, which every report line keeps within.
#ifndef TOUCHTARGETS_TEXT_FORMAT_H
#define TOUCHTARGETS_TEXT_FORMAT_H

#include <stddef.h>

#include <string>

// The device's serial console: 80 columns.
const size_t console_columns = 80;

// The text that printf would write for `pattern` and its arguments.
std::string format_text(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

#endif
