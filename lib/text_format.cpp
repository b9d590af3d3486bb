#include "text_format.h"

#include <stdarg.h>
#include <stdio.h>

std::string format_text(const char *pattern, ...)
{
    // Most texts are short: formatted once into the stack, and only a longer
    // one measured and formatted again. Formatting each twice was a tenth
    // of what touchpanel stats spent on a long recording's hold rows.
    char line[256];
    va_list arguments;
    va_start(arguments, pattern);
    va_list again;
    va_copy(again, arguments);
    int length = vsnprintf(line, sizeof line, pattern, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return std::string();
    }
    if ((size_t)length < sizeof line) {
        va_end(again);
        return std::string(line, (size_t)length);
    }
    std::string text((size_t)length + 1, '\0');
    vsnprintf(&text[0], text.size(), pattern, again);
    va_end(again);
    text.resize(text.size() - 1);
    return text;
}
