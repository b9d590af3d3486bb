/*
 * Checks that the readers of recordings and scripts keep to their rules for arbitrary bytes.
 * check_recording_input puts the opening that its kind calls for before the bytes and hands them
 * to one check. An accepted recording is dumped to text and parsed again, and some forms are also
 * encoded again; an accepted script is written out, reparsed and then given to the text reader as
 * well. A refusal must bring a message and leave no records. The first mismatch comes back as
 * text, agreement as an empty string.
 */
#include "recording_checks.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "guided_recording.h"
#include "recording.h"

namespace
{

// The same period goes to each parse, so two readings cannot differ on its account.
const int64_t plain_period_us = 10000;

int64_t rounded_ms(int64_t time_us)
{
    // Halves go up: 1499 us gives 1 ms, 1500 us gives 2.
    return (time_us + 500) / 1000;
}

// A recording that was read whole, against its dump read back.
std::string check_dump_reads_back(const recording &read, const std::string &data)
{
    const std::string text = dump_recording(read, "fuzzed");
    recording back;
    std::string error;
    if (!parse_recording(text, "fuzzed.txt", plain_period_us, back, error))
        return "the dump of an accepted file is refused: " + error;
    if (back.format != recording_text)
        return "the dump is not read as text";
    // Equal counts are needed before the loop, which uses one index for both lists.
    if (back.records.size() != read.records.size())
        return "the dump reads back as " + std::to_string(back.records.size()) + " records, not " +
               std::to_string(read.records.size());
    for (size_t i = 0; i < read.records.size(); ++i) {
        if (memcmp(back.records[i].bytes, read.records[i].bytes, 16) != 0)
            return "record " + std::to_string(i + 1) + " reads back with other bytes";
        // The dump keeps whole milliseconds: 12345678 us must come back as 12346000.
        if (back.records[i].time_us != rounded_ms(read.records[i].time_us) * 1000)
            return "record " + std::to_string(i + 1) + " reads back at another time";
    }
    // A guided recording's marks are not records: no encoder writes them
    // again from its records, which are the guided model's.
    if (data.compare(0, 16, guided_recording_magic, 16) == 0)
        return check_guided_recording(data);
    if (read.format == recording_text)
        return "";
    const std::string encoded = encode_recording(read.records, read.format);
    if (data.compare(0, 16, evdev_recording_magic, 16) == 0) {
        // The header describes the device as the reader took it (lines a
        // later touchpanel adds are left out, numbers written anew): the
        // entries after it are what the encoder writes.
        const std::string entries = encoded.substr(16);
        // The length is tested first, since the subtraction is unsigned and would wrap for a file
        // shorter than its entries.
        if (data.size() < entries.size() ||
            data.compare(data.size() - entries.size(), entries.size(), entries) != 0)
            return "the encoder does not write the accepted file's entries again";
        return "";
    }
    if (encoded != data)
        return "the encoder does not write the accepted file again";
    return "";
}

std::string check_file(const std::string &data)
{
    recording read;
    std::string error;
    if (!parse_recording(data, "fuzzed", plain_period_us, read, error)) {
        // The name handed to the parser is the word looked for in its message.
        if (error.find("fuzzed") == std::string::npos)
            return "a refused file has no message naming it: '" + error + "'";
        if (!read.records.empty())
            return "a refused file gave records";
        return "";
    }
    if (!error.empty())
        return "an accepted file has a message: " + error;
    return check_dump_reads_back(read, data);
}

// Writes a record as the script parser reads it: five numbers, then the rest as 16 hex digits,
// left out when its eight bytes are zero.
std::string script_line(const script_record &line)
{
    std::string text = std::to_string(line.delay_ms) + " " + std::to_string(line.pressure) + " " +
                       std::to_string(line.x) + " " + std::to_string(line.y) + " " +
                       std::to_string(line.pad);
    static const uint8_t zeros[8] = {};
    if (memcmp(line.rest, zeros, 8) != 0) {
        // Each snprintf writes two digits and a terminator that the next one overwrites; the last
        // terminator lands at hex[16], inside the 20 bytes.
        char hex[20];
        for (int b = 0; b < 8; ++b)
            snprintf(hex + 2 * b, 3, "%02x", line.rest[b]);
        text += std::string(" ") + hex;
    }
    return text + "\n";
}

std::string check_script_text(const std::string &text)
{
    std::vector<script_record> script;
    std::string error;
    if (!parse_script(text, "fuzzed", script, error)) {
        if (error.empty())
            return "a refused script has no message";
        if (!script.empty())
            return "a refused script gave records";
        return "";
    }
    std::string again;
    for (const script_record &line : script)
        again += script_line(line);
    std::vector<script_record> reread;
    if (!parse_script(again, "again", reread, error))
        return "a script written out again is refused: " + error;
    if (reread.size() != script.size())
        return "a script written out again has another number of records";
    // Comparing the written lines covers delay, pressure, position, pad and rest at once.
    for (size_t i = 0; i < script.size(); ++i)
        if (script_line(reread[i]) != script_line(script[i]))
            return "line " + std::to_string(i + 1) + " reads back otherwise";
    // The text reader, where it takes the file as text, takes the same records.
    recording read;
    // A script that the text reader refuses or takes as another form is no failure here; the
    // records are compared only when it was read as text.
    if (parse_recording(text, "fuzzed", plain_period_us, read, error) &&
        read.format == recording_text) {
        if (read.records.size() != script.size())
            return "the text reader takes another number of records than the script parser";
        for (size_t i = 0; i < script.size(); ++i) {
            uint8_t bytes[16];
            encode_script_record(script[i], bytes);
            if (memcmp(bytes, read.records[i].bytes, 16) != 0)
                return "the text reader and the script parser differ at record " +
                       std::to_string(i + 1);
        }
    }
    return "";
}

} // namespace

const char *recording_check_folder(recording_check_kind kind)
{
    // Indexed by kind, so the order must be that of the enum. recording_check_kinds itself is one
    // past the end and must not be passed.
    static const char *const folders[recording_check_kinds] = {
        "corpus-recording-any",   "corpus-recording-timed",  "corpus-recording-plain",
        "corpus-recording-text",  "corpus-recording-script", "corpus-recording-guided",
        "corpus-recording-evemu", "corpus-recording-evtest", "corpus-recording-libinput"};
    return folders[kind];
}

std::string check_recording_input(recording_check_kind kind, const uint8_t *data, size_t size)
{
    // Built from pointer and size, so zero bytes in the input are kept.
    const std::string bytes((const char *)data, size);
    switch (kind) {
    case check_any_file:
        return check_file(bytes);
    case check_timed_file:
        return check_file(std::string(recording_magic, 16) + bytes);
    case check_plain_file: {
        // A pen-up record first: the zero bytes of a device's records.
        uint8_t first[16];
        encode_record(0, 200, 200, 0, first);
        return check_file(std::string((const char *)first, 16) + bytes);
    }
    case check_text_file:
        // The line ends with a newline, so the fuzzed bytes start on a line of their own.
        return check_file("0 0 200 200 0\n" + bytes);
    case check_script:
        return check_script_text(bytes);
    case check_guided_file:
        return check_guided_recording(std::string(guided_recording_magic, 16) + bytes);
    case check_evemu_file:
        return check_import(import_form_opening(import_evemu) + bytes);
    case check_evtest_file:
        return check_import(import_form_opening(import_evtest) + bytes);
    case check_libinput_file:
        return check_import(import_form_opening(import_libinput) + bytes);
    // The count is not a kind; it leaves the switch and is reported as a failure.
    case recording_check_kinds:
        break;
    }
    return "no such check";
}
