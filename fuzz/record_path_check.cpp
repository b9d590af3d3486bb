#include "record_path_check.h"

#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "touch_sample.h"

namespace
{

// What the model expects: everything written, how far the reads got, and
// where the stream was last framed anew (its start, or the last end of the
// stream that a read met).
struct stream_model {
    std::vector<uint8_t> written; // kept between inputs so that it is not reallocated
    size_t consumed = 0;
    size_t frame_start = 0;
    bool writer = true;
    size_t records_arrived = 0;
    bool calibrated = false;
    int64_t offset_x = 0, offset_y = 0;
    unsigned passes = 0;

    void start_over()
    {
        written.clear();
        consumed = frame_start = records_arrived = 0;
        writer = true;
        calibrated = false;
        offset_x = offset_y = 0;
        passes = 0;
    }
};

enum pass_kind {
    whole_read,  // the read delivers what is queued, up to the rest of the record
    short_read,  // at most a limit of it
    pipe_read,   // the same as a whole read, through a real pipe
    nothing_read // nothing, whatever is queued
};

// The pipe of the pipe passes, made once: each pipe pass writes exactly what
// the read step is to take, so it is empty between passes.
struct real_pipe {
    int read_end = -1, write_end = -1;
    real_pipe()
    {
        int ends[2];
        if (pipe(ends) == 0) {
            read_end = ends[0];
            write_end = ends[1];
            fcntl(write_end, F_SETFL, O_NONBLOCK);
        }
    }
};

real_pipe &the_pipe()
{
    static real_pipe made;
    return made;
}

uint16_t field(const uint8_t *record, int index)
{
    return (uint16_t)(record[2 * index] | (record[2 * index + 1] << 8));
}

// Division as the panel's scale wants it: toward zero. Written out so that
// the model does not lean on the same operator it checks.
int64_t divide_toward_zero(int64_t numerator, int64_t denominator)
{
    int64_t quotient = (numerator < 0 ? -numerator : numerator) / denominator;
    return numerator < 0 ? -quotient : quotient;
}

// Decimal digits written out by hand, so that the model does not lean on the
// printf it checks either.
char *append_number(char *at, int64_t value)
{
    if (value < 0) {
        *at++ = '-';
        value = -value;
    }
    char digits[24];
    int count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char *append_text(char *at, const char *text)
{
    size_t length = strlen(text);
    memcpy(at, text, length);
    return at + length;
}

// The status line expected for a record and its mapped position; returns its
// length (no terminator is written).
size_t expected_line(char *line, uint16_t pressure, int64_t x, int64_t y, uint16_t pad)
{
    if (pressure == 0)
        return (size_t)(append_text(line, "Touchscreen not pressed") - line);
    char *at = append_text(line, "X:");
    at = append_number(at, x);
    at = append_text(at, ",Y:");
    at = append_number(at, y);
    at = append_text(at, ",pressure:");
    at = append_number(at, pressure);
    at = append_text(at, ",pad:");
    at = append_number(at, pad);
    return (size_t)(at - line);
}

std::string describe(const stream_model &model, const std::string &what)
{
    std::ostringstream out;
    out << "pass " << model.passes << " (" << model.written.size() << " bytes written, "
        << model.consumed << " read, framed from byte " << model.frame_start << ", "
        << model.records_arrived << " whole records, writer " << (model.writer ? "there" : "gone")
        << "): " << what;
    return out.str();
}

const unsigned char fill = 0x5a;
const size_t line_size = 1024;
const size_t largest_small = 72;

// One pass of the main loop against the device of the model, checked.
std::string run_pass(stream_model &model, pass_kind kind, size_t limit, touch_sample &sample)
{
    static unsigned char filled[line_size];
    static char line[line_size];
    static char *small_area = new char[largest_small];
    if (filled[0] != fill) {
        memset(filled, fill, sizeof filled);
        memset(line, fill, sizeof line);
    }

    ++model.passes;
    const touch_sample before = sample;
    size_t under_way = (model.consumed - model.frame_start) % 16;
    size_t wanted = touch_bytes_wanted();
    if (wanted != 16 - under_way)
        return describe(model, "the reader asks for " + std::to_string(wanted) + " bytes with " +
                                   std::to_string(under_way) + " of a record under way");

    // What a FIFO's read gives: the queued bytes, else the end once the
    // writer has gone, else nothing within the bound.
    size_t queued = model.written.size() - model.consumed;
    ssize_t got;
    if (kind == nothing_read)
        got = -1;
    else if (queued > 0)
        got = (ssize_t)(queued < wanted ? queued : wanted);
    else
        got = model.writer ? -1 : 0;
    if (kind == short_read && got > (ssize_t)limit)
        got = (ssize_t)limit;

    int arrived;
    const uint8_t *bytes = model.written.data() + model.consumed;
    if (kind == pipe_read && got > 0) {
        real_pipe &device = the_pipe();
        if (device.read_end < 0 || write(device.write_end, bytes, (size_t)got) != got)
            return describe(model, "could not write to the pipe");
        arrived = read_touch_sample(device.read_end, &sample);
        int left = -1;
        if (ioctl(device.read_end, FIONREAD, &left) != 0 || left != 0)
            return describe(model, "the read step left " + std::to_string(left) +
                                       " bytes in the pipe that it should have taken");
    } else {
        arrived = take_touch_bytes(got > 0 ? bytes : nullptr, got, &sample);
    }

    bool should_arrive = false;
    if (got > 0) {
        model.consumed += (size_t)got;
        should_arrive = (model.consumed - model.frame_start) % 16 == 0;
    } else if (got == 0) {
        model.frame_start = model.consumed;
    }
    if (arrived != 0 && arrived != 1)
        return describe(model, "the read step returned " + std::to_string(arrived));
    if ((arrived != 0) != should_arrive)
        return describe(model, should_arrive ? "a completed record was not reported"
                                             : "a record was reported that did not complete");
    if (should_arrive) {
        ++model.records_arrived;
        if (memcmp(&sample, model.written.data() + model.consumed - 16, 16) != 0)
            return describe(model, "the record buffer is not the last whole record");
    } else if (memcmp(&sample, &before, 16) != 0) {
        return describe(model, "the record buffer changed without a whole record");
    }

    uint8_t raw[16];
    memcpy(raw, &sample, 16);
    uint16_t pressure = field(raw, 0), x = field(raw, 1), y = field(raw, 2), pad = field(raw, 3);

    map_touch_sample(&sample, arrived);
    if (!model.calibrated && arrived && pressure == 0) {
        model.calibrated = true;
        model.offset_x = divide_toward_zero(80 * ((int64_t)x - 200), 3750);
        model.offset_y = divide_toward_zero(60 * ((int64_t)y - 200), 3750);
    }
    if (calibration_pending != (model.calibrated ? 0 : 1))
        return describe(model, model.calibrated ? "calibration did not happen on a pen-up record"
                                                : "calibrated without a whole pen-up record");
    if (offset_x != model.offset_x || offset_y != model.offset_y)
        return describe(model, "offsets " + std::to_string(offset_x) + "," +
                                   std::to_string(offset_y) + " instead of " +
                                   std::to_string(model.offset_x) + "," +
                                   std::to_string(model.offset_y));
    int64_t mapped_x = divide_toward_zero(320 * ((int64_t)x - 200), 3750) - model.offset_x;
    int64_t mapped_y = 240 - divide_toward_zero(240 * ((int64_t)y - 200), 3750) - model.offset_y;
    if (screen_x != mapped_x || screen_y != mapped_y)
        return describe(model, "mapped to " + std::to_string(screen_x) + "," +
                                   std::to_string(screen_y) + " instead of " +
                                   std::to_string(mapped_x) + "," + std::to_string(mapped_y));

    char expected[96];
    size_t expected_length = expected_line(expected, pressure, mapped_x, mapped_y, pad);
    int length = compose_status_text(line, sizeof line, &sample);
    if (length < 0 || (size_t)length != expected_length || length > 64 || line[length] != '\0' ||
        memcmp(line, expected, expected_length) != 0)
        return describe(model, "status line \"" + std::string(line, strnlen(line, 80)) +
                                   "\" instead of \"" + std::string(expected, expected_length) +
                                   "\"");
    if (memcmp(line + length + 1, filled, sizeof line - (size_t)length - 1) != 0)
        return describe(model, "the status line wrote past its terminator");
    memset(line, fill, (size_t)length + 1);

    // A buffer that ends where a heap block ends: a write past its `size`
    // bytes is caught by AddressSanitizer.
    size_t size = 1 + (model.passes * 7 + model.consumed) % largest_small;
    char *small = small_area + largest_small - size;
    compose_status_text(small, size, &sample);
    size_t kept = expected_length < size - 1 ? expected_length : size - 1;
    if (strnlen(small, size) != kept || memcmp(expected, small, kept) != 0)
        return describe(model, "in " + std::to_string(size) +
                                   " bytes the status line is not its terminated beginning");
    return "";
}

} // namespace

std::string check_record_path(const uint8_t *data, size_t size)
{
    static stream_model model;
    model.start_over();
    reset_touch_state();

    touch_sample sample = {};
    size_t position = 0;
    while (position < size) {
        uint8_t control = data[position++];
        size_t count = control / 8;
        pass_kind kind = whole_read;
        switch (control % 8) {
        case 5:
            count = 0;
            break;
        case 6:
            model.writer = count % 2 == 1;
            count = 0;
            break;
        case 7:
            kind = nothing_read;
            count = 0;
            break;
        case 3:
            kind = short_read;
            break;
        case 4:
            kind = pipe_read;
            break;
        }
        if (count > size - position)
            count = size - position;
        if (model.writer)
            model.written.insert(model.written.end(), data + position, data + position + count);
        position += count;
        std::string failure = run_pass(model, kind, 1 + (control / 8) % 16, sample);
        if (!failure.empty())
            return failure;
    }
    return "";
}
