// touchpanel: a stand-in for the touch panel of the handheld, and tools for
// the recordings made from a panel. Every command is named; this file holds
// the command table and finds the command that a command line names.
//
// The desktop commands (window, plot) need SDL, X11 and libpng, which cost a
// command that needs no display some 10 ms and four dozen libraries to load
// before it reads a byte, and which a device does not have. They live in a
// module of their own, loaded only when one of them runs; their help is
// the portable part's (desktop_module.cpp).
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "options.h"
#include "process.h"

namespace touchpanel
{

// The commands run by this binary; desktop_commands are run by the module.
static const command *const portable_commands[] = {
    &write_command,  &record_command,    &dump_command,    &play_command,
    &stats_command,  &check_command,     &compare_command, &watch_command,
    &import_command, &calibrate_command, &devices_command,
};

// Every command in the order of `touchpanel --help`.
static const char *const command_order[] = {"write",  "window",    "record", "dump",    "play",
                                            "plot",   "stats",     "check",  "compare", "watch",
                                            "import", "calibrate", "devices"};

static const command *find_command(const char *name)
{
    for (const command *each : portable_commands)
        if (strcmp(each->name, name) == 0)
            return each;
    for (const command *const *each = desktop_commands; *each != nullptr; ++each)
        if (strcmp((*each)->name, name) == 0)
            return *each;
    return nullptr;
}

// The commands this touchpanel has, in the order of the help.
static std::vector<const command *> all_commands()
{
    std::vector<const command *> found;
    for (const char *name : command_order)
        if (const command *each = find_command(name))
            found.push_back(each);
    return found;
}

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
    for (const command *each : all_commands())
        names += std::string(names.empty() ? "" : ", ") + each->name;
    return names;
}

static void print_help()
{
    printf("usage: touchpanel COMMAND [OPTION...] [ARGUMENT...]\n"
           "\n"
           "A stand-in for the touch panel of the handheld (it writes the panel's\n"
           "16-byte records into a FIFO that the utility reads as its device), and\n"
           "tools for recordings of a panel: what its device node delivered, record by\n"
           "record, with the time each one came.\n"
           "\n"
           "Commands:\n");
    for (const command *each : all_commands()) {
        std::string left = std::string(each->name) + " " + each->arguments;
        printf("  %-28s %s\n", left.c_str(), each->summary);
    }
    printf("\n"
           "Options:\n"
           "  -h, --help                   show this help and exit; 'touchpanel COMMAND\n"
           "                               --help' shows the options of a command\n"
           "  -V, --version                show the version and exit\n"
           "\n"
           "'touchpanel help' shows this help, 'touchpanel help COMMAND' a command's.\n"
           "\n"
           "Files and devices:\n"
           "A file argument of '-' is standard input or output. An output that exists\n"
           "is replaced only with --force, never when it is one of the inputs, and is\n"
           "written under a temporary name and renamed once it is complete, so that an\n"
           "interrupted command leaves no half-written file. DEVICE is a FIFO or a\n"
           "character device (or '-'), never a new regular file. A recording is timed\n"
           "(as touchpanel record makes it), a plain copy of the node, or text (as\n"
           "touchpanel dump prints it), told apart by its content.\n"
           "\n"
           "Exit status:\n"
           "0 done, 1 failed (with a message on standard error), 2 a bad command line;\n"
           "check and compare: 3 for a recording that fails, or a B that is worse.\n");
}

// The end of every command: what standard output could not take is a
// message and status 1, unless the command has failed already and said why.
static int ended(int status)
{
    std::string error;
    if (!flush_standard_output(error) && status == 0) {
        report(error);
        return 1;
    }
    return status;
}

} // namespace touchpanel

int main(int argc, char **argv)
{
    using namespace touchpanel;
    // Before anything is opened: the process's descriptors and signals
    // (process.h), the same for every command.
    open_standard_descriptors();
    remove_temporary_on_signals();
    const char *first = argc > 1 ? argv[1] : nullptr;
    if (first == nullptr)
        usage_error("give a command (" + command_names() + ")");
    if (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0) {
        print_help();
        return ended(0);
    }
    if (strcmp(first, "--version") == 0 || strcmp(first, "-V") == 0) {
        print_version();
        return ended(0);
    }
    // "touchpanel help" and "touchpanel help COMMAND", as git takes them.
    if (strcmp(first, "help") == 0) {
        if (argc > 3)
            usage_error("give at most one command to tell about");
        if (argc == 2) {
            print_help();
            return ended(0);
        }
        first = argv[2];
        if (const command *asked = find_command(first)) {
            print_command_help(*asked);
            return ended(0);
        }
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
        // The nearest command within two edits; of two as near, the first
        // in the help.
        std::string guess;
        size_t nearest = 3;
        for (const command *each : all_commands()) {
            size_t edits = edits_between(first, each->name);
            if (edits < nearest) {
                nearest = edits;
                guess = std::string(" (did you mean '") + each->name + "'?)";
            }
        }
        usage_error(std::string("no command '") + first + "'" + guess + "; the commands are " +
                    command_names());
    }
    set_command_name(which->name);
    option_values values;
    parse_command_line(*which, argc - 1, argv + 1, values);
    int status;
    try {
        status = which->run(values);
    } catch (const std::bad_alloc &) {
        // A recording larger than the memory this process may have: a
        // message, not an abort, and no half-written temporary file left.
        remove_temporary_now();
        report("out of memory: the input is larger than this process may hold (see ulimit -v); "
               "give a shorter recording (touchpanel dump RECORDING | head -n N > SHORT.txt), "
               "or run it where there is more memory");
        return 1;
    }
    return ended(status);
}
