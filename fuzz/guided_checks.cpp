// The guided reader against a model of the file's entries (recording_checks.h).
// The model knows only the layout (guided_recording.h): after the header,
// entries of 24 bytes, each a word and 16 bytes, a mark when the word's
// top bit is set. Which marks a run may hold is the reader's to judge, so
// the model asks only that what it gives are the file's records.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "guided_recording.h"
#include "recording.h"
#include "recording_checks.h"

namespace
{

const char file_name[] = "fuzzed.tps";

struct entry {
    uint64_t word;
    const uint8_t *bytes;
};

uint64_t word_at(const uint8_t *at)
{
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b)
        word = word << 8 | at[b];
    return word;
}

// Whether `text` holds `word` followed by a number from 1 to `most`.
bool names_place(const std::string &text, const char *word, uint64_t most)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const char *digits = text.c_str() + at + strlen(word);
        char *end = nullptr;
        unsigned long long number = strtoull(digits, &end, 10);
        if (end != digits && number <= most)
            return true;
    }
    return false;
}

} // namespace

std::string check_guided_recording(const std::string &file)
{
    std::vector<entry> records;
    const uint8_t *data = (const uint8_t *)file.data();
    const size_t whole = (file.size() - guided_header_size) / guided_entry_size;
    for (size_t i = 0; i < whole; ++i) {
        const uint8_t *at = data + guided_header_size + i * guided_entry_size;
        uint64_t word = word_at(at);
        if ((word & guided_mark_bit) == 0)
            records.push_back({word, at + 8});
    }

    recording_reader reader;
    std::string error;
    if (!open_recording_data(file, file_name, 10000, reader, error))
        return "a guided recording's header is refused: " + error;
    size_t given = 0;
    int got;
    timed_record record;
    while ((got = read_record(reader, record, error)) == 1) {
        if (given >= records.size())
            return "record " + std::to_string(given + 1) + " is read, but the file holds only " +
                   std::to_string(records.size()) + " record entries";
        if ((uint64_t)record.time_us != records[given].word)
            return "record " + std::to_string(given + 1) + " is read at " +
                   std::to_string(record.time_us) + " us, its entry says " +
                   std::to_string(records[given].word);
        if (memcmp(record.bytes, records[given].bytes, 16) != 0)
            return "record " + std::to_string(given + 1) + " is read with other bytes";
        ++given;
    }
    close_recording(reader);
    if (got == 0) {
        if (!error.empty())
            return "a file read to its end has a message: " + error;
        if ((file.size() - guided_header_size) % guided_entry_size != 0)
            return "a file with a cut entry is read to its end";
        if (given != records.size())
            return "read to its end after " + std::to_string(given) + " of its " +
                   std::to_string(records.size()) + " records";
        for (size_t i = 1; i < records.size(); ++i)
            if (records[i].word < records[i - 1].word)
                return "record " + std::to_string(i + 1) + " goes back in time, and is taken";
        if (!records.empty() && records.back().word > (uint64_t)recording_longest_ms * 1000)
            return "a record past any recording's time is taken";
        return "";
    }
    if (got != -1)
        return "read_record gave " + std::to_string(got);
    if (error.find(file_name) == std::string::npos)
        return "a refusal does not name the file: '" + error + "'";
    if (!names_place(error, "byte ", file.size()) && !names_place(error, "record ", whole + 1))
        return "a refusal does not say where in the file: '" + error + "'";
    return "";
}
