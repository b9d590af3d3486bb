/*
 * Turns script text into records, one a line, and refuses anything else with a message naming the
 * input and, for a bad line, its number. The loader reads a whole file or standard input, turns
 * away what is not text, and hands the rest to the text parser, which takes it line by line. The
 * line parser moves one position along the line through the small field readers, so the fields
 * must be taken in order. The encoder goes the other way, from a parsed record to its 16 bytes.
 */
#include "script.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "file_kind.h"
#include "recording.h"

static bool hex_digit(char c, int &value)
{
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else
        return false;
    return true;
}

// The record's last 8 bytes: 16 hexadecimal digits at `pos`, and then the
// line's end or a blank.
static bool take_rest(const std::string &line, size_t &pos, uint8_t rest[8])
{
    // The position never passes the line's end, so the subtraction below cannot wrap round.
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (line.size() - pos < 16)
        return false;
    for (int b = 0; b < 8; ++b) {
        int high, low;
        if (!hex_digit(line[pos + 2 * b], high) || !hex_digit(line[pos + 2 * b + 1], low))
            return false;
        // The first digit of each pair is the high half: "3f" gives 3 << 4 | 15 = 63.
        rest[b] = (uint8_t)(high << 4 | low);
    }
    pos += 16;
    // A seventeenth digit fails here, so a longer run is refused rather than cut.
    return pos >= line.size() || line[pos] == ' ' || line[pos] == '\t';
}

void encode_script_record(const script_record &line, uint8_t bytes[16])
{
    encode_record(line.pressure, line.x, line.y, line.pad, bytes);
    memcpy(bytes + 8, line.rest, 8);
}

// Reads one unsigned decimal number from `line` at `pos` and checks that it
// fits `limit`. Returns false when there is no number there or it is too big.
static bool take_number(const std::string &line, size_t &pos, unsigned long long limit,
                        unsigned long long &value)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    // The first character must be a digit because strtoull itself would take a sign: "+5" would
    // pass, and a minus sign would wrap round to some unsigned value.
    if (pos >= line.size() || line[pos] < '0' || line[pos] > '9')
        return false;
    const char *start = line.c_str() + pos;
    char *end = nullptr;
    // strtoull reports overflow only through errno and leaves it alone on success, so an old error
    // has to be cleared first.
    errno = 0;
    value = strtoull(start, &end, 10);
    if (errno != 0 || value > limit)
        return false;
    pos += (size_t)(end - start);
    // A number must end at a blank or the line's end, so "12x" is refused, not read as 12.
    return pos >= line.size() || line[pos] == ' ' || line[pos] == '\t';
}

// Returns 1 with `record` filled in, 0 for a line that is blank or only a comment, and -1 with
// `error`. `record` is written only on 1. The line is taken by value since the comment and line
// ending are cut off it.
int parse_script_line(std::string line, const std::string &name, int number, script_record &record,
                      std::string &error)
{
    static const char *const fields[] = {"delay_ms", "pressure", "x", "y", "pad"};
    // The comment goes before the control byte check, so such bytes are allowed within comments.
    size_t hash = line.find('#');
    if (hash != std::string::npos)
        line.erase(hash);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos)
        return 0;
    const std::string where = name + ":" + std::to_string(number) + ": ";
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            char code[8];
            snprintf(code, sizeof code, "0x%02x", c);
            error = where + "a control byte (" + code +
                    ") in the line, such as a terminal's colour code or a form feed copied in: "
                    "take it out (a line is 'delay_ms pressure x y pad')";
            return -1;
        }

    unsigned long long values[5];
    size_t pos = 0;
    for (int field = 0; field < 5; ++field) {
        // The delay's limit times 1000 still fits a signed 64-bit count of microseconds; 65535 is
        // the most the 16-bit fields hold, so the casts below lose nothing.
        unsigned long long limit = field == 0 ? (unsigned long long)recording_longest_ms : 65535ULL;
        if (!take_number(line, pos, limit, values[field])) {
            error = where + "bad " + fields[field] + " in '" + line +
                    "': a line is 'delay_ms pressure x y pad', whole numbers, delay_ms up to " +
                    std::to_string(recording_longest_ms) + ", the others 0 to 65535";
            return -1;
        }
    }
    // The sixth field is optional: without it the record's last 8 bytes are zero.
    uint8_t rest[8] = {};
    if (line.find_first_not_of(" \t", pos) != std::string::npos && !take_rest(line, pos, rest)) {
        error = where + "bad rest in '" + line +
                "': after 'delay_ms pressure x y pad' may come only the record's last 8 bytes, "
                "as 16 hexadecimal digits";
        return -1;
    }
    if (line.find_first_not_of(" \t", pos) != std::string::npos) {
        error = where + "more than six fields in '" + line +
                "': a line is 'delay_ms pressure x y pad [rest]'";
        return -1;
    }
    record = {(uint64_t)values[0], (uint16_t)values[1], (uint16_t)values[2],
              (uint16_t)values[3], (uint16_t)values[4], {}};
    memcpy(record.rest, rest, sizeof rest);
    return 1;
}

// All or nothing: `records` is replaced only once every line has parsed, and a bad line leaves it
// empty. Text with only blanks and comments succeeds with no records.
bool parse_script(const std::string &text, const std::string &name,
                  std::vector<script_record> &records, std::string &error)
{
    std::vector<script_record> parsed;
    std::istringstream lines(text.compare(0, 3, text_byte_order_mark) == 0 ? text.substr(3) : text);
    std::string line;
    // Blank and comment lines count too, so the number in a message is the line's own in the text.
    for (int number = 1; std::getline(lines, line); ++number) {
        script_record record;
        int got = parse_script_line(line, name, number, record, error);
        if (got < 0) {
            records.clear();
            return false;
        }
        if (got > 0)
            parsed.push_back(record);
    }
    records.swap(parsed);
    return true;
}

bool load_script(const std::string &path, std::vector<script_record> &records, std::string &error)
{
    const bool from_input = path == "-";
    const std::string name = from_input ? "standard input" : path;
    int fd = from_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0) {
        error = path + ": cannot open the script: " + strerror(errno);
        return false;
    }
    struct stat about;
    // Opening a folder for reading succeeds, so it is told apart here, before a read fails with a
    // vaguer message.
    if (fstat(fd, &about) == 0 && S_ISDIR(about.st_mode)) {
        error = name + " is a folder, not a script";
        close(fd);
        return false;
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        // A signal that cuts a read short is no failure; the read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The message is built before the close, which could change errno.
            error = name + ": cannot read the script: " + strerror(errno);
            if (!from_input)
                close(fd);
            return false;
        }
        if (got == 0)
            break;
        text.append(chunk, (size_t)got);
    }
    if (!from_input)
        close(fd);

    std::string foreign = describe_foreign_content(text.substr(0, 512), name);
    // Emptiness is tested ahead of the other checks, so an empty input gets its own message.
    if (text.empty()) {
        error = name + " is empty: a script has one record a line, 'delay_ms pressure x y pad'";
        return false;
    }
    if (!foreign.empty()) {
        error =
            name + " is " + foreign + (evdev_form_of(text.substr(0, 512)) ? "" : ", not a script");
        return false;
    }
    if (!looks_like_text(text)) {
        error = name + " is not text, so not a script: if it is a recording, play it with " +
                "'touchpanel play DEVICE " + name + "'";
        return false;
    }
    return parse_script(text, name, records, error);
}
