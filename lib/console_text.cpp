#include "console_text.h"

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

// The lines of `text`, the first at most `first_width` long and the others
// `width`.
static std::vector<std::string> lines_of(const std::string &text, size_t first_width, size_t width)
{
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos)
            end = text.size();
        const size_t length = end - at;
        const size_t room = lines.size() == 1 ? first_width : width;
        if (length > 0) {
            std::string &line = lines.back();
            if (!line.empty() && line.size() + 1 + length > room)
                lines.emplace_back();
            if (!lines.back().empty())
                lines.back() += ' ';
            lines.back().append(text, at, length);
        }
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> wrapped(const std::string &text, size_t width)
{
    return lines_of(text, width, width);
}

std::string wrapped_under(const std::string &text, size_t width, const std::string &first,
                          const std::string &rest)
{
    // A lead as wide as the line leaves a word a line.
    const size_t first_width = first.size() < width ? width - first.size() : 0;
    const size_t rest_width = rest.size() < width ? width - rest.size() : 0;
    std::string result;
    std::vector<std::string> lines = lines_of(text, first_width, rest_width);
    for (size_t i = 0; i < lines.size(); ++i)
        result += (i == 0 ? first : rest) + lines[i] + "\n";
    return result;
}
