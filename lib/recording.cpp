#include "recording.h"

#include "guided_recording.h"

#include <algorithm>
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <sstream>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"
#include "file_kind.h"
#include "number_text.h"
#include "script.h"
#include "touch_sample.h"

const char recording_magic[17] = "touchpanel-ses1\n";
const char evdev_recording_magic[17] = "touchpanel-ses3\n";

// An evdev recording's description is short (a name and three axes); one
// longer than this is damage, not a device.
static const uint32_t longest_description = 4096;
static const size_t evdev_length_size = 4;

static const size_t record_size = 16;
static const size_t timed_entry_size = 8 + record_size;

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

// One read of the file into `into`: the count read, 0 at its end (which
// the reader then knows), -1 with `error` set.
static ssize_t read_some(recording_reader &reader, void *into, size_t size, std::string &error)
{
    ssize_t got;
    do
        got = read(reader.fd, into, size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        error = reader.name + ": cannot read the recording: " + strerror(errno);
    if (got == 0)
        reader.at_end = true;
    return got;
}

// Lets go of the bytes taken from `pending` once they are most of it (and
// over 64 kB), so that a long input is not held whole.
static void drop_taken(recording_reader &reader)
{
    if (reader.taken > 65536 && reader.taken * 2 > reader.pending.size()) {
        reader.pending.erase(0, reader.taken);
        reader.taken = 0;
    }
}

// Reads more of the file into `pending`: 1 when some came, 0 at its end,
// -1 with `error` set.
static int read_more(recording_reader &reader, std::string &error)
{
    if (reader.fd < 0 || reader.at_end) {
        reader.at_end = true;
        return 0;
    }
    drop_taken(reader);
    char chunk[65536];
    ssize_t got = read_some(reader, chunk, sizeof chunk, error);
    if (got > 0)
        reader.pending.append(chunk, (size_t)got);
    return got > 0 ? 1 : (int)got;
}

static size_t available(const recording_reader &reader)
{
    return reader.pending.size() - reader.taken;
}

// Reads until `count` bytes are there or the file ends.
static bool read_at_least(recording_reader &reader, size_t count, std::string &error)
{
    while (available(reader) < count) {
        int got = read_more(reader, error);
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    return true;
}

// The length of an evdev recording's description (unsigned 32 bits,
// little-endian, after the 16 bytes of its magic at reader.taken), once the
// reader holds it.
static uint32_t description_length(const recording_reader &reader)
{
    const unsigned char *at = (const unsigned char *)reader.pending.data() + reader.taken + 16;
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// How many bytes from reader.taken an evdev recording's header takes: 0 when
// what is there is none, the length's end while the length has not come.
static size_t evdev_header_size(const recording_reader &reader)
{
    if (available(reader) < 16 ||
        reader.pending.compare(reader.taken, 16, evdev_recording_magic, 16) != 0)
        return 0;
    if (available(reader) < 16 + evdev_length_size)
        return 16 + evdev_length_size;
    const uint32_t length = description_length(reader);
    return 16 + evdev_length_size + (length > longest_description ? 0 : length);
}

// An evdev recording's header: the description is read into reader.device,
// and the entries follow as a timed recording's.
static bool take_evdev_header(recording_reader &reader, std::string &error)
{
    if (!reader.live && !read_at_least(reader, 16 + evdev_length_size, error))
        return false;
    const std::string cut = reader.name + ": the header of an evdev recording is cut short";
    if (available(reader) < 16 + evdev_length_size) {
        error = cut + ": its description's length is not there";
        return false;
    }
    const uint32_t length = description_length(reader);
    if (length > longest_description) {
        error = reader.name + ": the header of an evdev recording gives its description " +
                std::to_string(length) + " bytes, more than any device's (" +
                std::to_string(longest_description) + "): the file is damaged";
        return false;
    }
    const size_t whole = 16 + evdev_length_size + length;
    if (!reader.live && !read_at_least(reader, whole, error))
        return false;
    if (available(reader) < whole) {
        error = cut + ": " + std::to_string(available(reader) - 16 - evdev_length_size) +
                " of its description's " + std::to_string(length) + " bytes are there";
        return false;
    }
    std::string why;
    if (!parse_recording_device(
            reader.pending.substr(reader.taken + 16 + evdev_length_size, length), reader.device,
            why)) {
        error = reader.name + ": the description in the header of an evdev recording " + why +
                ": the file is damaged";
        return false;
    }
    reader.format = recording_timed;
    reader.taken += whole;
    reader.offset += whole;
    return true;
}

// Tells the form from `head`, the first bytes (up to 512) of what is not
// yet taken: sets the reader's format and takes the header, or refuses with
// `error` what is no recording. The file readers and the live ones alike.
// `sample` (the head, or more of the file) tells text from records.
static bool take_form(recording_reader &reader, const std::string &head, const std::string &sample,
                      std::string &error)
{
    if (head.empty()) {
        error = reader.name + " is empty: no record in it (a recording holds 16-byte records)";
        return false;
    }
    // A recording's header first: its binary entries may hold, by chance,
    // a line that reads as another tool's (a line "# EVEMU ...").
    const bool timed = head.size() >= 16 && head.compare(0, 16, recording_magic, 16) == 0;
    const bool guided = head.size() >= 16 && head.compare(0, 16, guided_recording_magic, 16) == 0;
    if (timed || guided) {
        reader.format = recording_timed;
        reader.guided = guided;
        reader.taken += 16;
        reader.offset += 16;
        return true;
    }
    if (head.size() >= 16 && head.compare(0, 16, evdev_recording_magic, 16) == 0)
        return take_evdev_header(reader, error);
    std::string foreign =
        describe_foreign_content(head, reader.fd == STDIN_FILENO ? "-" : reader.name);
    if (!foreign.empty()) {
        error = reader.name + " is " + foreign + (evdev_form_of(head) ? "" : ", not a recording");
        return false;
    }
    if (head.size() >= 16 && head.compare(0, 14, recording_magic, 14) == 0) {
        error = reader.name + " starts with the header of another kind of timed recording ('" +
                head.substr(0, 15) + "'), which this touchpanel does not read";
        return false;
    }
    if (head.size() < 16 && head.compare(0, head.size(), recording_magic, head.size()) == 0) {
        error = reader.name +
                ": the header of a timed recording, cut short: " + std::to_string(head.size()) +
                " of its 16 bytes are there, and no record. The recording was not finished, or "
                "the copy was cut";
        return false;
    }
    if (head.compare(0, 3, text_byte_order_mark) == 0) {
        reader.format = recording_text;
        reader.taken += 3;
        reader.offset += 3;
        return true;
    }
    reader.format = looks_like_text(sample) ? recording_text : recording_plain;
    return true;
}

// Tells the format of a file from its first bytes.
static bool take_format(recording_reader &reader, std::string &error)
{
    if (!read_at_least(reader, 16, error))
        return false;
    // All that the first read brought tells text from records.
    return take_form(reader, reader.pending.substr(0, 512), reader.pending, error);
}

bool open_recording(const std::string &path, int64_t plain_period_us, recording_reader &reader,
                    std::string &error)
{
    reader = recording_reader();
    reader.plain_period_us = plain_period_us;
    if (path == "-") {
        reader.fd = STDIN_FILENO;
        reader.name = "standard input";
    } else {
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

// A timed entry's time, little-endian, spelt out so that the compiler makes
// it one load: a loop of shifts was a tenth of what stats spent.
static uint64_t entry_time(const unsigned char *entry)
{
    return (uint64_t)entry[0] | (uint64_t)entry[1] << 8 | (uint64_t)entry[2] << 16 |
           (uint64_t)entry[3] << 24 | (uint64_t)entry[4] << 32 | (uint64_t)entry[5] << 40 |
           (uint64_t)entry[6] << 48 | (uint64_t)entry[7] << 56;
}

// A guided recording's mark (its word's top bit set): checked against what
// touchtargets writes and handed to whoever follows the run. 1 when `entry`
// is one, 0 when it is a record, -1 with `error` (the file and the place)
// for one that is not what touchtargets writes.
static int take_guided_entry_mark(recording_reader &reader, const unsigned char *entry,
                                  std::string &error)
{
    uint64_t word = entry_time(entry);
    if ((word & guided_mark_bit) == 0)
        return 0;
    const int64_t time = (int64_t)(word & ~guided_mark_bit);
    const std::string place =
        reader.name + ": the mark at byte " + std::to_string(reader.offset) + " (entry " +
        std::to_string((reader.offset - guided_header_size) / guided_entry_size + 1) + ")";
    if (time > recording_longest_ms * 1000 || time < reader.last_time_us) {
        error = place + " has a time before the entry ahead of it: the file is damaged";
        if (time > recording_longest_ms * 1000)
            error = place + " has a time of " + std::to_string(time) +
                    " us, past any recording's: the file is damaged";
        return -1;
    }
    guided_mark mark;
    std::string reason;
    if (!take_guided_mark(entry + 8, time, reader.marks_seen, mark, reason)) {
        error = place + ": " + reason;
        return -1;
    }
    if (reader.take_mark)
        reader.take_mark(mark, reader.offset);
    reader.last_time_us = time;
    reader.taken += guided_entry_size;
    reader.offset += guided_entry_size;
    return 1;
}

// 1: a record, 0: the end, -1: a fault, 2: a live stream has not brought
// the whole entry yet. A guided recording's marks on the way are taken. One
// function, with no call an entry: the calls were a tenth of what stats
// spent.
static int read_binary_record(recording_reader &reader, timed_record &record, std::string &error)
{
    const bool timed = reader.format == recording_timed;
    const size_t entry_size = timed ? timed_entry_size : record_size;
    const unsigned char *entry;
    for (;;) {
        // A live stream waits for the rest of an entry in read_live_record.
        if (reader.live && available(reader) < entry_size)
            return 2;
        if (available(reader) < entry_size && !read_at_least(reader, entry_size, error))
            return -1;
        size_t left = available(reader);
        if (left == 0)
            return 0;
        if (left < entry_size) {
            error = truncated_message(reader.name, reader.records, entry_size,
                                      (size_t)reader.offset, left);
            return -1;
        }
        entry = (const unsigned char *)reader.pending.data() + reader.taken;
        if (timed && reader.guided) {
            int mark = take_guided_entry_mark(reader, entry, error);
            if (mark < 0)
                return -1;
            if (mark > 0)
                continue;
        }
        break;
    }
    if (timed) {
        uint64_t time = entry_time(entry);
        if (time > (uint64_t)recording_longest_ms * 1000) {
            error = reader.name + ": record " + std::to_string(reader.records + 1) + " (at byte " +
                    std::to_string(reader.offset) + ") has a time of " + std::to_string(time) +
                    " us, past any recording's (" + std::to_string(recording_longest_ms / 1000) +
                    " s): the file is damaged";
            return -1;
        }
        if (reader.guided && reader.marks_seen.shown == 0) {
            error = reader.name + ": record " + std::to_string(reader.records + 1) + " (at byte " +
                    std::to_string(reader.offset) +
                    "): a record comes before the marks of the run and its first target, which "
                    "touchtargets writes first: the file is damaged";
            return -1;
        }
        if ((reader.records > 0 || reader.guided) && (int64_t)time < reader.last_time_us) {
            error = reader.name + ": record " + std::to_string(reader.records + 1) + " (at byte " +
                    std::to_string(reader.offset) + ") has a time before the " +
                    (reader.guided ? "entry" : "record") + " ahead of it: the file is damaged";
            return -1;
        }
        record.time_us = (int64_t)time;
        reader.last_time_us = record.time_us;
        memcpy(record.bytes, entry + 8, record_size);
    } else {
        record.time_us = (int64_t)reader.records * reader.plain_period_us;
        memcpy(record.bytes, entry, record_size);
    }
    reader.taken += entry_size;
    reader.offset += entry_size;
    ++reader.records;
    if (reader.take_record)
        reader.take_record(record);
    return 1;
}

// The whole entries of a timed recording or a plain copy at `bytes` (`size`
// of them) decoded into `out` (room for `room`), up to the first that is
// not plainly a record: a time past any recording's or before the record
// ahead of it stops it, for read_binary_record to tell of. How many; the
// reader's count, offset and last time follow them. One tight loop, the
// checks of the entry-by-entry reader that cannot fail here left out.
static size_t decode_entries(recording_reader &reader, const unsigned char *bytes, size_t size,
                             timed_record *out, size_t room)
{
    const bool timed = reader.format == recording_timed;
    const size_t entry_size = timed ? timed_entry_size : record_size;
    const size_t n = std::min(size / entry_size, room);
    size_t i = 0;
    if (timed) {
        // Before the first record the last time is 0, which no time is before.
        // A time from the last one's to the latest of any recording, in one
        // comparison (the last time is never past that latest).
        int64_t last = reader.last_time_us;
        const uint64_t latest = (uint64_t)recording_longest_ms * 1000;
        for (; i < n; ++i) {
            const unsigned char *entry = bytes + i * timed_entry_size;
            uint64_t time = entry_time(entry);
            if (time - (uint64_t)last > latest - (uint64_t)last)
                break;
            last = (int64_t)time;
            out[i].time_us = last;
            memcpy(out[i].bytes, entry + 8, record_size);
        }
        reader.last_time_us = last;
    } else {
        const int64_t period = reader.plain_period_us;
        const int64_t first = (int64_t)reader.records;
        for (; i < n; ++i) {
            out[i].time_us = (first + (int64_t)i) * period;
            memcpy(out[i].bytes, bytes + i * record_size, record_size);
        }
    }
    reader.records += i;
    reader.offset += i * entry_size;
    return i;
}

int read_records(recording_reader &reader, const timed_record *&records, std::string &error)
{
    // Entries read a block at a time (a whole number of timed entries and
    // of plain records), decoded straight from it.
    const size_t block_entries = 4096;
    if (reader.decoded.empty())
        reader.decoded.resize(block_entries);
    records = reader.decoded.data();
    timed_record *const out = reader.decoded.data();
    // Text, a live device and a guided run (its marks), and a reader that
    // hands its records on, one by one.
    if (reader.format == recording_text || reader.live || reader.guided || reader.take_record)
        return read_record(reader, out[0], error);
    const size_t entry_size = reader.format == recording_timed ? timed_entry_size : record_size;
    if (available(reader) >= entry_size) {
        size_t n =
            decode_entries(reader, (const unsigned char *)reader.pending.data() + reader.taken,
                           available(reader), out, block_entries);
        reader.taken += n * entry_size;
        return n > 0 ? (int)n : read_binary_record(reader, out[0], error);
    }
    // A part of an entry, or what is in memory: as read_record takes it.
    if (available(reader) > 0 || reader.fd < 0 || reader.at_end)
        return read_binary_record(reader, out[0], error);
    // Nothing left over: the next block straight from the file, without
    // its copy into `pending`.
    if (reader.block.empty())
        reader.block.resize(block_entries * timed_entry_size);
    ssize_t got = read_some(reader, reader.block.data(), reader.block.size(), error);
    if (got <= 0)
        return (int)got;
    const unsigned char *block = reader.block.data();
    size_t n = decode_entries(reader, block, (size_t)got, out, block_entries);
    // What is not taken (a cut entry, or one that is not plainly a record)
    // is left in `pending`, as a read of read_more's would have left it.
    reader.pending.assign((const char *)block + n * entry_size, (size_t)got - n * entry_size);
    reader.taken = 0;
    return n > 0 ? (int)n : read_binary_record(reader, out[0], error);
}

// Whether any line after the one just taken reads as a record, for a text
// file whose first line does not: one with none at all is some other text
// (a README, a log) rather than a damaged recording.
static bool any_record_line(recording_reader &reader)
{
    std::string ignored;
    while (read_more(reader, ignored) > 0 && reader.pending.size() < 16000000) {
    }
    std::istringstream lines(reader.pending.substr(reader.taken));
    std::string line;
    script_record record;
    while (std::getline(lines, line))
        if (parse_script_line(line, reader.name, 0, record, ignored) > 0)
            return true;
    return false;
}

// The line that starts every text dump writes, by which a text recording is
// told from a script written by hand: a script's delays are what its writer
// asked for, not what a panel did.
static const char text_recording_mark[] = "# touchpanel text recording: ";
// How that line ends for a guided run's dump: its marks are comments, so the
// text is judged as a panel's recording, no more by the guided test.
static const char guided_text_mark[] =
    "a guided run: as text its marks are comments, and it is judged as a panel's";

static int read_text_record(recording_reader &reader, timed_record &record, std::string &error)
{
    for (;;) {
        size_t end = reader.pending.find('\n', reader.taken);
        if (end == std::string::npos && !reader.at_end) {
            if (reader.live && available(reader) <= 1000000)
                return 2; // the rest of the line has not come yet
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
        if (end == std::string::npos)
            end = reader.pending.size();
        std::string text = reader.pending.substr(reader.taken, end - reader.taken);
        size_t used = end - reader.taken + (end < reader.pending.size() ? 1 : 0);
        reader.taken += used;
        reader.offset += used;
        script_record line;
        if (reader.line == 0 &&
            text.compare(0, sizeof text_recording_mark - 1, text_recording_mark) == 0) {
            reader.text_recording = true;
            std::string heading = text.substr(0, text.find_last_not_of('\r') + 1);
            const size_t length = sizeof guided_text_mark - 1;
            reader.guided_text =
                heading.size() >= length &&
                heading.compare(heading.size() - length, length, guided_text_mark) == 0;
        }
        int got = parse_script_line(text, reader.name, ++reader.line, line, error);
        if (got < 0 && reader.records == 0 && !any_record_line(reader))
            error = reader.name + " is text, but not a recording: no line of it reads as a " +
                    "record ('delay_ms pressure x y pad', as touchpanel dump prints them)";
        if (got < 0)
            return -1;
        if (got == 0)
            continue;
        if ((int64_t)line.delay_ms > recording_longest_ms - reader.last_time_us / 1000) {
            error = reader.name + ":" + std::to_string(reader.line) +
                    ": the delays add up past any recording's time (" +
                    std::to_string(recording_longest_ms) + " ms)";
            return -1;
        }
        reader.last_time_us += (int64_t)line.delay_ms * 1000;
        record.time_us = reader.last_time_us;
        encode_script_record(line, record.bytes);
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

void close_recording(recording_reader &reader)
{
    if (reader.owns_fd && reader.fd >= 0)
        close(reader.fd);
    reader.fd = -1;
    reader.owns_fd = false;
}

void open_live_recording(int fd, const std::string &name, recording_reader &reader)
{
    reader = recording_reader();
    reader.fd = fd;
    reader.name = name;
    reader.format = recording_plain;
    reader.live = true;
}

// Whether enough of a live stream has come to tell its form as a file's is
// told: 16 bytes, which name a timed or guided recording, a compressed file
// or a program, or the records of a device; for text, its first two lines
// (a libinput record file is known by its second), or 512 bytes; or its end.
static bool live_form_known(const recording_reader &reader)
{
    if (reader.at_end)
        return true;
    if (available(reader) < record_size)
        return false;
    if (const size_t header = evdev_header_size(reader))
        return available(reader) >= header;
    if (!looks_like_text(reader.pending.substr(reader.taken, record_size)))
        return true;
    size_t first = reader.pending.find('\n', reader.taken);
    return available(reader) >= 512 || (first != std::string::npos &&
                                        reader.pending.find('\n', first + 1) != std::string::npos);
}

// Takes the form of a live stream as a file's is taken: a timed or guided
// recording's header, text, else the records of a device; what is none of
// them (evdev text, a compressed file) is refused.
static bool decide_live_format(recording_reader &reader, std::string &error)
{
    reader.decided = true;
    const std::string head = reader.pending.substr(reader.taken, 512);
    if (head.empty())
        return true; // nothing came: the stream's end is told as such
    return take_form(reader, head, head.substr(0, record_size), error);
}

int wait_for_input(int fd, const std::string &name, int wait_ms, short &revents, std::string &error)
{
    struct pollfd ready = {fd, POLLIN, 0};
    int polled = poll(&ready, 1, wait_ms);
    if (polled < 0 && errno == EINTR)
        return 2;
    if (polled < 0) {
        error = "cannot wait for " + name + ": " + strerror(errno);
        return -1;
    }
    if (polled == 0)
        return 2;
    revents = ready.revents;
    return 1;
}

int read_live_record(recording_reader &reader, int wait_ms, timed_record &record,
                     std::string &error)
{
    for (;;) {
        if (!reader.decided && live_form_known(reader) && !decide_live_format(reader, error))
            return -1;
        if (reader.decided) {
            // (A stream that ends inside an entry leaves its bytes for
            // cut_record_bytes to tell of.)
            if (reader.format == recording_timed && available(reader) >= timed_entry_size) {
                int got = read_binary_record(reader, record, error);
                if (got != 2)
                    return got;
            }
            if (reader.format == recording_text &&
                (reader.pending.find('\n', reader.taken) != std::string::npos || reader.at_end)) {
                int got = read_text_record(reader, record, error);
                if (got != 2)
                    return got;
            }
            if (reader.format == recording_plain && available(reader) >= record_size)
                break;
        }
        if (reader.at_end)
            return 0;
        drop_taken(reader);
        short revents;
        const int waited = wait_for_input(reader.fd, reader.name, wait_ms, revents, error);
        if (waited != 1)
            return waited;
        // A device's records: only what the record under way still lacks is
        // read, so that each record gets the time of its own arrival. A
        // recording's have their own times; until the form is known, what
        // tells it is read as it comes.
        char bytes[4096];
        const size_t header = reader.decided ? 0 : evdev_header_size(reader);
        size_t wanted = reader.decided && reader.format != recording_plain ? sizeof bytes
                        : header > 0 ? std::min(header - available(reader), sizeof bytes)
                        : !reader.decided && available(reader) >= record_size
                            ? 512 - available(reader)
                            : record_size - available(reader) % record_size;
        ssize_t got = read(reader.fd, bytes, wanted);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return 2;
        if (got < 0) {
            error = "cannot read " + reader.name + ": " + strerror(errno);
            return -1;
        }
        if (got == 0)
            reader.at_end = true;
        else
            reader.pending.append(bytes, (size_t)got);
    }
    const int64_t arrived = now_us();
    if (reader.first_arrival_us < 0)
        reader.first_arrival_us = arrived;
    record.time_us = arrived - reader.first_arrival_us;
    memcpy(record.bytes, reader.pending.data() + reader.taken, record_size);
    reader.taken += record_size;
    if (reader.taken == reader.pending.size()) {
        reader.pending.clear();
        reader.taken = 0;
    }
    reader.offset += record_size;
    ++reader.records;
    return 1;
}

size_t cut_record_bytes(const recording_reader &reader)
{
    return available(reader);
}

static bool read_all(recording_reader &reader, recording &result, std::string &error)
{
    recording parsed;
    parsed.format = reader.format;
    parsed.device = reader.device;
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
    bool read = read_all(reader, result, error);
    close_recording(reader);
    return read;
}

std::string recording_header(recording_format format)
{
    return format == recording_timed ? std::string(recording_magic, 16) : std::string();
}

std::string timed_recording_header(const recording_device &device)
{
    if (!device.evdev)
        return recording_header(recording_timed);
    const std::string description = describe_recording_device(device);
    std::string header(evdev_recording_magic, 16);
    for (int b = 0; b < 4; ++b)
        header.push_back((char)(description.size() >> (8 * b) & 0xff));
    return header + description;
}

static const char *const axis_names[3] = {"x", "y", "pressure"};

// The axes a description names, in its order: device.*device_axes[i].
static recording_axis recording_device::*const device_axes[3] = {
    &recording_device::x, &recording_device::y, &recording_device::pressure};

std::string describe_recording_device(const recording_device &device)
{
    std::string text = "evdev device\nname: " + escaped_name(device.name) + "\n";
    for (int i = 0; i < 3; ++i) {
        const recording_axis &axis = device.*device_axes[i];
        if (axis.present)
            text += std::string(axis_names[i]) + ": " + std::to_string(axis.minimum) + " " +
                    std::to_string(axis.maximum) + " fuzz " + std::to_string(axis.fuzz) +
                    " resolution " + std::to_string(axis.resolution) + "\n";
    }
    return text;
}

// Undoes escaped_name().
static bool unescaped_name(const std::string &text, std::string &name)
{
    name.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            name += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' &&
                   isxdigit((unsigned char)text[i + 2]) && isxdigit((unsigned char)text[i + 3])) {
            name += (char)strtol(text.substr(i + 2, 2).c_str(), nullptr, 16);
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

bool parse_recording_device(const std::string &text, recording_device &device, std::string &error)
{
    recording_device parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string where =
            "(line " + std::to_string(number) + ", '" + escaped_name(line) + "')";
        if (number == 1) {
            if (line != "evdev device") {
                error = "does not start with 'evdev device' " + where;
                return false;
            }
            parsed.evdev = true;
            continue;
        }
        size_t colon = line.find(": ");
        std::string key = line.substr(0, colon),
                    value = colon == std::string::npos ? "" : line.substr(colon + 2);
        if (colon == std::string::npos) {
            error = "has a line that is not 'key: value' " + where;
            return false;
        }
        if (key == "name") {
            if (!unescaped_name(value, parsed.name)) {
                error = "has a name with a stray backslash " + where;
                return false;
            }
            continue;
        }
        int i = key == "x" ? 0 : key == "y" ? 1 : key == "pressure" ? 2 : -1;
        if (i < 0)
            continue; // what a later touchpanel adds is left to it
        recording_axis &axis = parsed.*device_axes[i];
        long long minimum, maximum, fuzz, resolution;
        int used = 0;
        if (sscanf(value.c_str(), "%lld %lld fuzz %lld resolution %lld%n", &minimum, &maximum,
                   &fuzz, &resolution, &used) != 4 ||
            (size_t)used != value.size() || minimum < INT32_MIN || maximum > INT32_MAX ||
            minimum > maximum || fuzz < 0 || fuzz > INT32_MAX || resolution < 0 ||
            resolution > INT32_MAX) {
            error = "has an axis that is not 'MIN MAX fuzz FUZZ resolution RES' (whole numbers, "
                    "MIN up to MAX) " +
                    where;
            return false;
        }
        axis.present = true;
        axis.minimum = (int32_t)minimum;
        axis.maximum = (int32_t)maximum;
        axis.fuzz = (int32_t)fuzz;
        axis.resolution = (int32_t)resolution;
    }
    if (!parsed.evdev) {
        error = "is empty";
        return false;
    }
    device = parsed;
    return true;
}

std::string recording_device_line(const recording_device &device)
{
    std::string line = "evdev device " + escaped_name(device.name) + ":";
    const char *separator = " ";
    for (int i = 0; i < 3; ++i) {
        const recording_axis &axis = device.*device_axes[i];
        if (!axis.present)
            continue;
        line += separator + std::string(axis_names[i]) + " " + std::to_string(axis.minimum) + ".." +
                std::to_string(axis.maximum) + " fuzz " + std::to_string(axis.fuzz) + " res " +
                std::to_string(axis.resolution);
        separator = ", ";
    }
    return line + "; it sends only what changed";
}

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

std::string encode_recording(const std::vector<timed_record> &records, recording_format format)
{
    std::string data = recording_header(format);
    for (const timed_record &record : records)
        data += encode_timed_record(record, format);
    return data;
}

void start_mapping_afresh()
{
    reset_touch_state();
}

static const char *format_name(recording_format format)
{
    switch (format) {
    case recording_plain:
        return "a plain copy of the device node, no timing";
    case recording_timed:
        return "a timed recording";
    case recording_text:
        return "text";
    }
    return "";
}

char *put_where_shown(char *at, const mapped_record &shown)
{
    if (shown.pressure != 0) {
        at = put_signed(put_text(at, "X:"), shown.x);
        return put_signed(put_text(at, ",Y:"), shown.y);
    }
    at = put_text(at, "not pressed");
    if (!shown.calibrates)
        return at;
    at = put_signed(put_text(at, "; calibrates: offsets "), shown.offset_x);
    return put_signed(put_text(at, ","), shown.offset_y);
}

std::string where_shown(const mapped_record &shown)
{
    char text[80];
    return std::string(text, (size_t)(put_where_shown(text, shown) - text));
}

std::string escaped_name(const std::string &name)
{
    std::string escaped;
    for (unsigned char c : name) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            snprintf(code, sizeof code, "\\x%02x", c);
            escaped += code;
        } else {
            escaped += (char)c;
        }
    }
    return escaped;
}

std::string dump_heading(const std::string &name, recording_format format, bool guided,
                         const recording_device *device)
{
    return text_recording_mark + escaped_name(name) + ", " +
           (guided ? guided_text_mark : format_name(format)) + "\n" +
           (device != nullptr && device->evdev ? "# " + recording_device_line(*device) + "\n"
                                               : "") +
           "# delay_ms pressure x y pad  # time in s; where the utility shows it\n";
}

// The numbering of stats and watch, in dump's comments: records from 0, holds
// (runs of pressed records) from 1.
static uint64_t dump_index = 0, dump_holds = 0;
static bool dump_pressed = false;

void start_dump()
{
    start_mapping_afresh();
    dump_index = dump_holds = 0;
    dump_pressed = false;
}

size_t dump_line(const timed_record &record, int64_t &previous_ms, char (&line)[dump_line_room])
{
    // The record's own fields too come from its mapping, decoded once.
    mapped_record shown = map_like_the_utility(record);
    // Delays from rounded times, so that rounding does not add up.
    int64_t time_ms = (record.time_us + 500) / 1000;
    char *at = put_signed(line, time_ms - previous_ms);
    *at++ = ' ';
    at = put_unsigned(at, shown.pressure);
    *at++ = ' ';
    at = put_unsigned(at, (uint64_t)shown.raw_x);
    *at++ = ' ';
    at = put_unsigned(at, (uint64_t)shown.raw_y);
    *at++ = ' ';
    at = put_unsigned(at, (uint64_t)shown.pad);
    previous_ms = time_ms;
    // The 8 bytes after the fields, where a driver filled them: a sixth
    // field of 16 hex digits.
    static const uint8_t zeros[8] = {};
    if (memcmp(record.bytes + 8, zeros, 8) != 0) {
        static const char hex[] = "0123456789abcdef";
        *at++ = ' ';
        for (int b = 8; b < 16; ++b) {
            *at++ = hex[record.bytes[b] >> 4];
            *at++ = hex[record.bytes[b] & 15];
        }
    }
    // The comment starts at column 27, or one space after a longer record.
    do
        *at++ = ' ';
    while (at - line < 26);
    at = put_text(at, "# ");
    if (record.time_us % 1000 == 500) {
        // A time halfway between two milliseconds is shown as its nearest
        // double rounds, as it always has been.
        at += snprintf(at, 32, "%.3f", (double)record.time_us / 1e6);
    } else {
        at = put_signed(at, time_ms / 1000);
        *at++ = '.';
        int64_t thousandths = time_ms % 1000;
        *at++ = (char)('0' + thousandths / 100);
        *at++ = (char)('0' + thousandths / 10 % 10);
        *at++ = (char)('0' + thousandths % 10);
    }
    *at++ = ' ';
    at = put_where_shown(at, shown);
    at = put_unsigned(put_text(at, " (record "), dump_index++);
    if (shown.pressure != 0)
        at = put_unsigned(put_text(at, ", hold "), dump_holds += dump_pressed ? 0 : 1);
    dump_pressed = shown.pressure != 0;
    *at++ = ')';
    *at++ = '\n';
    return (size_t)(at - line);
}

std::string dump_ending(size_t records)
{
    return "# " + std::to_string(records) + (records == 1 ? " record\n" : " records\n");
}

std::string dump_recording(const recording &played, const std::string &name)
{
    std::string text = dump_heading(name, played.format, false, &played.device);
    start_dump();
    int64_t previous_ms = 0;
    for (const timed_record &record : played.records) {
        char line[dump_line_room];
        text.append(line, dump_line(record, previous_ms, line));
    }
    return text + dump_ending(played.records.size());
}
