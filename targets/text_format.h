// printf-style formatting into a std::string, for the guided test's messages
// and reports.
#ifndef TOUCHTARGETS_TEXT_FORMAT_H
#define TOUCHTARGETS_TEXT_FORMAT_H

#include <string>

// The text that printf would write for `pattern` and its arguments, cut at
// 1023 characters (far more than any message here).
std::string format_text(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

#endif
