#include "options.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

void fail_usage(const std::string &message, const char *usage)
{
    fprintf(stderr, "touchpanel: %s\n\n%s", message.c_str(), usage);
    exit(2);
}

unsigned long parse_whole(const char *text, unsigned long limit, const char *what,
                          const char *usage)
{
    char *end = nullptr;
    errno = 0;
    unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value > limit || text[0] == '-' ||
        text[0] == '+' || text[0] == ' ')
        fail_usage(std::string("bad ") + what + " '" + text + "': a whole number from 0 to " +
                       std::to_string(limit),
                   usage);
    return value;
}

double parse_positive(const char *text, double limit, const char *what, const char *usage)
{
    char *end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value > 0) || value > limit)
        fail_usage(std::string("bad ") + what + " '" + text + "': a number above 0, at most " +
                       std::to_string((long)limit),
                   usage);
    return value;
}

void parse_point(const char *text, uint16_t &x, uint16_t &y, const char *what, const char *usage)
{
    std::string value = text;
    size_t comma = value.find(',');
    if (comma == std::string::npos)
        fail_usage(std::string("bad ") + what + " '" + value + "': give it as X,Y", usage);
    x = (uint16_t)parse_whole(value.substr(0, comma).c_str(), 65535, what, usage);
    y = (uint16_t)parse_whole(value.substr(comma + 1).c_str(), 65535, what, usage);
}
