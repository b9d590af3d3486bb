// Messages to the person at the terminal: every one on standard error,
// starting with the program's name and the command's ("touchpanel record: "),
// so that in a pipeline or a script's log it is clear who speaks.
#ifndef TOUCHPANEL_MESSAGES_H
#define TOUCHPANEL_MESSAGES_H

#include <string>

// "touchpanel" until a command is known, then "touchpanel CMD".
void set_command_name(const char *command);
const std::string &speaker();

// Prints "touchpanel CMD: MESSAGE" and a line end to standard error.
void report(const std::string &message);

// A bad command line: one line with the reason and where to look, exit 2.
[[noreturn]] void usage_error(const std::string &reason);

#endif
