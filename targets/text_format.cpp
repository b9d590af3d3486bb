/*
 * Formats text by measuring it first, then writing it.
 */
#include "text_format.h"

#include <stdarg.h>
#include <stdio.h>

std::string format_text(const char *pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    va_list again;
    // Measuring uses up `arguments`, so writing needs its own copy.
    va_copy(again, arguments);
    int length = vsnprintf(NULL, 0, pattern, arguments);
    va_end(arguments);
    std::string text(length > 0 ? (size_t)length + 1 : 1, '\0');
    vsnprintf(&text[0], text.size(), pattern, again);
    va_end(again);
    // Drops the terminator's byte: "abc" took 4.
    text.resize(text.size() - 1);
    return text;
}
