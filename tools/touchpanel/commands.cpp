/*
 * Finds a command by name, turns its command line into option values and prints the help.
 * Everything works from tables: all_commands lists the commands, option_table describes every
 * option once, and each command names the options it takes by their index in that table.
 * parse_command_line checks each value as it meets it and hands mistakes to usage_error, so the
 * command's own code starts with values in range.
 */
#include "commands.h"

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "messages.h"

// The window and plot are not in a build for the device (see
// tools/CMakeLists.txt).
const command *const all_commands[] = {&write_command,
#ifdef TOUCHPANEL_WINDOW_COMMAND
                                       &window_command,
#endif
                                       &record_command, &dump_command,  &play_command,
#ifdef TOUCHPANEL_PLOT_COMMAND
                                       &plot_command,
#endif
                                       &stats_command,  &check_command, &watch_command, nullptr};

// The name must match exactly; a shortened one is not found. The list ends with a null pointer,
// which must stay last. Returns null for an unknown name.
const command *find_command(const char *name)
{
    for (const command *const *each = all_commands; *each != nullptr; ++each)
        if (strcmp((*each)->name, name) == 0)
            return *each;
    return nullptr;
}

// Every command takes these, after its own.
static const command_option common_options[] = {
    {opt_help, "show this help and exit"},
    {opt_version, "show the version and exit"},
};

// Looks in the command's own options before the common ones. Null means that the command does not
// take the option, even though option_table knows it.
static const command_option *find_option(const command &which, int id)
{
    for (const command_option &option : which.options)
        if (option.id == id)
            return &option;
    for (const command_option &option : common_options)
        if (option.id == id)
            return &option;
    return nullptr;
}

// Formats a limit for a message without trailing zeros: 0.5 stays 0.5 and 100 has no decimals. %g
// keeps six significant digits, so 1000000 would read 1e+06.
static std::string shown(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

// A whole number or a decimal one as a person writes it: digits, at most
// one point, nothing else (no sign, no exponent, no spaces).
static bool is_plain_number(const char *text, bool whole)
{
    bool digits = false, point = false;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9')
            digits = true;
        else if (*c == '.' && !whole && !point)
            point = true;
        else
            return false;
    }
    // At least one digit is needed, so an empty text and a lone point are refused, while "5." and
    // ".5" pass as decimals.
    return digits;
}

static void take_number(const option_spec &entry, double minimum, const char *text, double &value)
{
    bool whole = entry.kind == option_whole;
    // Text that is no plain number becomes -1 and fails the range test below with the same
    // message. This holds as long as the minimum is above -1.
    value = is_plain_number(text, whole) ? strtod(text, nullptr) : -1;
    if (value < minimum || value > entry.maximum)
        usage_error(std::string("bad --") + entry.name + " '" + text +
                    "': " + (whole ? "a whole number" : "a number") + " from " + shown(minimum) +
                    " to " + shown(entry.maximum));
}

static void take_point(const option_spec &entry, const char *text, uint16_t &x, uint16_t &y)
{
    std::string value = text;
    size_t comma = value.find(',');
    // Only the first comma splits: "120,80" gives 120 and 80, while "1,2,3" leaves "2,3" on the
    // right, which is no plain number and is refused.
    std::string left = value.substr(0, comma),
                right = comma == std::string::npos ? "" : value.substr(comma + 1);
    // The limit is tested on the double, before the cast to 16 bits, so a huge number is refused
    // rather than wrapped. The option's maximum must itself fit in 16 bits.
    if (comma == std::string::npos || !is_plain_number(left.c_str(), true) ||
        !is_plain_number(right.c_str(), true) || strtod(left.c_str(), nullptr) > entry.maximum ||
        strtod(right.c_str(), nullptr) > entry.maximum)
        usage_error(std::string("bad --") + entry.name + " '" + value +
                    "': give it as X,Y, both whole numbers from 0 to " + shown(entry.maximum));
    x = (uint16_t)strtoul(left.c_str(), nullptr, 10);
    y = (uint16_t)strtoul(right.c_str(), nullptr, 10);
}

