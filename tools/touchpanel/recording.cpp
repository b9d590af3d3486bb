/*
 * Reads recordings in three formats (timed entries behind a 16-byte header, plain 16-byte records,
 * text script lines) and encodes the first two. Opening a reader, from a path or from data in
 * memory, fills its buffer far enough to tell the format; read_record then hands out one record a
 * call, with 1 for a record, 0 at the end and -1 with the error set. The buffer, the position in
 * it, the position in the file and the record count live in the reader and move together as
 * records are taken. The load and parse functions run the same reader to its end, so streaming and
 * whole reading accept the same files.
 */
#include "recording.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_kind.h"
#include "script.h"

// Sixteen characters and the closing NUL. Code that compares or writes the header names the length
// 16, so that the NUL stays out of the file.
const char recording_magic[17] = "touchpanel-ses1\n";

static const size_t record_size = 16;
// A timed entry is an 8-byte time followed by the record, 24 bytes in all.
static const size_t timed_entry_size = 8 + record_size;

// Fields are 16-bit, low byte first, whatever the machine's own order: bytes 2c 01 give 0x012c,
// 300. The field must be 0 to 7, as nothing here checks it against the 16 bytes.
uint16_t record_field(const timed_record &record, int field)
{
    return (uint16_t)(record.bytes[2 * field] | record.bytes[2 * field + 1] << 8);
}

// `whole` counts the records before the cut one and `offset` is the byte where the cut one starts,
// header included. With two whole timed records that is 16 + 2 * 24 = 64, so head -c 64 keeps the
// header and both of them.
static std::string truncated_message(const std::string &name, size_t whole, size_t entry_size,
                                     size_t offset, size_t leftover)
{
    return name + ": record " + std::to_string(whole + 1) + " (at byte " + std::to_string(offset) +
           ") is cut short: " + std::to_string(leftover) + " of its " + std::to_string(entry_size) +
           " bytes are there. The copy was not finished; record " +
           "the recording again, or keep the " + std::to_string(whole) +
           " whole records with: head -c " + std::to_string(offset) + " " + name + " > whole." +
           (entry_size == record_size ? "raw" : "tps");
}

// Reads more of the file into `pending`: 1 when some came, 0 at its end,
// -1 with `error` set.
static int read_more(recording_reader &reader, std::string &error)
{
    // A reader over data in memory has no descriptor; it ends here and only what is already
    // pending is served.
    if (reader.fd < 0 || reader.at_end) {
        reader.at_end = true;
        return 0;
    }
    // Drops the bytes already used, but only once they pass 64 KiB and make up more than half of
    // the buffer. Erasing after every record would move the rest of the buffer each time. `offset`
    // counts from the start of the file and is not touched.
    if (reader.taken > 65536 && reader.taken * 2 > reader.pending.size()) {
        reader.pending.erase(0, reader.taken);
        reader.taken = 0;
    }
    // The read below may wait long for more input, so output still buffered in that stream goes
    // out first.
    if (reader.flush_before_read != nullptr)
        fflush(reader.flush_before_read);
    char chunk[65536];
    for (;;) {
        ssize_t got = read(reader.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = reader.name + ": cannot read the recording: " + strerror(errno);
            return -1;
        }
        if (got == 0) {
            reader.at_end = true;
            return 0;
        }
        reader.pending.append(chunk, (size_t)got);
        return 1;
    }
}

static size_t available(const recording_reader &reader)
{
    return reader.pending.size() - reader.taken;
}

