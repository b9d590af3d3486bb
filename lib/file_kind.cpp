#include "file_kind.h"

#include <string.h>

#include <sstream>

#include <vector>

static bool starts_with(const std::string &data, const char *prefix, size_t length)
{
    return data.size() >= length && memcmp(data.data(), prefix, length) == 0;
}

// The lines of `head` that are not blank, without their line ends; the
// last one may be cut.
static std::vector<std::string> head_lines(const std::string &head)
{
    std::vector<std::string> lines;
    std::istringstream text(head);
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// The quoting marks at the start of `line` ('#' and '>', spaces between
// them passed over), without the spaces.
static std::string marks_of(const std::string &line)
{
    std::string marks;
    for (char c : line) {
        if (c == '#' || c == '>')
            marks += c;
        else if (c != ' ' && c != '\t')
            break;
    }
    return marks;
}

std::string evdev_paste_prefix(const std::string &head)
{
    std::vector<std::string> lines = head_lines(head);
    if (lines.empty())
        return "";
    // The marks every line starts with: the shortest line's, when it
    // begins each of the others' (an evemu comment keeps its own '#').
    std::string common = marks_of(lines[0]);
    for (const std::string &line : lines) {
        std::string marks = marks_of(line);
        if (marks.size() < common.size())
            common = marks;
    }
    for (const std::string &line : lines)
        if (marks_of(line).compare(0, common.size(), common) != 0)
            return "";
    return common;
}

bool strip_paste_prefix(std::string &line, const std::string &prefix)
{
    size_t at = 0, matched = 0;
    while (matched < prefix.size() && at < line.size()) {
        if (line[at] == prefix[matched])
            ++matched;
        else if (line[at] != ' ' && line[at] != '\t')
            return false;
        ++at;
    }
    if (matched < prefix.size())
        return at == line.size() && line.find_first_not_of(" \t#>") == std::string::npos;
    if (at < line.size() && line[at] == ' ')
        ++at; // the space after the marks, as a quote writes it
    line.erase(0, at);
    return true;
}

static evdev_form evdev_form_of_lines(const std::vector<std::string> &lines);

evdev_form evdev_form_of(const std::string &head, std::string *pasted_prefix)
{
    if (pasted_prefix != nullptr)
        pasted_prefix->clear();
    evdev_form form = evdev_form_of_lines(head_lines(head));
    const std::string prefix = form == evdev_none ? evdev_paste_prefix(head) : "";
    if (prefix.empty())
        return form;
    std::vector<std::string> lines = head_lines(head);
    for (std::string &line : lines)
        strip_paste_prefix(line, prefix);
    lines = head_lines([&] {
        std::string joined;
        for (const std::string &line : lines)
            joined += line + "\n";
        return joined;
    }());
    form = evdev_form_of_lines(lines);
    if (form != evdev_none && pasted_prefix != nullptr)
        *pasted_prefix = prefix;
    return form;
}

static evdev_form evdev_form_of_lines(const std::vector<std::string> &lines)
{
    // evemu-record: "# EVEMU 1.3", then "N: name", "I: bus vendor ...".
    // libinput record: "version: 1", "ndevices: 1" (comments may come first).
    // evtest: "Input driver version is ...", or its event lines alone, as
    // they are pasted from a terminal.
    bool first_data_line = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.compare(0, 8, "# EVEMU ") == 0)
            return evdev_evemu;
        if (line.compare(0, 23, "Input driver version is") == 0 ||
            line.compare(0, 12, "Event: time ") == 0)
            return evdev_evtest;
        if (line[0] == '#')
            continue;
        if (first_data_line && (line.compare(0, 3, "N: ") == 0 || line.compare(0, 3, "I: ") == 0))
            return evdev_evemu;
        if (first_data_line && line.compare(0, 9, "version: ") == 0 && i + 1 < lines.size() &&
            lines[i + 1].compare(0, 10, "ndevices: ") == 0)
            return evdev_libinput;
        first_data_line = false;
    }
    return evdev_none;
}

const char *evdev_form_name(evdev_form form)
{
    switch (form) {
    case evdev_evemu:
        return "an evemu recording";
    case evdev_libinput:
        return "a libinput record file";
    case evdev_evtest:
        return "evtest output";
    case evdev_none:
        break;
    }
    return "";
}

std::string describe_foreign_content(const std::string &head, const std::string &name)
{
    evdev_form evdev = evdev_form_of(head);
    if (evdev != evdev_none)
        return std::string(evdev_form_name(evdev)) +
               " (evdev events): convert it with touchpanel import " + name + " RECORDING";
    if (starts_with(head,
                    "\x7f"
                    "ELF",
                    4))
        return "an ELF program";
    if (starts_with(head, "\x1f\x8b", 2))
        return "gzip-compressed data (unpack it first: zcat " + name + " | touchpanel ...)";
    if (starts_with(head,
                    "\xfd"
                    "7zXZ",
                    5))
        return "xz-compressed data (unpack it first: xzcat " + name + " | touchpanel ...)";
    if (starts_with(head, "PK\x03\x04", 4))
        return "a zip archive";
    if (starts_with(head, "\x89PNG\r\n", 6))
        return "a PNG picture";
    if (head.size() > 262 && memcmp(head.data() + 257, "ustar", 5) == 0)
        return "a tar archive";
    return "";
}

const char text_byte_order_mark[4] = "\xef\xbb\xbf";

// Text is what a person writes: lines of printable characters and tabs. A
// record stream has many bytes below 0x20 in it (the high bytes of the
// readings, the zero padding); text copied from a terminal may have a stray
// one (a colour code, a form feed), and stays text, so that the line that
// holds it is named.
bool looks_like_text(const std::string &data)
{
    size_t controls = 0, lines = 0;
    for (unsigned char c : data) {
        if (c == '\n')
            ++lines;
        else if ((c < 0x20 && c != '\r' && c != '\t') || c == 0x7f)
            ++controls;
    }
    // A record has a zero byte in every other place or so; text, at most a
    // stray control byte here and there.
    return controls == 0 || (lines > 0 && controls * 32 <= data.size());
}