// Fills values, or ends the program through usage_error or after printing help or version. An
// option given twice keeps its last value.
void parse_command_line(const command &which, int argc, char **argv, option_values &values)
{
    // getopt_long knows every option of the table, so that one this command
    // does not take is named as such rather than as a mistyped one.
    std::vector<struct option> long_options;
    std::string letters = ":"; // a missing value is reported, not printed by getopt
    for (int id = 0; id < option_count; ++id) {
        const option_spec &entry = option_table[id];
        int has_value = entry.kind == option_flag ? no_argument : required_argument;
        // Long options return 256 plus their index, which keeps them apart from the letters: index
        // 3 comes back as 259.
        long_options.push_back({entry.name, has_value, nullptr, 256 + id});
        if (entry.letter != 0) {
            letters += entry.letter;
            if (has_value == required_argument)
                letters += ':';
        }
    }
    // getopt_long finds the end of the table by this zeroed entry.
    long_options.push_back({nullptr, 0, nullptr, 0});

    // argv[0] is the command's name.
    optind = 1;
    // Keeps getopt from printing its own messages; the ones below replace them.
    opterr = 0;
    for (;;) {
        int index = -1;
        int got = getopt_long(argc, argv, letters.c_str(), long_options.data(), &index);
        if (got == -1)
            break;
        const char *written = argv[optind - 1];
        if (got == '?') {
            // optopt holds the letter of an unknown short option, which may sit inside a group
            // such as -xf. For a long one it is 0, or 256 and up when a flag was given a value,
            // and the word as written is shown.
            if (optopt != 0 && optopt < 256)
                usage_error(std::string("unknown option '-") + (char)optopt + "'");
            usage_error(std::string("unknown option '") + written + "'");
        }
        if (got == ':') {
            const char *name = optopt >= 256 ? option_table[optopt - 256].name : nullptr;
            usage_error(name ? std::string("--") + name + " needs a value"
                             : std::string("-") + (char)optopt + " needs a value");
        }
        // A letter carries no index, so the loop looks it up and stops at the first match. Letters
        // must therefore be unique in option_table.
        int id = got >= 256 ? got - 256 : -1;
        for (int each = 0; id < 0 && each < option_count; ++each)
            if (option_table[each].letter == got)
                id = each;
        if (id < 0)
            usage_error(std::string("unknown option '") + written + "'");
        const option_spec &entry = option_table[id];
        const command_option *taken = find_option(which, id);
        if (taken == nullptr) {
            std::string known;
            for (const command_option &option : which.options)
                known +=
                    std::string(known.empty() ? "" : ", ") + "--" + option_table[option.id].name;
            usage_error(std::string(which.name) + " takes no --" + entry.name + " (its options: " +
                        (known.empty() ? "" : known + ", ") + "--help, --version)");
        }
        // Acts as soon as it is met: a mistake before --help is still reported, one after it is
        // not.
        if (id == opt_help) {
            print_command_help(which);
            exit(0);
        }
        if (id == opt_version) {
            print_version();
            exit(0);
        }
        values.given[id] = true;
        if (entry.kind == option_flag)
            continue;
        values.text[id] = optarg;
        // The stricter minimum wins, so a command can raise the table's limit but not lower it: 0
        // in the table and 1 in the command give 1.
        double minimum = taken->minimum > entry.minimum ? taken->minimum : entry.minimum;
        if (entry.kind == option_whole || entry.kind == option_decimal)
            take_number(entry, minimum, optarg, values.number[id]);
        else if (entry.kind == option_point)
            take_point(entry, optarg, values.x[id], values.y[id]);
    }
    // What getopt_long left from optind on are the arguments; after a "--" that includes words
    // starting with a dash.
    for (int i = optind; i < argc; ++i)
        values.arguments.push_back(argv[i]);
    size_t count = values.arguments.size();
    if (count < which.fewest_arguments || count > which.most_arguments)
        usage_error(std::string(count < which.fewest_arguments ? "too few" : "too many") +
                    " arguments: " + which.what_to_give);
}

// The words of `text` in lines of at most `width` characters.
static std::vector<std::string> wrapped(const std::string &text, size_t width)
{
    // Starting with one empty line means the result is never empty, and print_option relies on
    // that when it takes lines[0].
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size()) {
        // A newline separates words just as a space does, so line breaks inside a help text are
        // not kept.
        size_t end = text.find_first_of(" \n", at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (word.empty())
            continue;
        // The 1 is the space before the word: at width 55, a line of 50 takes a word of 4 but not
        // of 5. A word longer than the width gets a line of its own, uncut.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
            lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
    }
    return lines;
}

// "  -f, --force           replace ..." with the text wrapped at 79
// columns under its first line.
static void print_option(const command_option &option)
{
    const option_spec &entry = option_table[option.id];
    // Four spaces stand in for "-f, ", so that long names line up whether or not there is a
    // letter.
    std::string left = entry.letter ? std::string("-") + entry.letter + ", " : "    ";
    left += std::string("--") + entry.name;
    if (entry.value != nullptr)
        left += std::string(" ") + entry.value;
    const int column = 24;
    std::vector<std::string> lines = wrapped(option.help, 79 - column);
    // Two columns of indent and at least two of gap leave 20 for the option: "-f, --force" has 11
    // and shares its line with the help text, while 21 characters push that text to the next line.
    if ((int)left.size() + 4 <= column)
        printf("  %-*s%s\n", column - 2, left.c_str(), lines[0].c_str());
    else
        printf("  %s\n%*s%s\n", left.c_str(), column, "", lines[0].c_str());
    for (size_t i = 1; i < lines.size(); ++i)
        printf("%*s%s\n", column, "", lines[i].c_str());
}

void print_command_help(const command &which)
{
    printf("usage: touchpanel %s [OPTION...] %s\n\n", which.name, which.arguments);
    printf("%s\n\nOptions:\n", which.description);
    for (const command_option &option : which.options)
        print_option(option);
    for (const command_option &option : common_options)
        print_option(option);
}

void print_help()
{
    printf("usage: touchpanel COMMAND [OPTION...] [ARGUMENT...]\n"
           "\n"
           "A stand-in for the touch panel of the handheld (it writes the panel's\n"
           "16-byte records into a FIFO that the utility reads as its device), and\n"
           "tools for recordings of a panel: what its device node delivered, record by\n"
           "record, with the time each one came.\n"
           "\n"
           "Commands:\n");
    // Taken from the list that find_command searches, so a build without the window or plot
    // command does not offer it here. A name and arguments longer than 28 characters push the
    // summary right; they are not cut.
    for (const command *const *each = all_commands; *each != nullptr; ++each) {
        std::string left = std::string((*each)->name) + " " + (*each)->arguments;
        printf("  %-28s %s\n", left.c_str(), (*each)->summary);
    }
    printf("\n"
           "Options:\n"
           "  -h, --help                   show this help and exit; 'touchpanel COMMAND\n"
           "                               --help' shows the options of a command\n"
           "  -V, --version                show the version and exit\n"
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
           "0 done, 1 failed (with a message on standard error), 2 a bad command line.\n");
}

void print_version()
{
    printf("touchpanel %s\n", TOUCHPANEL_VERSION);
}
