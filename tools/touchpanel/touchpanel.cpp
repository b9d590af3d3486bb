// touchpanel: a stand-in for the touch panel of the handheld, and tools for
// the recordings made from a panel. Every command is named; see commands.h.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands.h"
#include "messages.h"

// How many single-letter edits turn `a` into `b` (for "did you mean").
static size_t edits_between(const std::string &a, const std::string &b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            size_t change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min(change, std::min(row[j - 1], above) + 1);
            diagonal = above;
        }
    }
    return row[b.size()];
}

static std::string command_names()
{
    std::string names;
    for (const command *const *each = all_commands; *each != nullptr; ++each)
        names += std::string(names.empty() ? "" : ", ") + (*each)->name;
    return names;
}

int main(int argc, char **argv)
{
    const char *first = argc > 1 ? argv[1] : nullptr;
    if (first == nullptr)
        usage_error("give a command (" + command_names() + ")");
    if (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0) {
        print_help();
        return 0;
    }
    if (strcmp(first, "--version") == 0 || strcmp(first, "-V") == 0) {
        print_version();
        return 0;
    }
    const command *which = find_command(first);
    if (which == nullptr && (strcmp(first, "window") == 0 || strcmp(first, "plot") == 0)) {
        report(std::string("this build has no ") + first +
               " command (a build for the device leaves out what needs SDL, X11 or libpng): "
               "copy the recording to a desktop and run it there");
        return 1;
    }
    if (which == nullptr) {
        if (first[0] == '-')
            usage_error(std::string("unknown option '") + first +
                        "': options come after the command (" + command_names() + ")");
        std::string guess;
        for (const command *const *each = all_commands; *each != nullptr; ++each)
            if (edits_between(first, (*each)->name) <= 2)
                guess = std::string(" (did you mean '") + (*each)->name + "'?)";
        usage_error(std::string("no command '") + first + "'" + guess + "; the commands are " +
                    command_names());
    }
    set_command_name(which->name);
    option_values values;
    parse_command_line(*which, argc - 1, argv + 1, values);
    int status = which->run(values);
    if (fflush(stdout) != 0) {
        report(std::string("cannot write to standard output: ") + strerror(errno));
        return 1;
    }
    return status;
}