// Reads until `count` bytes are there or the file ends.
static bool read_at_least(recording_reader &reader, size_t count, std::string &error)
{
    // Running out of input is not a failure here: the result is true even with fewer bytes than
    // asked for, so callers must look at what is available.
    while (available(reader) < count) {
        int got = read_more(reader, error);
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    return true;
}

// Tells the format from the first bytes, or refuses what is no recording.
static bool take_format(recording_reader &reader, std::string &error)
{
    // Sixteen bytes are enough to compare the whole header. A shorter file passes this step and is
    // judged by the checks below.
    if (!read_at_least(reader, 16, error))
        return false;
    const std::string head = reader.pending.substr(0, 512);
    if (head.empty()) {
        error = reader.name + " is empty: no record in it (a recording holds 16-byte records)";
        return false;
    }
    std::string advice, foreign = describe_foreign_content(head, reader.name, advice);
    if (!foreign.empty()) {
        error = reader.name + " is " + foreign + ", not a recording" +
                (advice.empty() ? "" : ": " + advice);
        return false;
    }
    if (head.size() >= 16 && head.compare(0, 16, recording_magic, 16) == 0) {
        reader.format = recording_timed;
        // Steps over the header, so that the first entry starts at byte 16. The other formats have
        // no header and leave both positions at 0.
        reader.taken = reader.offset = 16;
        return true;
    }
    // The first 14 characters match but the whole header did not: another kind of this header,
    // refused here because its bytes would otherwise be taken for text or plain records.
    if (head.size() >= 16 && head.compare(0, 14, recording_magic, 14) == 0) {
        error = reader.name + " starts with the header of another kind of timed recording ('" +
                head.substr(0, 15) + "'), which this touchpanel does not read";
        return false;
    }
    // Fewer than 16 bytes, all of them matching the start of the header. This must come before the
    // text test, since such a fragment could pass for text.
    if (head.size() < 16 && head.compare(0, head.size(), recording_magic, head.size()) == 0) {
        error = reader.name +
                ": the header of a timed recording, cut short: " + std::to_string(head.size()) +
                " of its 16 bytes are there, and no record. The recording was not finished, or "
                "the copy was cut";
        return false;
    }
    // Plain records carry no mark of their own, so they are what remains when nothing else fits.
    reader.format = looks_like_text(reader.pending) ? recording_text : recording_plain;
    return true;
}

// When this returns false nothing is left for the caller to close. After true, the caller ends
// with close_recording.
bool open_recording(const std::string &path, int64_t plain_period_us, recording_reader &reader,
                    std::string &error)
{
    reader = recording_reader();
    reader.plain_period_us = plain_period_us;
    if (path == "-") {
        reader.fd = STDIN_FILENO;
        reader.name = "standard input";
    } else {
        // Opening a folder for reading succeeds, which is why the kind of file is looked at
        // afterwards.
        reader.fd = open(path.c_str(), O_RDONLY | O_NOCTTY);
        reader.owns_fd = true;
        reader.name = path;
        if (reader.fd < 0) {
            error = path + ": cannot open the recording: " + strerror(errno);
            reader.owns_fd = false;
            return false;
        }
    }
    struct stat about;
    if (fstat(reader.fd, &about) == 0 && S_ISDIR(about.st_mode)) {
        error = reader.name + " is a folder, not a recording";
        close_recording(reader);
        return false;
    }
    if (!take_format(reader, error)) {
        close_recording(reader);
        return false;
    }
    return true;
}

// Copies the data into the reader's buffer and marks the input as ended, so every later step works
// as it does for a file that has been read to its end. There is no descriptor to close.
bool open_recording_data(const std::string &data, const std::string &name, int64_t plain_period_us,
                         recording_reader &reader, std::string &error)
{
    reader = recording_reader();
    reader.plain_period_us = plain_period_us;
    reader.name = name;
    reader.pending = data;
    reader.at_end = true;
    return take_format(reader, error);
}

static int read_binary_record(recording_reader &reader, timed_record &record, std::string &error)
{
    const bool timed = reader.format == recording_timed;
    const size_t entry_size = timed ? timed_entry_size : record_size;
    if (!read_at_least(reader, entry_size, error))
        return -1;
    // Nothing left at an entry's boundary is the proper end; a part of an entry is an error. The
    // position does not move on an error, so another call would report the same one.
    size_t left = available(reader);
    if (left == 0)
        return 0;
    if (left < entry_size) {
        error =
            truncated_message(reader.name, reader.records, entry_size, (size_t)reader.offset, left);
        return -1;
    }
    const unsigned char *entry = (const unsigned char *)reader.pending.data() + reader.taken;
    if (timed) {
        uint64_t time = 0;
        // The time is stored low byte first, so the loop starts at the highest byte and shifts the
        // others in below it.
        for (int b = 7; b >= 0; --b)
            time = time << 8 | entry[b];
        // Times may repeat but not go back, and the first record may have any time within the
        // range. The cap at half of INT64_MAX leaves room for adding two times without overflow.
        if (time > (uint64_t)INT64_MAX / 2 ||
            (reader.records > 0 && (int64_t)time < reader.text_time_us)) {
            error = reader.name + ": record " + std::to_string(reader.records + 1) + " (at byte " +
                    std::to_string(reader.offset) +
                    ") has a time before the record ahead of it: the file is damaged";
            return -1;
        }
        record.time_us = (int64_t)time;
        reader.text_time_us = record.time_us; // the last time, to check the next against
        memcpy(record.bytes, entry + 8, record_size);
    } else {
        // A plain copy has no times, so they are made from the record's index: at a period of
        // 10000 us the third record gets 20000.
        record.time_us = (int64_t)reader.records * reader.plain_period_us;
        memcpy(record.bytes, entry, record_size);
    }
    reader.taken += entry_size;
    reader.offset += entry_size;
    ++reader.records;
    return 1;
}

// Goes through the lines until one yields a record; lines without one are passed over but still
// counted, so that errors name the right line.
static int read_text_record(recording_reader &reader, timed_record &record, std::string &error)
{
    for (;;) {
        size_t end = reader.pending.find('\n', reader.taken);
        if (end == std::string::npos && !reader.at_end) {
            // Without this limit, input that never has a line end would be gathered in memory for
            // as long as it came.
            if (available(reader) > 1000000) {
                error = reader.name + ":" + std::to_string(reader.line + 1) +
                        ": a line of more than a million characters: this is no text recording";
                return -1;
            }
            if (read_more(reader, error) < 0)
                return -1;
            continue;
        }
        if (end == std::string::npos && available(reader) == 0)
            return 0;
        // The last line counts even when no newline closes it.
        if (end == std::string::npos)
            end = reader.pending.size();
        std::string text = reader.pending.substr(reader.taken, end - reader.taken);
        // The newline is used up with its line, if there is one: "abc" with a newline takes 4
        // bytes, at the end of the file without one it takes 3.
        size_t used = end - reader.taken + (end < reader.pending.size() ? 1 : 0);
        reader.taken += used;
        reader.offset += used;
        script_record line;
        int got = parse_script_line(text, reader.name, ++reader.line, line, error);
        if (got < 0)
            return -1;
        if (got == 0)
            continue;
        // A line gives the delay since the record before it, so the times add up: delays of 0, 20
        // and 20 ms give 0, 20000 and 40000 us.
        reader.text_time_us += (int64_t)line.delay_ms * 1000;
        record.time_us = reader.text_time_us;
        encode_record(line.pressure, line.x, line.y, line.pad, record.bytes);
        ++reader.records;
        return 1;
    }
}

int read_record(recording_reader &reader, timed_record &record, std::string &error)
{
    if (reader.format == recording_text)
        return read_text_record(reader, record, error);
    return read_binary_record(reader, record, error);
}

// Standard input is not owned and stays open. Resetting the descriptor makes a second call
// harmless.
void close_recording(recording_reader &reader)
{
    if (reader.owns_fd && reader.fd >= 0)
        close(reader.fd);
    reader.fd = -1;
    reader.owns_fd = false;
}

// Gathers into a local recording and hands it over only at the end: after an error `result` is as
// it was, and the records read before the fault are dropped.
static bool read_all(recording_reader &reader, recording &result, std::string &error)
{
    recording parsed;
    parsed.format = reader.format;
    timed_record record;
    int got;
    while ((got = read_record(reader, record, error)) > 0)
        parsed.records.push_back(record);
    if (got < 0)
        return false;
    result = parsed;
    return true;
}

bool parse_recording(const std::string &data, const std::string &name, int64_t plain_period_us,
                     recording &result, std::string &error)
{
    recording_reader reader;
    return open_recording_data(data, name, plain_period_us, reader, error) &&
           read_all(reader, result, error);
}

bool load_recording(const std::string &path, int64_t plain_period_us, recording &result,
                    std::string &error)
{
    recording_reader reader;
    if (!open_recording(path, plain_period_us, reader, error))
        return false;
    // The outcome is kept until the descriptor is closed, so the file is closed after a failed
    // read too.
    bool read = read_all(reader, result, error);
    close_recording(reader);
    return read;
}

// Empty for formats other than the timed one, so callers can put it in front without a test.
std::string recording_header(recording_format format)
{
    return format == recording_timed ? std::string(recording_magic, 16) : std::string();
}

// The counterpart of read_binary_record: the time goes out low byte first, so 1000 us (0x3e8)
// becomes e8 03 and six zero bytes. In any other format the time is left out and the 16 bytes
// stand alone.
std::string encode_timed_record(const timed_record &record, recording_format format)
{
    std::string data;
    if (format == recording_timed) {
        uint64_t time = (uint64_t)record.time_us;
        for (int b = 0; b < 8; ++b)
            data.push_back((char)(time >> (8 * b) & 0xff));
    }
    data.append((const char *)record.bytes, record_size);
    return data;
}

// Two timed records make 16 + 2 * 24 = 64 bytes, two plain ones 32. An empty list still gives the
// header in the timed format.
std::string encode_recording(const std::vector<timed_record> &records, recording_format format)
{
    std::string data = recording_header(format);
    for (const timed_record &record : records)
        data += encode_timed_record(record, format);
    return data;
}
