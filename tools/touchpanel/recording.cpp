#include "recording.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "script.h"

const char recording_magic[17] = "touchpanel-ses1\n";

static const size_t record_size = 16;
static const size_t timed_entry_size = 8 + record_size;

uint16_t record_field(const timed_record &record, int field)
{
    return (uint16_t)(record.bytes[2 * field] | record.bytes[2 * field + 1] << 8);
}

// Text is what a person writes: printable characters, tabs and line ends.
// A record stream always has bytes below 0x20 in it (the high bytes of the
// readings, the zero padding).
static bool looks_like_text(const std::string &data)
{
    for (unsigned char c : data)
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
            return false;
    return true;
}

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

bool parse_recording(const std::string &data, const std::string &name, int64_t plain_period_us,
                     recording &result, std::string &error)
{
    recording parsed;
    if (data.compare(0, 16, recording_magic, 16) == 0) {
        parsed.format = recording_timed;
        size_t body = data.size() - 16;
        size_t whole = body / timed_entry_size;
        for (size_t i = 0; i < whole; ++i) {
            const unsigned char *entry =
                (const unsigned char *)data.data() + 16 + i * timed_entry_size;
            uint64_t time = 0;
            for (int b = 7; b >= 0; --b)
                time = time << 8 | entry[b];
            timed_record record;
            record.time_us = (int64_t)time;
            memcpy(record.bytes, entry + 8, record_size);
            if (time > (uint64_t)INT64_MAX / 2 ||
                (!parsed.records.empty() && record.time_us < parsed.records.back().time_us)) {
                error = name + ": record " + std::to_string(i + 1) + " (at byte " +
                        std::to_string(16 + i * timed_entry_size) +
                        ") has a time before the record ahead of it: the file is damaged";
                return false;
            }
            parsed.records.push_back(record);
        }
        if (body % timed_entry_size != 0) {
            error = truncated_message(name, whole, timed_entry_size, 16 + whole * timed_entry_size,
                                      body % timed_entry_size);
            return false;
        }
    } else if (!data.empty() && looks_like_text(data)) {
        parsed.format = recording_text;
        std::vector<script_record> lines;
        if (!parse_script(data, name, lines, error))
            return false;
        int64_t time = 0;
        for (const script_record &line : lines) {
            time += (int64_t)line.delay_ms * 1000;
            timed_record record;
            record.time_us = time;
            encode_record(line.pressure, line.x, line.y, line.pad, record.bytes);
            parsed.records.push_back(record);
        }
    } else {
        parsed.format = recording_plain;
        size_t whole = data.size() / record_size;
        for (size_t i = 0; i < whole; ++i) {
            timed_record record;
            record.time_us = (int64_t)i * plain_period_us;
            memcpy(record.bytes, data.data() + i * record_size, record_size);
            parsed.records.push_back(record);
        }
        if (data.size() % record_size != 0) {
            error = truncated_message(name, whole, record_size, whole * record_size,
                                      data.size() % record_size);
            return false;
        }
    }
    result = parsed;
    return true;
}

bool load_recording(const std::string &path, int64_t plain_period_us, recording &result,
                    std::string &error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open the recording: " + strerror(errno);
        return false;
    }
    std::ostringstream data;
    data << file.rdbuf();
    if (file.bad()) {
        error = path + ": cannot read the recording: " + strerror(errno);
        return false;
    }
    return parse_recording(data.str(), path, plain_period_us, result, error);
}

std::string encode_recording(const std::vector<timed_record> &records, recording_format format)
{
    std::string data;
    if (format == recording_timed)
        data.assign(recording_magic, 16);
    for (const timed_record &record : records) {
        if (format == recording_timed) {
            uint64_t time = (uint64_t)record.time_us;
            for (int b = 0; b < 8; ++b)
                data.push_back((char)(time >> (8 * b) & 0xff));
        }
        data.append((const char *)record.bytes, record_size);
    }
    return data;
}

bool write_file_whole(const std::string &path, const std::string &data, std::string &error)
{
    std::string temporary = path + ".partial-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + strerror(errno) +
                " (is its folder there, and may you write in it?)";
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t written = write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = "cannot write " + path + ": " + strerror(errno);
            close(fd);
            unlink(name.data());
            return false;
        }
        done += (size_t)written;
    }
    // mkstemp makes the file readable by its owner alone; a recording is shared.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    bool kept = fsync(fd) == 0;
    kept = close(fd) == 0 && kept;
    if (!kept || rename(name.data(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + strerror(errno);
        unlink(name.data());
        return false;
    }
    return true;
}
