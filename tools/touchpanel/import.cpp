// touchpanel import: the recordings of evdev events that bug reports and
// forum posts carry (evemu-record, libinput record, evtest) as recordings of
// the panel's own 16-byte records, so that every other command reads them.
//
// The input is read as it comes, line by line, so that a file of any length
// and a live recorder through a pipe take the same little memory: which of
// the three forms it is, is told from its first block; its header (the
// device's description) is read up to its first event, the output opened,
// and each frame's records written as the frame ends. libinput record's YAML
// is read through libyaml's event parser, which streams too.
#include "evdev_frames.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml.h>

#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "output_file.h"
#include "process.h"
#include "recording.h"

namespace touchpanel
{

// --- Reading the input line by line ----------------------------------------

// A file of evdev events has short lines (a libinput record's longest, its
// HID descriptor, some kilobytes); a longer one is no such file, and is
// not held.
const size_t longest_line = 1 << 20;

struct line_input {
    int fd = -1;
    std::string name; // for messages: the path, or "standard input"
    std::string buffer;
    size_t start = 0; // of what has not been taken
    bool at_end = false;
    // A signal ends the reading (stop_on_signals); once the output is open,
    // what was written goes out before each wait for more.
    bool stopped = false;
    FILE *written = nullptr;
    bool write_failed = false;
    int number = 0; // of the last line taken
    // The quoting marks pasted before every line ('#', '>'), taken off.
    std::string prefix;
};

static std::string place(const std::string &name, int line)
{
    return name + ":" + std::to_string(line) + ": ";
}

// Reads what comes next into the buffer: 1, 0 at the end, -1 with `error`,
// 2 when a signal stopped it.
static int fill(line_input &in, std::string &error)
{
    if (in.start > 0 && in.start * 2 >= in.buffer.size()) {
        in.buffer.erase(0, in.start);
        in.start = 0;
    }
    if (in.written != nullptr && fflush(in.written) != 0) {
        error = strerror(errno);
        in.write_failed = true;
        return -1;
    }
    for (;;) {
        // The signals are let in only while waiting, so that one that comes
        // just before the wait still ends it.
        sigset_t stops, before;
        sigemptyset(&stops);
        for (int each : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&stops, each);
        sigprocmask(SIG_BLOCK, &stops, &before);
        int ready = 0;
        if (!stop_requested) {
            struct pollfd wanted = {in.fd, POLLIN, 0};
            ready = ppoll(&wanted, 1, nullptr, &before);
        }
        const int poll_error = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (stop_requested) {
            in.stopped = true;
            return 2;
        }
        if (ready >= 0 || poll_error != EINTR)
            break;
    }
    char chunk[65536];
    ssize_t got;
    do
        got = read(in.fd, chunk, sizeof chunk);
    while (got < 0 && errno == EINTR && !stop_requested);
    if (got < 0 && errno == EINTR) {
        in.stopped = true;
        return 2;
    }
    if (got < 0) {
        error = in.name + ": cannot read it: " + strerror(errno);
        return -1;
    }
    if (got == 0) {
        in.at_end = true;
        return 0;
    }
    in.buffer.append(chunk, (size_t)got);
    return 1;
}

// The next line, without its line end: 1, 0 at the end, -1 with `error`, 2
// when a signal stopped it.
static int next_line(line_input &in, std::string &line, std::string &error)
{
    size_t looked = in.start;
    for (;;) {
        size_t end = in.buffer.find('\n', looked);
        size_t length = (end == std::string::npos ? in.buffer.size() : end) - in.start;
        if (length > longest_line) {
            error = place(in.name, in.number + 1) + "a line longer than " +
                    std::to_string(longest_line >> 20) +
                    " MiB: this is no recording of evdev events";
            return -1;
        }
        if (end != std::string::npos || (in.at_end && length > 0)) {
            line.assign(in.buffer, in.start, length);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!in.prefix.empty())
                strip_paste_prefix(line, in.prefix); // a line without them is read as it is
            in.start += length + (end != std::string::npos);
            ++in.number;
            return 1;
        }
        if (in.at_end)
            return 0;
        looked = in.buffer.size();
        const size_t kept = in.start;
        int got = fill(in, error);
        looked -= kept - in.start;
        if (got < 0 || got == 2)
            return got;
    }
}

// Reads until the form is told from the whole lines come so far, or the
// first 512 bytes have come, or the input has ended (1; -1 with `error`, 2
// stopped by a signal). A live recorder's header comes at once; its events
// may not.
static int read_head(line_input &in, evdev_form &form, std::string &error)
{
    for (;;) {
        size_t whole = in.buffer.rfind('\n', 511);
        form = whole == std::string::npos ? evdev_none
                                          : evdev_form_of(in.buffer.substr(0, whole), &in.prefix);
        if (form != evdev_none)
            return 1;
        if (in.at_end || in.buffer.size() >= 512) {
            form = evdev_form_of(in.buffer.substr(0, 512), &in.prefix);
            return 1;
        }
        int got = fill(in, error);
        if (got < 0 || got == 2)
            return got;
    }
}

// A line as a message shows it: a byte other than printable ASCII (and a
// tab) as \xNN, a backslash as \\, so that a hostile line cannot send
// escape sequences to the terminal; a long one cut.
static std::string shown_line(std::string_view line)
{
    std::string shown;
    for (unsigned char c : line) {
        if (shown.size() >= 160) {
            shown += "...";
            break;
        }
        if (c == '\\') {
            shown += "\\\\";
        } else if ((c >= 0x20 && c < 0x7f) || c == '\t') {
            shown += (char)c;
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown;
}

static std::string_view trimmed(std::string_view text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

static bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The next word of `text` (up to a space or tab), taken off it.
static std::string_view next_word(std::string_view &text)
{
    text = trimmed(text);
    size_t end = text.find_first_of(" \t");
    std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    return word;
}

// A whole number in `base` (10 with an optional '-', or 16), the whole of
// `text`, within evdev's 32 bits.
static bool take_int32(std::string_view text, int32_t &value, int base = 10)
{
    const bool negative = base == 10 && !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty())
        return false;
    int64_t number = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0)
            return false;
        number = number * base + digit;
        if (number > 0x80000000LL)
            return false;
    }
    if (negative)
        number = -number;
    if (number > 0x7fffffffLL)
        return false;
    value = (int32_t)number;
    return true;
}

