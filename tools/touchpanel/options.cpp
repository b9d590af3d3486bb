/*
 * Turns a command line into option_values by way of one option table, and prints help from the
 * same table. parse_command_line builds getopt_long's input from the table, looks each option up
 * in the command's own list, and hands its text to take_value, which checks and stores it by kind.
 * Defaults come in two layers: a command's own are stored during parsing as if given, while the
 * table's are worked out only when number_of, text_of or the point functions find nothing given. A
 * bad command line ends the process in usage_error, so code after such a call relies on valid
 * input.
 */
#include "options.h"

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include "recording.h"

namespace touchpanel
{

// Shared by report and usage_error, so set_command_name has to run before parsing for errors to
// name the command.
static std::string name = "touchpanel";

void set_command_name(const char *command)
{
    name = std::string("touchpanel ") + command;
}

const std::string &message_prefix()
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

// One line an option: its long name, short form, kind, the name of its
// value, the range of its value and its default. A limit of 0 (--records,
// --seconds, --stall-timeout) means no limit, wherever the option is taken.
const option_row option_table[option_count] = {
    {"help", 'h', option_flag, nullptr, 0, 0, nullptr},
    {"version", 'V', option_flag, nullptr, 0, 0, nullptr},
    {"force", 'f', option_flag, nullptr, 0, 0, nullptr},
    {"quiet", 'q', option_flag, nullptr, 0, 0, nullptr},
    {"make-fifo", 0, option_flag, nullptr, 0, 0, nullptr},
    {"rate", 0, option_whole, "HZ", 0, 100000, "100"},
    {"pen-up", 0, option_point, "X,Y", 0, 65535, "0,0"},
    {"hold", 0, option_flag, nullptr, 0, 0, nullptr},
    {"loop", 0, option_flag, nullptr, 0, 0, nullptr},
    {"once", 0, option_flag, nullptr, 0, 0, nullptr},
    {"stall-timeout", 0, option_whole, "S", 0, 86400, "10"},
    {"plain", 0, option_flag, nullptr, 0, 0, nullptr},
    {"seconds", 0, option_decimal, "S", 0, 86400 * 366, "0"},
    {"records", 0, option_whole, "N", 0, 1000000000, "0"},
    {"speed", 0, option_decimal, "F", 0.001, 1000, "1"},
    {"scale", 0, option_whole, "N", 1, 8, "2"},
    {"font", 0, option_text, "FILE", 0, 0, TOUCHPANEL_FONT},
    {"buttons", 0, option_text, "FIFO", 0, 0, nullptr},
    {"pressure", 0, option_whole, "P", 1, 65535, "400"},
    {"jitter", 0, option_whole, "N", 0, 1000, "0"},
    {"demo", 0, option_text, "RECORDING", 0, 0, nullptr},
    {"json", 0, option_flag, nullptr, 0, 0, nullptr},
    {"outlier-px", 0, option_decimal, "PX", 0, 100000, "10"},
    {"ruler", 0, option_flag, nullptr, 0, 0, nullptr},
    {"strict", 0, option_flag, nullptr, 0, 0, nullptr},
    {"keep-raw", 0, option_flag, nullptr, 0, 0, nullptr},
    {"fault", 0, option_text, "NAME", 0, 0, nullptr},
    {"targets", 0, option_whole, "N", 5, 9, nullptr},
    {"changes", 0, option_flag, nullptr, 0, 0, nullptr},
    {"pressed", 0, option_flag, nullptr, 0, 0, nullptr},
    {"every", 0, option_flag, nullptr, 0, 0, nullptr},
    {"plot", 0, option_text, "PICTURE.png", 0, 0, nullptr},
    {"format", 0, option_text, "NAME", 0, 0, nullptr},
    {"output", 'o', option_text, "FILE", 0, 0, nullptr},
    {"device-range", 0, option_text, "XMIN:XMAX,YMIN:YMAX", 0, 0, "0:4095,0:4095"},
    {"max-error-px", 0, option_decimal, "PX", 0, 400, nullptr},
    {"grab", 0, option_flag, nullptr, 0, 0, nullptr},
};

// Every command takes these, after its own.
static const command_option common_options[] = {
    {opt_help, "show this help and exit"},
    {opt_version, "show the version and exit"},
};

// The command's own list is searched first, so its entry would win over a common one with the same
// id. The pointer leads into that list or the common table, and null means the command does not
// take the option.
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

static std::string shown(double value)
{
    char text[32];
    // %g drops needless zeros, so 100 prints without a decimal point and 0.001 as it stands.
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
    // At least one digit is required, which refuses "" and a lone "."; a decimal may still be
    // written ".5" or "5.".
    return digits;
}

static void take_number(const option_row &entry, double minimum, const char *text, double &value)
{
    bool whole = entry.kind == option_whole;
    // -1 marks text that is not a plain number. It lies below every minimum in the table, so the
    // range check refuses it too: "1e3" becomes -1 and ends in the usage error.
    value = is_plain_number(text, whole) ? strtod(text, nullptr) : -1;
    if (value < minimum || value > entry.maximum)
        usage_error(std::string("bad --") + entry.name + " '" + text +
                    "': " + (whole ? "a whole number" : "a number") + " from " + shown(minimum) +
                    " to " + shown(entry.maximum));
}

static void take_point(const option_row &entry, const char *word, const char *text, uint16_t &x,
                       uint16_t &y)
{
    std::string value = text;
    size_t comma = value.find(',');
    // Without a comma, the left part is the whole text and the right one is empty. Only the first
    // comma splits, so "1,2,3" leaves "2,3" on the right, which is no plain number and is refused
    // below.
    std::string left = value.substr(0, comma),
                right = comma == std::string::npos ? "" : value.substr(comma + 1);
    // The range is checked on the double, before narrowing to 16 bits: a cast alone would turn
    // 70000 into 4464.
    if (comma == std::string::npos || !is_plain_number(left.c_str(), true) ||
        !is_plain_number(right.c_str(), true) || strtod(left.c_str(), nullptr) > entry.maximum ||
        strtod(right.c_str(), nullptr) > entry.maximum)
        usage_error(std::string("bad --") + entry.name + " '" + value +
                    "': give it as X,Y, both whole numbers from 0 to " + shown(entry.maximum) +
                    (word ? std::string(", or as '") + word + "'" : ""));
    x = (uint16_t)strtoul(left.c_str(), nullptr, 10);
    y = (uint16_t)strtoul(right.c_str(), nullptr, 10);
}

static void take_value(const option_row &entry, const command_option &taken, const char *text,
                       option_values &values)
{
    // The id is the row's position in the table, so `entry` must refer to the table's own element
    // and never to a copy.
    int id = (int)(&entry - option_table);
    values.text[id] = text;
    // The command's special word skips the checks and leaves the number and point fields
    // untouched; the command has to recognise it from the text.
    if (taken.word != nullptr && strcmp(text, taken.word) == 0)
        return;
    // An unset command minimum is -1, below all the table's, so the table's then holds. A command
    // can only raise the limit, not lower it.
    double minimum = taken.minimum > entry.minimum ? taken.minimum : entry.minimum;
    if (entry.kind == option_whole || entry.kind == option_decimal)
        take_number(entry, minimum, text, values.number[id]);
    else if (entry.kind == option_point)
        take_point(entry, taken.word, text, values.x[id], values.y[id]);
}

void parse_command_line(const command &which, int argc, char **argv, option_values &values)
{
    // getopt_long knows every option of the table, so that one this command
    // does not take is named as such rather than as a mistyped one.
    std::vector<struct option> long_options;
    std::string letters = ":"; // a missing value is reported, not printed by getopt
    for (int id = 0; id < option_count; ++id) {
        const option_row &entry = option_table[id];
        int has_value = entry.kind == option_flag ? no_argument : required_argument;
        // Long options return 256 plus their id, beyond any letter's code: --rate, id 5, returns
        // 261, while -h returns 'h'.
        long_options.push_back({entry.name, has_value, nullptr, 256 + id});
        if (entry.letter != 0) {
            letters += entry.letter;
            if (has_value == required_argument)
                letters += ':';
        }
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    // argv[0] is the command's name.
    optind = 1;
    opterr = 0;
    for (;;) {
        int index = -1;
        int got = getopt_long(argc, argv, letters.c_str(), long_options.data(), &index);
        if (got == -1)
            break;
        const char *written = argv[optind - 1];
        if (got == '?') {
            // optopt holds the letter of an unknown short option and 0 for an unknown long one,
            // which is named by the word as written instead.
            if (optopt != 0 && optopt < 256)
                usage_error(std::string("unknown option '-") + (char)optopt + "'");
            usage_error(std::string("unknown option '") + written + "'");
        }
        if (got == ':') {
            // For a missing value optopt carries the option's code: 256 or more leads back to the
            // table row, anything less is the letter itself.
            const char *name = optopt >= 256 ? option_table[optopt - 256].name : nullptr;
            usage_error(name ? std::string("--") + name + " needs a value"
                             : std::string("-") + (char)optopt + " needs a value");
        }
        int id = got >= 256 ? got - 256 : -1;
        // A short option came back as its letter, so its id is searched for in the table. With a
        // long option the id is already set and the loop does not run.
        for (int each = 0; id < 0 && each < option_count; ++each)
            if (option_table[each].letter == got)
                id = each;
        if (id < 0)
            usage_error(std::string("unknown option '") + written + "'");
        const option_row &entry = option_table[id];
        const command_option *taken = find_option(which, id);
        if (taken == nullptr) {
            std::string known;
            for (const command_option &option : which.options)
                known +=
                    std::string(known.empty() ? "" : ", ") + "--" + option_table[option.id].name;
            usage_error(std::string(which.name) + " takes no --" + entry.name + " (its options: " +
                        (known.empty() ? "" : known + ", ") + "--help, --version)");
        }
        // Acts as soon as it is met: mistakes further along the line are not reported, but those
        // before it already were.
        if (id == opt_help) {
            print_command_help(which);
            exit(0);
        }
        if (id == opt_version) {
            print_version();
            exit(0);
        }
        // A repeated option is stored again over the earlier one, so the last text counts.
        values.given[id] = true;
        if (entry.kind == option_flag)
            continue;
        take_value(entry, *taken, optarg, values);
    }
    // Runs after the command line is read, so that a given value wins. The default passes the same
    // checks as typed text, and flag() then reports the option as given.
    for (const command_option &option : which.options)
        if (option.default_value != nullptr && !values.given[option.id]) {
            values.given[option.id] = true;
            take_value(option_table[option.id], option, option.default_value, values);
        }
    // GNU getopt_long by default moves the other arguments behind the options, so those from
    // optind on are the command's arguments even when they were mixed.
    for (int i = optind; i < argc; ++i)
        values.arguments.push_back(argv[i]);
    size_t count = values.arguments.size();
    if (count < which.fewest_arguments || count > which.most_arguments)
        usage_error(std::string(count < which.fewest_arguments ? "too few" : "too many") +
                    " arguments: " + which.what_to_give);
}

// "  -f, --force           replace ..." with the text wrapped at 79
// columns under its first line.
static void print_option(const command_option &option)
{
    const option_row &entry = option_table[option.id];
    std::string left = entry.letter ? std::string("-") + entry.letter + ", " : "    ";
    left += std::string("--") + entry.name;
    if (entry.value != nullptr)
        left += std::string(" ") + entry.value;
    // The special word is shown as an alternative to the value, as in "--pen-up X,Y|last".
    if (option.word != nullptr)
        left += std::string("|") + option.word;
    // A number's default is shown from the table (or the command's own); a
    // file's (the font) is the build's, which the help describes in words.
    std::string help = option.help;
    const char *default_value = option.default_value ? option.default_value : entry.default_value;
    if (default_value != nullptr && entry.kind != option_text)
        help += std::string(" (default ") + default_value + ")";
    const int column = 24;
    std::vector<std::string> lines = wrapped(help, 79 - column);
    // The left part needs two spaces before it and at least two after. "-f, --force" has 11
    // characters and fits beside its text; "--stall-timeout S" with its indent has 21, and 25
    // exceeds 24, so its text starts on the next line.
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

void print_version()
{
    printf("touchpanel %s\n", TOUCHPANEL_VERSION);
}

static const char *default_of(option_id id)
{
    // An empty string stands for no default, so that callers can parse it without a null check and
    // get 0.
    return option_table[id].default_value != nullptr ? option_table[id].default_value : "";
}

double number_of(const option_values &values, option_id id)
{
    // An option given as its special word counts as given, so the stored number is returned rather
    // than the table's default.
    return values.given[id] ? values.number[id] : strtod(default_of(id), nullptr);
}

std::string text_of(const option_values &values, option_id id)
{
    return values.given[id] ? values.text[id] : default_of(id);
}

uint16_t point_x_of(const option_values &values, option_id id)
{
    // strtoul stops at the comma, so a default of "12,34" would give 12 here and 34 in point_y_of.
    return values.given[id] ? values.x[id] : (uint16_t)strtoul(default_of(id), nullptr, 10);
}

uint16_t point_y_of(const option_values &values, option_id id)
{
    if (values.given[id])
        return values.y[id];
    const char *comma = strchr(default_of(id), ',');
    return comma != nullptr ? (uint16_t)strtoul(comma + 1, nullptr, 10) : 0;
}

} // namespace touchpanel
