#include "record_path_check.h"

#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "device_events.h"
#include "reference_mapping.h"
#include "touch_sample.h"

namespace
{

// What the model expects: everything written, how far the reads got, where
// the stream was last framed anew (its start, or the last end of the stream
// that a read met), the last whole record and the mapping it leaves.
struct stream_model {
    std::vector<uint8_t> written; // kept between inputs so that it is not reallocated
    size_t consumed = 0;
    size_t frame_start = 0;
    bool writer = true;
    size_t records_arrived = 0;
    touch_sample record = {};
    reference_mapping mapping;
    unsigned passes = 0;

    void start_over()
    {
        written.clear();
        consumed = frame_start = records_arrived = 0;
        writer = true;
        record = touch_sample();
        mapping = reference_mapping();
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
    size_t under_way = (model.consumed - model.frame_start) % touch_record_size;
    size_t wanted = touch_bytes_wanted();
    if (wanted != touch_record_size - under_way)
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
        should_arrive = (model.consumed - model.frame_start) % touch_record_size == 0;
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
        const uint8_t *last = model.written.data() + model.consumed - touch_record_size;
        if (memcmp(&sample, last, touch_record_size) != 0)
            return describe(model, "the record buffer is not the last whole record");
        model.record = decode_touch_sample(last);
        reference_record_arrived(model.mapping, model.record);
    } else if (memcmp(&sample, &before, touch_record_size) != 0) {
        return describe(model, "the record buffer changed without a whole record");
    }

    const reference_mapping &mapping = model.mapping;
    map_touch_sample(&sample, arrived);
    if (calibration_pending != (mapping.calibrated ? 0 : 1))
        return describe(model, mapping.calibrated ? "calibration did not happen on a pen-up record"
                                                  : "calibrated without a whole pen-up record");
    if (offset_x != mapping.offset_x || offset_y != mapping.offset_y)
        return describe(model, "offsets " + std::to_string(offset_x) + "," +
                                   std::to_string(offset_y) + " instead of " +
                                   std::to_string(mapping.offset_x) + "," +
                                   std::to_string(mapping.offset_y));
    int64_t mapped_x = reference_screen_x(mapping, model.record);
    int64_t mapped_y = reference_screen_y(mapping, model.record);
    if (screen_x != mapped_x || screen_y != mapped_y)
        return describe(model, "mapped to " + std::to_string(screen_x) + "," +
                                   std::to_string(screen_y) + " instead of " +
                                   std::to_string(mapped_x) + "," + std::to_string(mapped_y));

    char expected[reference_line_room];
    size_t expected_length = reference_status_text(mapping, model.record, expected);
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
