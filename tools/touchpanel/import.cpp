// touchpanel import: the recordings of evdev events that bug reports and
// forum posts carry (evemu-record, libinput record, evtest) as recordings of
// the panel's own 16-byte records, so that every other command reads them.
//
// A touchscreen's evdev device sends only what changed, frame by frame; the
// panel's driver sends its whole state in every record. So the device's
// state is followed through the events, and each frame (up to SYN_REPORT)
// that reported one of the single-touch axes becomes one record carrying
// the state at its end. A multi-touch device reports its first contact on
// those axes too; its ABS_MT_* events are passed over.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "output_file.h"
#include "recording.h"

namespace touchpanel
{

// The event types and codes that matter here (linux/input-event-codes.h).
static const int ev_syn = 0, ev_key = 1, ev_abs = 3;
static const int syn_report = 0;
static const int abs_x = 0x00, abs_y = 0x01, abs_pressure = 0x18;
static const int btn_touch = 0x14a;

struct evdev_event {
    int64_t time_us;
    int type, code, value;
};

struct axis_info {
    bool has_range = false;
    long minimum = 0, maximum = 0;
    bool has_value = false; // the device's state when the recording began
    long value = 0;
};

// What a file told about the device and what it sent.
struct evdev_recording {
    axis_info x, y, pressure;
    bool declares_touch = false; // the device says it has BTN_TOUCH
    std::vector<evdev_event> events;
};

static axis_info *axis_of(evdev_recording &device, long code)
{
    return code == abs_x          ? &device.x
           : code == abs_y        ? &device.y
           : code == abs_pressure ? &device.pressure
                                  : nullptr;
}

// "12.000345" (seconds and microseconds) in microseconds; false when it is
// no such time.
static bool take_time(const std::string &text, int64_t &time_us)
{
    size_t point = text.find('.');
    std::string seconds = text.substr(0, point),
                fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (seconds.empty() || seconds.find_first_not_of("0123456789") != std::string::npos ||
        fraction.size() > 6 || fraction.find_first_not_of("0123456789") != std::string::npos)
        return false;
    fraction.resize(6, '0');
    time_us =
        strtoll(seconds.c_str(), nullptr, 10) * 1000000 + strtoll(fraction.c_str(), nullptr, 10);
    return true;
}

static std::string place(const std::string &name, int line)
{
    return name + ":" + std::to_string(line) + ": ";
}

// evemu-record: "A: CODE MIN MAX FUZZ FLAT RES" (code in hex) for each axis,
// "B: TYPE BYTE..." the bit masks of the codes of each type (in hex, eight
// bytes a line, continued on the next), "E: SECONDS.MICROSECONDS TYPE CODE
// VALUE" (type and code in hex, the value in decimal) for each event.
static bool parse_evemu(const std::string &text, const std::string &name, evdev_recording &device,
                        std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    std::vector<unsigned> key_bits; // the bytes of the EV_KEY mask, in order
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.compare(0, 3, "A: ") == 0) {
            unsigned code;
            long minimum, maximum;
            if (sscanf(line.c_str() + 3, "%x %ld %ld", &code, &minimum, &maximum) != 3) {
                error = place(name, number) + "bad axis line '" + line +
                        "': it is 'A: CODE MIN MAX ...'";
                return false;
            }
            if (axis_info *axis = axis_of(device, code)) {
                axis->has_range = true;
                axis->minimum = minimum;
                axis->maximum = maximum;
            }
        } else if (line.compare(0, 3, "B: ") == 0) {
            std::istringstream bytes(line.substr(3));
            std::string type, byte;
            bytes >> type;
            while (strtoul(type.c_str(), nullptr, 16) == ev_key && bytes >> byte)
                key_bits.push_back((unsigned)strtoul(byte.c_str(), nullptr, 16));
        } else if (line.compare(0, 3, "E: ") == 0) {
            char time[32];
            unsigned type, code;
            int value;
            evdev_event event;
            if (sscanf(line.c_str() + 3, "%31s %x %x %d", time, &type, &code, &value) != 4 ||
                !take_time(time, event.time_us)) {
                error = place(name, number) + "bad event line '" + line +
                        "': it is 'E: SECONDS.MICROSECONDS TYPE CODE VALUE'";
                return false;
            }
            event.type = (int)type;
            event.code = (int)code;
            event.value = value;
            device.events.push_back(event);
        }
    }
    const size_t touch_byte = btn_touch / 8;
    device.declares_touch =
        key_bits.size() > touch_byte && (key_bits[touch_byte] >> (btn_touch % 8) & 1) != 0;
    return true;
}

