/*
 * Turns script text into records, all or nothing. load_script gathers its input whole into one
 * string for parse_script, which calls take_number five times a line with a position that moves
 * along it. The records collect in a local list that reaches the caller only once the last line
 * has passed.
 */
#include "script.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iostream>
#include <sstream>

// Reads one unsigned decimal number from `line` at `pos` and checks that it
// fits `limit`. Returns false when there is no number there or it is too big.
static bool take_number(const std::string &line, size_t &pos, unsigned long limit,
                        unsigned long &value)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    // strtoul would take a sign and turn "-1" into a huge value, so the first character must be a
    // digit.
    if (pos >= line.size() || line[pos] < '0' || line[pos] > '9')
        return false;
    const char *start = line.c_str() + pos;
    char *end = nullptr;
    // strtoul sets errno on overflow but never clears it, so an older error would look like one
    // here.
    errno = 0;
    value = strtoul(start, &end, 10);
    if (errno != 0 || value > limit)
        return false;
    pos += (size_t)(end - start);
    // A number must end at a blank or the line's end: "1.5" stops at the point and is refused.
    return pos >= line.size() || line[pos] == ' ' || line[pos] == '\t';
}

bool parse_script(const std::string &text, const std::string &name,
                  std::vector<script_record> &records, std::string &error)
{
    std::vector<script_record> parsed;
    std::istringstream lines(text);
    std::string line;
    static const char *const fields[] = {"delay_ms", "pressure", "x", "y", "pad"};
    for (int number = 1; std::getline(lines, line); ++number) {
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        // getline drops only the newline; a CRLF file's '\r' would spoil the fifth number.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;

        unsigned long values[5];
        size_t pos = 0;
        for (int field = 0; field < 5; ++field) {
            // These limits also keep the narrowing casts below lossless.
            unsigned long limit = field == 0 ? 86400000UL : 65535UL;
            // A missing number fails here too: "5 300 10 20" gives "bad pad".
            if (!take_number(line, pos, limit, values[field])) {
                error = name + ":" + std::to_string(number) + ": bad " + fields[field] + " in '" +
                        line + "': a line is 'delay_ms pressure x y pad', " +
                        "whole numbers, delay_ms up to 86400000, the others 0 to 65535";
                records.clear();
                return false;
            }
        }
        if (line.find_first_not_of(" \t", pos) != std::string::npos) {
            error = name + ":" + std::to_string(number) + ": more than five numbers in '" + line +
                    "': a line is 'delay_ms pressure x y pad'";
            records.clear();
            return false;
        }
        parsed.push_back({(uint32_t)values[0], (uint16_t)values[1], (uint16_t)values[2],
                          (uint16_t)values[3], (uint16_t)values[4]});
    }
    records.swap(parsed);
    return true;
}

bool load_script(const std::string &path, std::vector<script_record> &records, std::string &error)
{
    std::ostringstream text;
    if (path == "-") {
        text << std::cin.rdbuf();
        return parse_script(text.str(), "standard input", records, error);
    }
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot open the script: " + strerror(errno);
        return false;
    }
    text << file.rdbuf();
    return parse_script(text.str(), path, records, error);
}
