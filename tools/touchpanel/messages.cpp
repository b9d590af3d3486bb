/*
 * Keeps one prefix for messages, "touchpanel" until set_command_name replaces it; report and
 * usage_error put it in front of the line they write to standard error.
 */
#include "messages.h"

#include <stdio.h>
#include <stdlib.h>

static std::string name = "touchpanel";

void set_command_name(const char *command)
{
    name = std::string("touchpanel ") + command;
}

const std::string &speaker()
{
    return name;
}

void report(const std::string &message)
{
    fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
}

void usage_error(const std::string &reason)
{
    fprintf(stderr, "%s: %s; try '%s --help'\n", name.c_str(), reason.c_str(), name.c_str());
    exit(2);
}