// The numbers of a YAML flow list, "[1, 2, 3]"; false when `text` holds none.
static bool take_list(const std::string &text, std::vector<long> &numbers)
{
    size_t open = text.find('['), close = text.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    numbers.clear();
    std::istringstream items(text.substr(open + 1, close - open - 1));
    std::string item;
    while (std::getline(items, item, ',')) {
        char *end = nullptr;
        long number = strtol(item.c_str(), &end, 10);
        if (end == item.c_str())
            return false;
        numbers.push_back(number);
    }
    return true;
}

// libinput record (YAML): the first device's "evdev:" mapping, with
// "codes:" (a list of codes per type) and "absinfo:" ("CODE: [MIN, MAX,
// FUZZ, FLAT, RES]"), and its events, "- [SECONDS, MICROSECONDS, TYPE,
// CODE, VALUE]" in decimal under each "- evdev:" frame of "events:".
static bool parse_libinput(const std::string &text, const std::string &name,
                           evdev_recording &device, std::string &error)
{
    std::istringstream lines(text);
    std::string line, section;
    int devices = 0;
    for (int number = 1; std::getline(lines, line); ++number) {
        size_t hash = line.find('#');
        std::string content = line.substr(0, hash);
        size_t start = content.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        content = content.substr(start);
        if (content.compare(0, 6, "- node") == 0 && ++devices > 1)
            break; // the first device only
        std::vector<long> numbers;
        if (content.compare(0, 2, "- ") == 0 && content.find('[') == 2) {
            if (section != "events")
                continue;
            if (!take_list(content, numbers) || numbers.size() != 5) {
                error = place(name, number) + "bad event '" + content +
                        "': it is '- [SECONDS, MICROSECONDS, TYPE, CODE, VALUE]'";
                return false;
            }
            device.events.push_back({numbers[0] * 1000000 + numbers[1], (int)numbers[2],
                                     (int)numbers[3], (int)numbers[4]});
            continue;
        }
        size_t colon = content.find(':');
        std::string key = content.substr(0, colon);
        bool numbered = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
        if (!numbered) {
            if (key == "codes" || key == "absinfo" || key == "events")
                section = key;
            else if (key != "- evdev" && key != "evdev" && section != "events")
                section = "";
            continue;
        }
        if (colon == std::string::npos || !take_list(content.substr(colon + 1), numbers))
            continue;
        long code = strtol(key.c_str(), nullptr, 10);
        if (section == "absinfo" && numbers.size() >= 2) {
            if (axis_info *axis = axis_of(device, code)) {
                axis->has_range = true;
                axis->minimum = numbers[0];
                axis->maximum = numbers[1];
            }
        } else if (section == "codes" && code == ev_key) {
            for (long each : numbers)
                if (each == btn_touch)
                    device.declares_touch = true;
        }
    }
    return true;
}

// evtest: "Event code N (NAME)" under "Event type T (NAME)" with "Value",
// "Min" and "Max" lines below an axis, then "Event: time S.US, type T
// (NAME), code C (NAME), value V" for each event and "Event: time S.US,
// -------------- SYN_REPORT ------------" for the end of each frame.
static bool parse_evtest(const std::string &text, const std::string &name, evdev_recording &device,
                         std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    long type = -1, code = -1;
    for (int number = 1; std::getline(lines, line); ++number) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        std::string content = line.substr(start);
        long number_read;
        char word[16];
        if (sscanf(content.c_str(), "Event type %ld", &number_read) == 1) {
            type = number_read;
        } else if (sscanf(content.c_str(), "Event code %ld", &number_read) == 1) {
            code = number_read;
            if (type == ev_key && code == btn_touch)
                device.declares_touch = true;
        } else if (sscanf(content.c_str(), "%15s %ld", word, &number_read) == 2 && type == ev_abs &&
                   content.compare(0, 6, "Event:") != 0) {
            axis_info *axis = axis_of(device, code);
            if (axis == nullptr)
                continue;
            if (strcmp(word, "Min") == 0) {
                axis->minimum = number_read;
                axis->has_range = true;
            } else if (strcmp(word, "Max") == 0) {
                axis->maximum = number_read;
            } else if (strcmp(word, "Value") == 0) {
                axis->value = number_read;
                axis->has_value = true;
            }
        } else if (content.compare(0, 12, "Event: time ") == 0) {
            size_t comma = content.find(',');
            evdev_event event;
            if (comma == std::string::npos ||
                !take_time(content.substr(12, comma - 12), event.time_us)) {
                error = place(name, number) + "bad event line '" + content +
                        "': it is 'Event: time SECONDS.MICROSECONDS, type T (..), code C (..), "
                        "value V'";
                return false;
            }
            std::string rest = content.substr(comma + 1);
            int event_type, event_code, value;
            if (sscanf(rest.c_str(), " type %d (%*[^)]), code %d (%*[^)]), value %d", &event_type,
                       &event_code, &value) == 3) {
                event.type = event_type;
                event.code = event_code;
                event.value = value;
            } else if (rest.find("SYN_REPORT") != std::string::npos) {
                event.type = ev_syn;
                event.code = syn_report;
                event.value = 0;
            } else {
                continue; // SYN_MT_REPORT, SYN_DROPPED
            }
            device.events.push_back(event);
        }
    }
    return true;
}