// A type or code: a whole number from 0 to 0xffff.
static bool take_code(std::string_view text, int &code, int base)
{
    int32_t number;
    if (!take_int32(text, number, base) || number < 0 || number > 0xffff)
        return false;
    code = number;
    return true;
}

// The latest time of the tools' clocks read, in seconds: beyond any clock
// and the longest recording, short of what microseconds in 64 bits hold.
const int64_t latest_clock_s = 9000000000000;

// "12.000345" (seconds and up to six digits of them) in microseconds.
static bool take_time(std::string_view text, int64_t &time_us)
{
    size_t point = text.find('.');
    std::string_view seconds = text.substr(0, point),
                     fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    if (seconds.empty() || seconds.size() > 13 || fraction.size() > 6 ||
        seconds.find_first_not_of("0123456789") != std::string_view::npos ||
        fraction.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    int64_t whole = 0, part = 0;
    for (char c : seconds)
        whole = whole * 10 + (c - '0');
    for (size_t i = 0; i < 6; ++i)
        part = part * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (whole > latest_clock_s)
        return false;
    time_us = whole * 1000000 + part;
    return true;
}

// --- One import: the input, the frames and the output ----------------------

struct importer {
    std::string path, name;
    evdev_form form = evdev_none;
    line_input in;
    evdev_device device;
    std::string device_name; // as the header names it
    frame_settings settings;
    frame_reader frames;
    bool started = false; // the header has been read, the output opened
    std::string target;
    bool force = false;
    output_file output;
    uint64_t whole_bytes = 0; // written whole
    bool failed_writing = false;
    std::string error;
    int frame_line = 0; // where the frame being read began
    // The last line not of the form: its place, and it with what it should be.
    std::string bad_place, bad;
    std::vector<std::string> notes;
    // Whether the recording begins inside a press, told by its first
    // BTN_TOUCH event: the events up to it are held (at most held_frames_most
    // frames), and the frames start when it comes.
    struct held_event {
        evdev_event event;
        int line;
        std::string text; // as far as a message shows it
    };
    bool touch_told = false;
    std::vector<held_event> held;
    uint64_t held_frames = 0;
};

// A bound of the look-ahead for the first BTN_TOUCH: 4096 frames are over a
// minute of a panel's reports, and a press is shorter.
const uint64_t held_frames_most = 4096;

// The frames start from `device`; a refusal names the input.
static bool start_import_frames(importer &im, const evdev_device &device)
{
    if (start_frames(device, im.settings, im.frames, im.error))
        return true;
    im.error = im.name + " " + im.error;
    return false;
}

// The header has been read: the frames start and the output is opened.
static bool begin_events(importer &im)
{
    if (im.started)
        return true;
    if (!start_import_frames(im, im.device))
        return false;
    std::vector<file_identity> inputs(1);
    if (im.path == "-")
        identify_fd(STDIN_FILENO, im.name, inputs[0]);
    else
        identify_path(im.path, inputs[0]);
    if (!open_output(im.target, inputs, im.force, output_binary, im.output, im.error))
        return false;
    im.in.written = im.output.stream;
    im.started = true;
    return true;
}

// The header the output begins with: the device as the frames read it.
static std::string output_header(const importer &im)
{
    return timed_recording_header(recording_device_of(im.frames, im.device_name));
}

static bool write_records(importer &im, const timed_record *records, int count)
{
    for (int i = 0; i < count; ++i) {
        std::string entry = encode_timed_record(records[i], recording_timed);
        if (im.whole_bytes == 0)
            entry = output_header(im) + entry;
        if (fwrite(entry.data(), 1, entry.size(), im.output.stream) != entry.size()) {
            im.error = "cannot write " + output_name(im.output) + ": " + strerror(errno);
            im.failed_writing = true;
            return false;
        }
        im.whole_bytes += entry.size();
    }
    return true;
}

// An event read from `line` (its text `text`, for a message), to the frames.
static bool take_one_event(importer &im, const evdev_event &event, int line, std::string_view text)
{
    if (!im.frames.frame.open)
        im.frame_line = line;
    timed_record records[2];
    std::string why;
    int count = take_evdev_event(im.frames, event, records, why);
    if (count < 0) {
        im.error = place(im.name, line) + "'" + shown_line(text) + "': " + why;
        return false;
    }
    return write_records(im, records, count);
}

// The first BTN_TOUCH has come (`first` its event, or nullptr: none within
// the bound or the input): a first one of 0 proves that the touch was down
// before it (the kernel sends only changes), so the frames start pressed.
// Then the events held are taken.
static bool tell_touch(importer &im, const evdev_event *first)
{
    im.touch_told = true;
    if (first != nullptr && first->value == 0 && !im.held.empty()) {
        // The device as the frames began with it: a damaged recording's
        // axis lines among its events change nothing already read.
        evdev_device device = im.frames.device;
        device.touch_known = true;
        device.touch_value = true;
        if (!start_import_frames(im, device))
            return false;
        im.notes.push_back(place(im.name, im.held.front().line) +
                           "the recording begins inside a press: its first BTN_TOUCH, at line " +
                           std::to_string(im.held.back().line) +
                           ", is 0, so BTN_TOUCH is taken as 1 until then");
    }
    std::vector<importer::held_event> held;
    held.swap(im.held);
    for (const importer::held_event &each : held)
        if (!take_one_event(im, each.event, each.line, each.text))
            return false;
    return true;
}

static bool take_event(importer &im, const evdev_event &event, int line, std::string_view text)
{
    if (!begin_events(im))
        return false;
    // Only a device whose touching is told by BTN_TOUCH, with its state
    // unknown, needs the look-ahead.
    if (!im.touch_told && (!im.device.declares_touch || im.device.touch_known ||
                           (im.frames.multi_touch_only && im.device.mt_slot.declared &&
                            im.device.mt_tracking_id.declared)))
        im.touch_told = true;
    if (im.touch_told)
        return take_one_event(im, event, line, text);
    im.held.push_back({event, line, std::string(text.substr(0, 200))});
    if (event.type == ev_key && event.code == btn_touch)
        return tell_touch(im, &event);
    if (event.type == ev_syn && event.code == syn_report && ++im.held_frames >= held_frames_most)
        return tell_touch(im, nullptr);
    return true;
}

// At the end of the input: the events held are taken as they are.
static bool end_held(importer &im)
{
    return im.touch_told || tell_touch(im, nullptr);
}

// What a line gives: read, a line that is not of the form (held: it may be
// the cut last line), or a fault that ends the import.
enum line_result { line_read, line_bad, line_fatal };

static line_result bad_line(importer &im, const std::string &line, const char *what)
{
    im.bad_place = place(im.name, im.in.number);
    im.bad = "'" + shown_line(line) + "': " + what;
    return line_bad;
}

// evtest's description of the device, which evemu-record repeats in its
// comments: "Event type 3 (EV_ABS)", "Event code 0 (ABS_X)" below it, and
// "Value N", "Min N", "Max N" below an axis.
struct description_place {
    long type = -1, code = -1;
};

static line_result take_description_line(importer &im, const std::string &line,
                                         std::string_view content, description_place &at)
{
    std::string_view rest = content;
    std::string_view first = next_word(rest), second = next_word(rest);
    int32_t number;
    if (first == "Event" && (second == "type" || second == "code")) {
        if (!take_int32(next_word(rest), number))
            return bad_line(im, line, "it is 'Event type N (NAME)' or 'Event code N (NAME)'");
        if (second == "type") {
            at.type = number;
            at.code = -1;
        } else {
            at.code = number;
            if (at.type == ev_key && at.code == btn_touch)
                im.device.declares_touch = true;
        }
        return line_read;
    }
    evdev_axis *axis = at.type == ev_abs ? evdev_axis_of(im.device, at.code) : nullptr;
    const std::string_view named = trimmed(rest);
    if (first == "Input" && second == "device" && starts_with(named, "name: \"") &&
        named.size() >= 8 && named.back() == '"') {
        im.device_name = std::string(named.substr(7, named.size() - 8));
        return line_read;
    }
    if (axis == nullptr || !(first == "Value" || first == "Min" || first == "Max" ||
                             first == "Fuzz" || first == "Resolution"))
        return line_read;
    if (!take_int32(second, number) || !rest.empty())
        return bad_line(im, line,
                        "it is 'Value N', 'Min N' or 'Max N', a whole number within "
                        "evdev's 32 bits");
    if (first == "Value") {
        axis->has_value = true;
        axis->value = number;
    } else if (first == "Min") {
        axis->declared = true;
        axis->minimum = number;
    } else if (first == "Fuzz") {
        axis->fuzz = number;
    } else if (first == "Resolution") {
        axis->resolution = number;
    } else {
        axis->maximum = number;
    }
    return line_read;
}

// An axis as evemu's A: line and libinput record's absinfo give it: MIN
// MAX, then FUZZ FLAT RES where given (`count` numbers, 2 at least).
static void take_absinfo(evdev_axis &axis, const int32_t *numbers, int count)
{
    axis.declared = true;
    axis.minimum = numbers[0];
    axis.maximum = numbers[1];
    if (count >= 3)
        axis.fuzz = numbers[2];
    if (count >= 5)
        axis.resolution = numbers[4];
}

// evemu-record: comments ('#', the first of them evtest's description of
// the device), "N:", "I:", "P:" (name, id, properties), "B: TYPE BYTE..."
// the bit masks of each type's codes (hex, continued on further lines),
// "A: CODE MIN MAX FUZZ FLAT RES" each axis (code in hex), "E:
// SECONDS.MICROSECONDS TYPE CODE VALUE" each event (type and code in hex,
// the value in decimal), a comment after it.
struct evemu_state {
    description_place comments;
    int key_bytes = 0; // of the EV_KEY mask, so far
};

static line_result evemu_line(importer &im, const std::string &line, evemu_state &state)
{
    std::string_view text = line;
    if (text[0] == '#') {
        if (!im.started)
            return take_description_line(im, line, trimmed(text.substr(1)), state.comments);
        return line_read;
    }
    std::string_view kind = text.substr(0, 3), rest = text.size() > 3 ? text.substr(3) : "";
    if (kind == "E: ") {
        std::string_view fields = rest.substr(0, rest.find('#'));
        std::string_view time = next_word(fields), type = next_word(fields),
                         code = next_word(fields), value = next_word(fields);
        evdev_event event;
        if (!take_time(time, event.time_us) || !take_code(type, event.type, 16) ||
            !take_code(code, event.code, 16) || !take_int32(value, event.value) ||
            !trimmed(fields).empty())
            return bad_line(im, line, "it is 'E: SECONDS.MICROSECONDS TYPE CODE VALUE'");
        return take_event(im, event, im.in.number, line) ? line_read : line_fatal;
    }
    if (kind == "A: ") {
        std::string_view fields = rest;
        int code;
        int32_t numbers[5];
        if (!take_code(next_word(fields), code, 16) || !take_int32(next_word(fields), numbers[0]) ||
            !take_int32(next_word(fields), numbers[1]))
            return bad_line(im, line, "it is 'A: CODE MIN MAX FUZZ FLAT RES'");
        // FUZZ FLAT RES, where the line gives them.
        int count = 2;
        while (count < 5 && take_int32(next_word(fields), numbers[count]))
            ++count;
        if (evdev_axis *axis = evdev_axis_of(im.device, code))
            take_absinfo(*axis, numbers, count);
        return line_read;
    }
    if (kind == "B: ") {
        std::string_view fields = rest;
        int type;
        if (!take_code(next_word(fields), type, 16))
            return bad_line(im, line, "it is 'B: TYPE BYTE...'");
        for (std::string_view byte = next_word(fields); type == ev_key && !byte.empty();
             byte = next_word(fields)) {
            int bits;
            if (!take_code(byte, bits, 16) || bits > 0xff)
                return bad_line(im, line, "it is 'B: TYPE BYTE...', the bytes in hex");
            if (state.key_bytes++ == btn_touch / 8 && (bits >> (btn_touch % 8) & 1))
                im.device.declares_touch = true;
        }
        return line_read;
    }
    if (kind == "N: " && !im.started)
        im.device_name = std::string(trimmed(rest));
    if (kind == "N: " || kind == "I: " || kind == "P: " || kind == "L: " || kind == "S: ")
        return line_read;
    return bad_line(im, line, "not a line of an evemu recording ('E: ...' an event)");
}

// evtest: the device's description, then "Event: time S.US, type T (NAME),
// code C (NAME), value V" for each event (MSC_RAW and MSC_SCAN values in
// hex) and "Event: time S.US, -------------- SYN_REPORT ------------" (or
// ++ SYN_MT_REPORT ++, >> SYN_DROPPED <<) for the synchronisations. From the
// first event on, every line is an event.
struct evtest_state {
    description_place header;
    bool events = false;
};

// "(NAME)" and what follows it in `text`, taken off it.
static bool skip_name(std::string_view &text)
{
    text = trimmed(text);
    size_t close = text.find(')');
    if (text.empty() || text[0] != '(' || close == std::string_view::npos)
        return false;
    text.remove_prefix(close + 1);
    return true;
}

static line_result evtest_line(importer &im, const std::string &line, evtest_state &state)
{
    std::string_view text = trimmed(line);
    if (!state.events && !starts_with(text, "Event: time "))
        return take_description_line(im, line, text, state.header);
    state.events = true;
    const char *form = "it is 'Event: time SECONDS.MICROSECONDS, type T (NAME), code C (NAME), "
                       "value V' or 'Event: time SECONDS.MICROSECONDS, -------------- SYN_REPORT "
                       "------------'";
    if (!starts_with(text, "Event: time "))
        return bad_line(im, line, form);
    text.remove_prefix(12);
    size_t comma = text.find(',');
    evdev_event event;
    if (comma == std::string_view::npos || !take_time(text.substr(0, comma), event.time_us))
        return bad_line(im, line, form);
    std::string_view rest = trimmed(text.substr(comma + 1));
    if (starts_with(rest, "type ")) {
        rest.remove_prefix(5);
        size_t end = rest.find_first_of(" ,");
        if (!take_code(rest.substr(0, end), event.type, 10))
            return bad_line(im, line, form);
        rest = end == std::string_view::npos ? "" : rest.substr(end);
        if (!skip_name(rest) || !starts_with(rest, ", code "))
            return bad_line(im, line, form);
        rest.remove_prefix(7);
        end = rest.find_first_of(" ,");
        if (!take_code(rest.substr(0, end), event.code, 10))
            return bad_line(im, line, form);
        rest = end == std::string_view::npos ? "" : rest.substr(end);
        if (!skip_name(rest) || !starts_with(rest, ", value "))
            return bad_line(im, line, form);
        rest.remove_prefix(8);
        const bool hex = event.type == ev_msc && (event.code == 3 || event.code == 4);
        if (!take_int32(trimmed(rest), event.value, hex ? 16 : 10))
            return bad_line(im, line, form);
    } else {
        std::string_view marks = rest, open = next_word(marks), syn = next_word(marks),
                         close = next_word(marks);
        if (open.empty() || close.empty() || !trimmed(marks).empty() ||
            open.find_first_not_of(open[0]) != std::string_view::npos ||
            close.find_first_not_of(close[0]) != std::string_view::npos ||
            !starts_with(syn, "SYN_"))
            return bad_line(im, line, form);
        event.type = ev_syn;
        event.value = 0;
        event.code = syn == "SYN_REPORT"      ? syn_report
                     : syn == "SYN_MT_REPORT" ? syn_mt_report
                     : syn == "SYN_DROPPED"   ? syn_dropped
                                              : -1;
        if (event.code < 0)
            return line_read; // SYN_CONFIG and the like: nothing of the panel's
    }
    return take_event(im, event, im.in.number, line) ? line_read : line_fatal;
}

// The lines one by one through `take`. A line that is not of the form is
// held until the next one comes: the last line of an excerpt may be cut,
// and is then left out with a note. 1 at the end, 0 when stopped by a
// signal, -1 with im.error.
template <typename state_type>
static int read_lines(importer &im,
                      line_result (*take)(importer &, const std::string &, state_type &))
{
    state_type state;
    std::string line, held_place, held;
    for (;;) {
        int got = next_line(im.in, line, im.error);
        if (got < 0)
            return -1;
        if (got != 1)
            break;
        if (trimmed(line).empty())
            continue;
        if (!held.empty()) {
            im.error = held_place + "bad line " + held;
            return -1;
        }
        line_result result = take(im, line, state);
        if (result == line_fatal)
            return -1;
        if (result == line_bad) {
            held_place = im.bad_place;
            held = im.bad;
        }
    }
    if (!held.empty())
        im.notes.push_back(held_place + "the last line is cut, and left out: " + held);
    return im.in.stopped ? 0 : 1;
}

// --- libinput record's YAML --------------------------------------------------

// libinput record: a YAML document, "devices:" a list of each device's
// "evdev:" description ("codes:", a list of codes per type, and "absinfo:",
// "CODE: [MIN, MAX, FUZZ, FLAT, RES]") and its "events:", a list of frames
// "- evdev:", each a list of events [SECONDS, MICROSECONDS, TYPE, CODE,
// VALUE]. The first device is read. libyaml's parser gives the document
// element by element as the lines come.
//
// What libyaml holds is bounded by what it takes between two elements: a
// scalar or a key may not spread over more than this.
const size_t longest_element = 16 << 20;
const int deepest_nesting = 64;

struct yaml_reading {
    importer *im = nullptr;
    yaml_parser_t parser;
    yaml_event_t event;
    bool has_event = false;
    std::string feeding; // the line being handed over, with its line end
    size_t fed = 0;
    size_t since_element = 0; // bytes handed over since the last element
    int input = 1;            // what the lines said: 1, 0 at the end, -1, 2 stopped, 3 too long
    // The last lines handed over, for the message about one of them.
    struct kept_line {
        int number = 0;
        std::string text;
    } recent[8];
};

static int feed_parser(void *data, unsigned char *buffer, size_t size, size_t *size_read)
{
    yaml_reading &y = *static_cast<yaml_reading *>(data);
    *size_read = 0;
    if (y.fed == y.feeding.size()) {
        if (y.since_element > longest_element) {
            y.input = 3;
            return 0;
        }
        std::string line;
        y.input = next_line(y.im->in, line, y.im->error);
        if (y.input == 0)
            return 1; // the end
        if (y.input != 1)
            return 0;
        yaml_reading::kept_line &kept = y.recent[y.im->in.number % 8];
        kept.number = y.im->in.number;
        kept.text = line;
        y.feeding = line + "\n";
        y.fed = 0;
    }
    size_t count = y.feeding.size() - y.fed < size ? y.feeding.size() - y.fed : size;
    memcpy(buffer, y.feeding.data() + y.fed, count);
    y.fed += count;
    y.since_element += count;
    *size_read = count;
    return 1;
}

static std::string line_text(const yaml_reading &y, int number)
{
    const yaml_reading::kept_line &kept = y.recent[number % 8];
    return kept.number == number ? kept.text : "";
}

// Where an element starts, and that line as a message shows it.
static std::string yaml_place(const yaml_reading &y, const yaml_mark_t &mark)
{
    int line = (int)mark.line + 1;
    return place(y.im->name, line) + "'" + shown_line(line_text(y, line)) + "': ";
}

// The next element into y.event: 1, 0 when the input stopped (a signal, or
// a cut last line, noted), -1 with the importer's error.
static int next_element(yaml_reading &y)
{
    if (y.has_event)
        yaml_event_delete(&y.event);
    y.has_event = false;
    y.since_element = 0;
    if (yaml_parser_parse(&y.parser, &y.event)) {
        y.has_event = true;
        return 1;
    }
    importer &im = *y.im;
    if (y.input == 2)
        return 0;
    if (y.input == -1)
        return -1;
    if (y.input == 3) {
        im.error = place(im.name, im.in.number) + "no YAML element ends within " +
                   std::to_string(longest_element >> 20) + " MiB: this is no libinput record file";
        return -1;
    }
    int line =
        y.parser.error == YAML_READER_ERROR ? im.in.number : (int)y.parser.problem_mark.line + 1;
    if (line > im.in.number)
        line = im.in.number;
    std::string problem = y.parser.problem ? y.parser.problem : "not YAML";
    if (im.in.at_end && line == im.in.number) {
        im.notes.push_back(place(im.name, line) + "the last line is cut, and left out: '" +
                           shown_line(line_text(y, line)) + "' (" + problem + ")");
        return 0;
    }
    im.error = place(im.name, line) + "'" + shown_line(line_text(y, line)) +
               "': not YAML as libinput record writes it: " + problem;
    return -1;
}

// Skips the node that starts at the current element.
static int skip_node(yaml_reading &y)
{
    int depth = 0;
    for (;;) {
        switch (y.event.type) {
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT:
            if (++depth > deepest_nesting) {
                y.im->error = yaml_place(y, y.event.start_mark) + "nested deeper than " +
                              std::to_string(deepest_nesting) + ": this is no libinput record file";
                return -1;
            }
            break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
            --depth;
            break;
        default:
            break;
        }
        if (depth <= 0)
            return 1;
        int got = next_element(y);
        if (got != 1)
            return got;
    }
}

static std::string_view scalar_text(const yaml_reading &y)
{
    return std::string_view((const char *)y.event.data.scalar.value, y.event.data.scalar.length);
}

// The next entry of the mapping being read: 1 with its key in `key` ("" for
// a key that is no scalar) and the element of its value current, 3 at the
// end of the mapping, or as next_element().
static int next_entry(yaml_reading &y, std::string &key)
{
    int got = next_element(y);
    if (got != 1)
        return got;
    if (y.event.type == YAML_MAPPING_END_EVENT)
        return 3;
    key.clear();
    if (y.event.type == YAML_SCALAR_EVENT)
        key = scalar_text(y);
    else if ((got = skip_node(y)) != 1)
        return got;
    return next_element(y);
}

// The next item of the sequence being read: 1 with its first element
// current, 3 at the end of the sequence, or as next_element().
static int next_item(yaml_reading &y)
{
    int got = next_element(y);
    if (got == 1 && y.event.type == YAML_SEQUENCE_END_EVENT)
        return 3;
    return got;
}

// The whole numbers of a flow list like [0, 2000, 0, 0, 0] (the current
// element starts it), at most `room`: their count, or -1 when it holds
// anything else (or more), -2 as next_element() failed.
static int number_list(yaml_reading &y, int32_t *numbers, int room, int &status)
{
    if (y.event.type != YAML_SEQUENCE_START_EVENT) {
        status = skip_node(y);
        return status == 1 ? -1 : -2;
    }
    int count = 0;
    bool sound = true;
    for (;;) {
        status = next_item(y);
        if (status == 3)
            break;
        if (status != 1)
            return -2;
        if (y.event.type != YAML_SCALAR_EVENT) {
            sound = false;
            if ((status = skip_node(y)) != 1)
                return -2;
            continue;
        }
        int32_t number;
        if (count >= room || !take_int32(scalar_text(y), number))
            sound = false;
        else
            numbers[count++] = number;
    }
    status = 1;
    return sound ? count : -1;
}

// "codes:" (type: [code, ...]) and "absinfo:" (code: [min, max, ...]).
static int read_evdev_description(yaml_reading &y)
{
    if (y.event.type != YAML_MAPPING_START_EVENT)
        return skip_node(y);
    std::string key;
    int got;
    while ((got = next_entry(y, key)) == 1) {
        if (key == "name" && y.event.type == YAML_SCALAR_EVENT) {
            y.im->device_name = std::string(scalar_text(y));
            if ((got = skip_node(y)) != 1)
                return got;
            continue;
        }
        if ((key != "codes" && key != "absinfo") || y.event.type != YAML_MAPPING_START_EVENT) {
            if ((got = skip_node(y)) != 1)
                return got;
            continue;
        }
        std::string number_key;
        while ((got = next_entry(y, number_key)) == 1) {
            const yaml_mark_t mark = y.event.start_mark;
            int32_t numbers[8];
            int32_t which;
            if (!take_int32(number_key, which)) {
                if ((got = skip_node(y)) != 1)
                    return got;
                continue;
            }
            if (key == "codes") {
                // A long list: read item by item.
                if (y.event.type != YAML_SEQUENCE_START_EVENT) {
                    if ((got = skip_node(y)) != 1)
                        return got;
                    continue;
                }
                while ((got = next_item(y)) == 1) {
                    int32_t code;
                    if (y.event.type == YAML_SCALAR_EVENT && take_int32(scalar_text(y), code)) {
                        if (which == ev_key && code == btn_touch)
                            y.im->device.declares_touch = true;
                    } else if ((got = skip_node(y)) != 1) {
                        return got;
                    }
                }
                if (got != 3)
                    return got;
                continue;
            }
            int count = number_list(y, numbers, 8, got);
            if (count == -2)
                return got;
            evdev_axis *axis = evdev_axis_of(y.im->device, which);
            if (axis == nullptr)
                continue;
            if (count < 2) {
                y.im->error = yaml_place(y, mark) +
                              "an axis is 'CODE: [MIN, MAX, FUZZ, FLAT, RES]', whole numbers "
                              "within evdev's 32 bits";
                return -1;
            }
            take_absinfo(*axis, numbers, count);
        }
        if (got != 3)
            return got;
    }
    return got == 3 ? 1 : got;
}

// "events:": each frame's events to the frames.
static int read_libinput_events(yaml_reading &y)
{
    importer &im = *y.im;
    if (!begin_events(im))
        return -1;
    if (y.event.type != YAML_SEQUENCE_START_EVENT)
        return skip_node(y);
    int got;
    while ((got = next_item(y)) == 1) {
        if (y.event.type != YAML_MAPPING_START_EVENT) {
            if ((got = skip_node(y)) != 1)
                return got;
            continue;
        }
        std::string key;
        while ((got = next_entry(y, key)) == 1) {
            if (key != "evdev" || y.event.type != YAML_SEQUENCE_START_EVENT) {
                if ((got = skip_node(y)) != 1)
                    return got; // libinput's own events, with --with-libinput
                continue;
            }
            while ((got = next_item(y)) == 1) {
                const yaml_mark_t mark = y.event.start_mark;
                int32_t numbers[5];
                int count = number_list(y, numbers, 5, got);
                if (count == -2)
                    return got;
                evdev_event event;
                if (count != 5 || numbers[0] < 0 || numbers[1] < 0 || numbers[1] > 999999 ||
                    numbers[2] < 0 || numbers[2] > 0xffff || numbers[3] < 0 ||
                    numbers[3] > 0xffff) {
                    im.error = yaml_place(y, mark) +
                               "an event is [SECONDS, MICROSECONDS, TYPE, CODE, VALUE], whole "
                               "numbers";
                    return -1;
                }
                event.time_us = (int64_t)numbers[0] * 1000000 + numbers[1];
                event.type = numbers[2];
                event.code = numbers[3];
                event.value = numbers[4];
                const int line = (int)mark.line + 1;
                if (!take_event(im, event, line, line_text(y, line)))
                    return -1;
            }
            if (got != 3)
                return got;
        }
        if (got != 3)
            return got;
    }
    return got == 3 ? 1 : got;
}

static int read_libinput_device(yaml_reading &y)
{
    if (y.event.type != YAML_MAPPING_START_EVENT)
        return skip_node(y);
    std::string key;
    int got;
    while ((got = next_entry(y, key)) == 1) {
        got = key == "evdev"    ? read_evdev_description(y)
              : key == "events" ? read_libinput_events(y)
                                : skip_node(y);
        if (got != 1)
            return got;
    }
    return got == 3 ? 1 : got;
}

// The document: its "devices:", the first of them read.
static int read_libinput_document(yaml_reading &y)
{
    std::string key;
    int got;
    while ((got = next_entry(y, key)) == 1) {
        if (key != "devices" || y.event.type != YAML_SEQUENCE_START_EVENT) {
            if ((got = skip_node(y)) != 1)
                return got;
            continue;
        }
        bool first = true;
        while ((got = next_item(y)) == 1) {
            got = first ? read_libinput_device(y) : skip_node(y);
            first = false;
            if (got != 1)
                return got;
        }
        if (got != 3)
            return got;
    }
    return got == 3 ? 1 : got;
}

// As read_lines().
static int read_libinput(importer &im)
{
    yaml_reading y;
    y.im = &im;
    if (!yaml_parser_initialize(&y.parser)) {
        im.error = "out of memory";
        return -1;
    }
    yaml_parser_set_input(&y.parser, feed_parser, &y);
    bool document_read = false;
    int got;
    while ((got = next_element(y)) == 1 && y.event.type != YAML_STREAM_END_EVENT) {
        if (y.event.type == YAML_MAPPING_START_EVENT && !document_read) {
            document_read = true;
            got = read_libinput_document(y);
        } else {
            got = skip_node(y); // a second document: not libinput record's
        }
        if (got != 1)
            break;
    }
    if (y.has_event)
        yaml_event_delete(&y.event);
    yaml_parser_delete(&y.parser);
    if (got < 0)
        return -1;
    return im.in.stopped ? 0 : 1;
}

// --- The command -------------------------------------------------------------

// What to say of an input that is not evdev output, from its first block:
// a recording only when it reads as one (a timed header, a text recording's
// first record, a plain copy of whole 16-byte records), else what it is.
static std::string not_evdev(const line_input &in, const std::string &path)
{
    std::string head = in.buffer.substr(0, 512);
    std::string foreign = describe_foreign_content(head, in.name), error;
    if (head.empty())
        return in.name + " is empty";
    if (!foreign.empty())
        return in.name + " is " + foreign;
    const bool text = looks_like_text(head);
    // A text whose last line may be cut is judged on its whole lines.
    if (!in.at_end && head.find('\n') != std::string::npos && text)
        head.resize(head.rfind('\n') + 1);
    recording_reader reader;
    int got = -1;
    // A file is read as the other commands read it (a text recording's
    // comments may fill more than the first block); standard input as far
    // as its first block.
    struct stat about;
    const bool regular = path != "-" && fstat(in.fd, &about) == 0 && S_ISREG(about.st_mode);
    if (regular ? open_recording(path, 0, reader, error)
                : open_recording_data(head, in.name, 0, reader, error)) {
        timed_record record;
        got = read_record(reader, record, error);
        close_recording(reader);
    }
    const int64_t size = regular ? about.st_size : in.at_end ? (int64_t)in.buffer.size() : -1;
    const bool whole_records = reader.format != recording_plain || (size >= 0 && size % 16 == 0);
    if ((got == 1 || (got == 0 && !regular && !in.at_end && reader.format == recording_text)) &&
        whole_records)
        return in.name + " is already a recording (" +
               (reader.format == recording_text    ? "text"
                : reader.format == recording_timed ? "timed"
                                                   : "plain") +
               "): the other commands read it as it is";
    return in.name + " is " + (text ? "a text" : "binary data") +
           " that is no recording of evdev events" + (text ? "" : " nor of the panel's records");
}

static std::string summary_of(const importer &im)
{
    char summary[512];
    snprintf(summary, sizeof summary, "%llu records in %.2f s from %s (%s) %s",
             (unsigned long long)im.frames.records, (double)im.frames.last_record_us / 1e6,
             im.name.c_str(), evdev_form_name(im.form), where_saved(im.output).c_str());
    return summary;
}

// The notes on what was read otherwise than it came.
static void note_frames(importer &im)
{
    const frame_reader &frames = im.frames;
    if (frames.multi_touch_only)
        im.notes.insert(im.notes.begin(),
                        im.name + " has no ABS_X and ABS_Y (a multi-touch device): the contact "
                                  "of slot 0, the first, is taken as the panel's");
    if (frames.unplaced > 0)
        im.notes.push_back(std::to_string(frames.unplaced) +
                           " frames before the first report of both x and y are left out: the "
                           "header gives no current position");
    if (frames.dropped_frames > 0)
        im.notes.push_back(std::to_string(frames.dropped_frames) +
                           " frames in which the kernel lost events (SYN_DROPPED) are left out; "
                           "the state after them may be off");
    if (frames.gap_closed > 0)
        im.notes.push_back(std::to_string(frames.gap_closed) +
                           " frames had no SYN_REPORT before an event more than " +
                           std::to_string(frame_gap_us / 1000) +
                           " ms later (cut from the excerpt): each is closed at its last event");
    if (frames.wrapped > 0)
        im.notes.push_back(std::to_string(frames.wrapped) +
                           " negative raw readings are kept as 16-bit two's complement, as a "
                           "record holds them: " +
                           std::to_string(frames.first_wrapped) + " is " +
                           std::to_string(65536 + frames.first_wrapped) + ", and " +
                           std::to_string(65536 + frames.first_wrapped) + " is " +
                           std::to_string(frames.first_wrapped));
    if (frames.clamped > 0)
        im.notes.push_back(std::to_string(frames.clamped) +
                           " readings outside 0 to 65535, which a record cannot hold, are kept "
                           "as 0 or 65535");
}

static int end_import(importer &im, int ended, bool quiet)
{
    if (ended < 0) {
        if (im.failed_writing || im.in.write_failed) {
            if (im.in.write_failed)
                im.error = "cannot write " + output_name(im.output) + ": " + im.error;
            // The records before the fault may be the only ones there are:
            // what reached the file, to its last whole record (records go
            // out in blocks, and the block that failed may have gone out in
            // part). Written in place, what went out cannot be cut back.
            uint64_t whole = im.whole_bytes;
            struct stat written;
            if (!im.output.temporary.empty()) {
                whole = 0;
                const uint64_t header = output_header(im).size(),
                               record = sizeof(uint64_t) + sizeof(timed_record::bytes);
                if (fstat(fileno(im.output.stream), &written) == 0 &&
                    (uint64_t)written.st_size >= header + record)
                    whole = header + ((uint64_t)written.st_size - header) / record * record;
                whole = whole < im.whole_bytes ? whole : im.whole_bytes;
            }
            if (whole == 0 && !im.output.temporary.empty()) {
                abandon_output(im.output);
                report(im.error + "\n  No record reached " + output_name(im.output) +
                       ": nothing was saved");
                return 1;
            }
            std::string kept_error;
            bool kept = finish_output_cut(im.output, whole, kept_error);
            report(im.error + "\n  The import was cut: " +
                   (kept ? "the records that went out before it are " + where_saved(im.output)
                         : kept_error));
        } else {
            if (im.started)
                abandon_output(im.output);
            report(im.error);
        }
        return 1;
    }
    if (im.started && !end_held(im))
        return end_import(im, -1, quiet);
    if (ended > 0 && im.frames.frame.open && im.started) {
        timed_record records[2];
        int line = im.frame_line;
        std::string why;
        int count = end_frames(im.frames, records, why);
        if (count < 0)
            im.error = place(im.name, line) + "the last frame: " + why;
        if (count < 0 || !write_records(im, records, count))
            return end_import(im, -1, quiet);
        im.notes.push_back(place(im.name, line) +
                           "the last frame, from here on, has no SYN_REPORT: it is closed at its "
                           "last event");
    }
    if (!im.started) {
        frame_reader frames;
        if (!start_frames(im.device, im.settings, frames, im.error)) {
            report(im.name + " " + im.error);
            return 1;
        }
        im.frames = frames;
    }
    note_frames(im);
    if (im.frames.records == 0) {
        if (im.started)
            abandon_output(im.output);
        for (const std::string &note : im.notes)
            report(note);
        if (im.in.stopped)
            report(std::string("stopped by ") + signal_name(stop_requested) +
                   " before any record: nothing was saved");
        else
            report(im.name + " has no usable event: no frame (events up to a SYN_REPORT) reports " +
                   (im.frames.multi_touch_only
                        ? "slot 0's ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID, "
                          "its pressure or BTN_TOUCH"
                        : "ABS_X, ABS_Y, ABS_PRESSURE or BTN_TOUCH") +
                   ", the axes of a single-touch panel");
        return 1;
    }
    if (!finish_output(im.output, im.error)) {
        report(im.error);
        return 1;
    }
    for (const std::string &note : im.notes)
        report(note);
    if (im.in.stopped)
        report(std::string("stopped by ") + signal_name(stop_requested) + " after line " +
               std::to_string(im.in.number) + ": the whole frames read are kept, " +
               summary_of(im));
    else if (!quiet)
        report(summary_of(im));
    return 0;
}

static int run_import(const option_values &values)
{
    importer im;
    im.path = values.arguments[0];
    im.target = values.arguments[1];
    im.name = im.path == "-" ? "standard input" : im.path;
    im.force = flag(values, opt_force);
    im.settings.keep_raw = flag(values, opt_keep_raw);
    im.settings.pen_up_last = text_of(values, opt_pen_up) == "last";
    im.settings.pen_up_x = point_x_of(values, opt_pen_up);
    im.settings.pen_up_y = point_y_of(values, opt_pen_up);
    im.in.name = im.name;
    im.in.fd = im.path == "-" ? STDIN_FILENO : open(im.path.c_str(), O_RDONLY | O_NOCTTY);
    if (im.in.fd < 0) {
        report(im.path + ": cannot open it: " + strerror(errno));
        return 1;
    }
    struct stat about;
    if (fstat(im.in.fd, &about) == 0 && S_ISDIR(about.st_mode)) {
        report(im.name + " is a folder, not a recording of evdev events");
        return 1;
    }
    // A signal ends the import in order, keeping its whole frames: a live
    // recorder through a pipe is ended so.
    stop_on_signals();
    std::string error;
    int head = read_head(im.in, im.form, error);
    if (head == 2) {
        report(std::string("stopped by ") + signal_name(stop_requested) +
               " before any record: nothing was saved");
        return 1;
    }
    if (head < 0) {
        report(error);
        return 1;
    }
    if (im.form == evdev_none) {
        report(not_evdev(im.in, im.path) +
               "; import reads evemu-record files, libinput record files and evtest output");
        return 1;
    }
    if (!im.in.prefix.empty())
        im.notes.push_back(im.name + " is " + evdev_form_name(im.form) + " pasted with '" +
                           im.in.prefix + "' before every line: taken off each line");
    int ended = im.form == evdev_evemu    ? read_lines<evemu_state>(im, evemu_line)
                : im.form == evdev_evtest ? read_lines<evtest_state>(im, evtest_line)
                                          : read_libinput(im);
    int status = end_import(im, ended, flag(values, opt_quiet));
    if (im.in.fd != STDIN_FILENO)
        close(im.in.fd);
    return status;
}

const command import_command = {
    "import",
    "FILE RECORDING",
    2,
    2,
    "give the file of evdev events and the recording to write",
    "another tool's recording of evdev events as a recording",
    "Converts FILE, a recording of a touchscreen's evdev events made by evemu-record,\n"
    "libinput record or evtest (- reads standard input, a live recorder through a\n"
    "pipe too: SIGINT ends it, keeping its whole frames), into RECORDING, a timed\n"
    "recording (- writes standard output), as the lines come. One record for each\n"
    "frame of events (up to SYN_REPORT) that reports ABS_X, ABS_Y, ABS_PRESSURE or\n"
    "BTN_TOUCH, with the device's state at its end and the frame's time; a\n"
    "multi-touch device without ABS_X and ABS_Y is read through slot 0, its first\n"
    "contact. Touching is BTN_TOUCH 1 or a pressure above 0 (a first BTN_TOUCH 0\n"
    "shows a press begun before the file), or without either a position report.\n"
    "x and y are scaled from the device's range onto 200..3950, y turned over\n"
    "(evdev's grows downward); the pressure is kept, never 0 while touching, or 255\n"
    "on a device that sends none. Events more than 50 ms apart are not one frame.\n"
    "Lines pasted with '#', '>' or '######' before each are read. A line that is\n"
    "not of the form, or times that go back, are refused with their place.\n"
    "docs/import.md has the rules.",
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