static uint16_t clamped(long value)
{
    return (uint16_t)(value < 0 ? 0 : value > 65535 ? 65535 : value);
}

// A reading on the device's range onto the panel's 200 to 3950, rounded to
// the nearest (halves up).
static uint16_t scaled(long value, const axis_info &axis, bool keep_raw)
{
    if (keep_raw)
        return clamped(value);
    long long numerator = 2LL * (value - axis.minimum) * 3750 + (axis.maximum - axis.minimum);
    long long denominator = 2LL * (axis.maximum - axis.minimum);
    long long whole = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0)
        --whole; // toward minus infinity
    return clamped(200 + (long)whole);
}

struct import_settings {
    bool keep_raw = false;
    bool pen_up_last = false;
    uint16_t pen_up_x = 200, pen_up_y = 200;
};

static void add_record(std::vector<timed_record> &records, int64_t time_us, long pressure,
                       uint16_t x, uint16_t y)
{
    timed_record record;
    record.time_us = time_us;
    encode_record(clamped(pressure), x, y, 0, record.bytes);
    records.push_back(record);
}

// The device's events as the panel's records, by the rules in
// docs/import.md.
static bool records_of(const evdev_recording &device, const std::string &name,
                       const import_settings &settings, std::vector<timed_record> &records,
                       std::string &error)
{
    bool has_touch = device.declares_touch, has_pressure = device.pressure.has_range;
    for (const evdev_event &event : device.events) {
        has_touch = has_touch || (event.type == ev_key && event.code == btn_touch);
        has_pressure = has_pressure || (event.type == ev_abs && event.code == abs_pressure);
    }
    if (!settings.keep_raw)
        for (const axis_info *axis : {&device.x, &device.y}) {
            const char *axis_name = axis == &device.x ? "ABS_X" : "ABS_Y";
            if (!axis->has_range) {
                error = name + " gives no range for " + axis_name +
                        ", so its readings cannot be scaled onto the panel's: import the whole "
                        "recording, with the device's description at its top, or keep the "
                        "readings as they are with --keep-raw";
                return false;
            }
            if (axis->maximum <= axis->minimum) {
                error = name + " gives " + axis_name + " the empty range " +
                        std::to_string(axis->minimum) + " to " + std::to_string(axis->maximum) +
                        ": keep the readings as they are with --keep-raw";
                return false;
            }
        }

    long x = device.x.has_value ? device.x.value : device.x.minimum;
    long y = device.y.has_value ? device.y.value : device.y.minimum;
    long pressure = device.pressure.has_value ? device.pressure.value : 0;
    bool touch = false, touching = false;
    bool reported = false, position_reported = false, touched_in_frame = false;
    int64_t first_us = -1;
    records.clear();
    for (const evdev_event &event : device.events) {
        if (event.type == ev_abs && (event.code == abs_x || event.code == abs_y)) {
            (event.code == abs_x ? x : y) = event.value;
            reported = position_reported = true;
        } else if (event.type == ev_abs && event.code == abs_pressure) {
            pressure = event.value;
            reported = true;
            touched_in_frame = touched_in_frame || (!has_touch && pressure > 0);
        } else if (event.type == ev_key && event.code == btn_touch) {
            touch = event.value != 0;
            reported = true;
            touched_in_frame = touched_in_frame || touch;
        } else if (event.type == ev_syn && event.code == syn_report && reported) {
            bool now_touching = has_touch ? touch : has_pressure ? pressure > 0 : position_reported;
            if (first_us < 0)
                first_us = event.time_us;
            int64_t time_us = event.time_us - first_us;
            uint16_t raw_x = scaled(x, device.x, settings.keep_raw),
                     raw_y = scaled(y, device.y, settings.keep_raw);
            long pressed = has_pressure ? pressure : 255;
            // A tap within one frame still shows as a press.
            if (now_touching || (touched_in_frame && !touching))
                add_record(records, time_us, pressed, raw_x, raw_y);
            if (!now_touching)
                add_record(records, time_us, 0, settings.pen_up_last ? raw_x : settings.pen_up_x,
                           settings.pen_up_last ? raw_y : settings.pen_up_y);
            touching = now_touching;
            reported = position_reported = touched_in_frame = false;
        }
    }
    if (records.empty()) {
        error = name + " has no usable event: no frame (events up to a SYN_REPORT) reports ABS_X, "
                       "ABS_Y, ABS_PRESSURE or BTN_TOUCH, the axes of a single-touch panel";
        return false;
    }
    return true;
}

static bool read_whole(const std::string &path, const std::string &name, std::string &text,
                       std::string &error)
{
    int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NOCTTY);
    if (fd < 0) {
        error = path + ": cannot open it: " + strerror(errno);
        return false;
    }
    struct stat about;
    bool folder = fstat(fd, &about) == 0 && S_ISDIR(about.st_mode);
    char chunk[65536];
    ssize_t got = 0;
    while (!folder && ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)))
        if (got > 0)
            text.append(chunk, (size_t)got);
    if (folder)
        error = name + " is a folder, not a recording of evdev events";
    else if (got < 0)
        error = name + ": cannot read it: " + strerror(errno);
    if (fd != STDIN_FILENO)
        close(fd);
    return !folder && got == 0;
}

static int run_import(const option_values &values)
{
    const std::string &path = values.arguments[0], &target = values.arguments[1];
    const std::string name = path == "-" ? "standard input" : path;
    std::string text, error;
    if (!read_whole(path, name, text, error)) {
        report(error);
        return 1;
    }
    evdev_form form = evdev_form_of(text.substr(0, 512));
    if (form == evdev_none) {
        std::string foreign = describe_foreign_content(text.substr(0, 512), name);
        recording_reader reader;
        if (text.empty())
            error = name + " is empty";
        else if (!foreign.empty())
            error = name + " is " + foreign;
        else if (open_recording_data(text, name, 0, reader, error))
            error = name + " is already a recording (" +
                    (reader.format == recording_text ? "text" : "timed or plain") +
                    "): the other commands read it as it is";
        report(error + "; import reads evemu-record files, libinput record files and evtest "
                       "output");
        return 1;
    }
    evdev_recording device;
    bool parsed = form == evdev_evemu      ? parse_evemu(text, name, device, error)
                  : form == evdev_libinput ? parse_libinput(text, name, device, error)
                                           : parse_evtest(text, name, device, error);
    import_settings settings;
    settings.keep_raw = flag(values, opt_keep_raw);
    settings.pen_up_last = text_of(values, opt_pen_up) == "last";
    settings.pen_up_x = point_x_of(values, opt_pen_up);
    settings.pen_up_y = point_y_of(values, opt_pen_up);
    std::vector<timed_record> records;
    if (!parsed || !records_of(device, name, settings, records, error)) {
        report(error);
        return 1;
    }

    std::vector<file_identity> inputs(1);
    if (path == "-")
        identify_fd(STDIN_FILENO, name, inputs[0]);
    else
        identify_path(path, inputs[0]);
    output_file output;
    if (!open_output(target, inputs, flag(values, opt_force), output_binary, output, error)) {
        report(error);
        return 1;
    }
    std::string data = encode_recording(records, recording_timed);
    const bool written = fwrite(data.data(), 1, data.size(), output.stream) == data.size();
    if (!written)
        error = "cannot write " + output_name(output) + ": " + strerror(errno);
    if (!end_output(output, written, error)) {
        report(error);
        return 1;
    }
    if (!flag(values, opt_quiet)) {
        char summary[512];
        snprintf(summary, sizeof summary, "%zu records in %.2f s from %s (%s) %s", records.size(),
                 (double)records.back().time_us / 1e6, name.c_str(), evdev_form_name(form),
                 where_saved(output).c_str());
        report(summary);
    }
    return 0;
}

const command import_command = {
    "import",
    "FILE RECORDING",
    2,
    2,
    "give the file of evdev events and the recording to write",
    "another tool's recording of evdev events as a recording",
    "Converts FILE, a recording of a touchscreen's evdev events made by evemu-record,\n"
    "libinput record or evtest (- reads standard input), into RECORDING, a timed\n"
    "recording (- writes standard output). One record for each frame of events\n"
    "(up to SYN_REPORT) that reports ABS_X, ABS_Y, ABS_PRESSURE or BTN_TOUCH, with\n"
    "the device's state at its end and the frame's time; a multi-touch device is\n"
    "read through those axes, its first contact. Touching is BTN_TOUCH 1, or\n"
    "without BTN_TOUCH a pressure above 0, or without either a position report.\n"
    "x and y are scaled from the device's range onto 200..3950; the pressure is\n"
    "kept, or 255 while touching on a device without one. docs/import.md has the\n"
    "rules.",
    {
        {opt_keep_raw, "keep x and y as the device reported them, unscaled"},
        {opt_pen_up, "the raw x and y of pen-up records; 'last' puts them where the pen was last",
         -1, "last", "200,200"},
        {opt_force, "replace RECORDING if it exists"},
        {opt_quiet, "do not say what was imported"},
    },
    run_import,
};

} // namespace touchpanel
