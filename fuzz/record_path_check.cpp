/*
 * Plays a byte string against the touch reading, mapping and status text code and compares each
 * result with a separate model of the stream. A step may write bytes into a pipe and append them
 * to the model; run_pass then reads, maps and formats once. What a read took is measured by the
 * pipe's queue length before and after it. Calibration and screen position live in globals, so
 * they are reset before the first step. The first mismatch ends the run as a text.
 */
#include "record_path_check.h"

#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <vector>

#include "touch_sample.h"

namespace
{

// Keeps the pipe far from full: a write never blocks nor splits.
const size_t most_queued = 60000;

// Owns both descriptors; -1 marks an end that is not open. A hang-up step closes the write end
// early and puts -1 back, so the destructor does not close it twice.
struct device_pipe {
    int read_end = -1, write_end = -1;
    ~device_pipe()
    {
        if (read_end >= 0)
            close(read_end);
        if (write_end >= 0)
            close(write_end);
    }
};

// A bad descriptor counts as an empty queue. In a pass that reads from -1 the count is 0 before
// and after, so the model's consumed stays where it was.
int queued_bytes(int fd)
{
    int queued = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &queued) != 0)
        return 0;
    return queued;
}

// What the model expects: everything written, and how far the reader got.
struct stream_model {
    std::vector<uint8_t> written;
    size_t consumed = 0;
    size_t records_shown = 0; // whole records that have arrived
    bool calibrated = false;
    int64_t offset_x = 0, offset_y = 0;
    unsigned passes = 0;
};

uint16_t field(const uint8_t *record, int index)
{
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return (uint16_t)(record[2 * index] | (record[2 * index + 1] << 8));
}

// Division as the panel's scale wants it: toward zero. Written out so that
// the model does not lean on the same operator it checks.
int64_t divide_toward_zero(int64_t numerator, int64_t denominator)
{
    // The denominator must be above 0. For raw x 100 the offset is 80 * -100 / 3750: 8000 / 3750
    // gives 2, and the sign makes it -2, where rounding down would give -3.
    int64_t quotient = (numerator < 0 ? -numerator : numerator) / denominator;
    return numerator < 0 ? -quotient : quotient;
}

std::string expected_line(uint16_t pressure, int64_t x, int64_t y, uint16_t pad)
{
    if (pressure == 0)
        return "Touchscreen not pressed";
    return "X:" + std::to_string(x) + ",Y:" + std::to_string(y) +
           ",pressure:" + std::to_string(pressure) + ",pad:" + std::to_string(pad);
}

std::string describe(const stream_model &model, const std::string &what)
{
    std::ostringstream out;
    out << "pass " << model.passes << " (" << model.written.size() << " bytes written, "
        << model.consumed << " read, " << model.records_shown << " whole records): " << what;
    return out.str();
}

// One pass of the main loop on `fd`, checked against the model.
std::string run_pass(stream_model &model, int fd, touch_sample &sample)
{
    ++model.passes;
    const touch_sample before = sample;
    int queued_before = queued_bytes(fd);
    int arrived = read_touch_sample(fd, &sample);
    int queued_after = queued_bytes(fd);
    // Tested before the subtraction: a negative difference cast to size_t would become a huge
    // count.
    if (queued_after > queued_before)
        return describe(model, "the queue grew during a read");
    model.consumed += (size_t)(queued_before - queued_after);

    // With 30 bytes read one record is complete; 2 more make 32 and complete the second, so a
    // record may arrive over several passes.
    size_t complete = model.consumed / 16;
    if (complete > model.records_shown + 1)
        return describe(model, "one read took in more than one record");
    bool should_arrive = complete > model.records_shown;
    if ((arrived != 0) != should_arrive)
        return describe(model, should_arrive ? "a completed record was not reported"
                                             : "a record was reported that did not complete");
    if (arrived != 0 && arrived != 1)
        return describe(model, "read_touch_sample returned " + std::to_string(arrived));
    if (should_arrive) {
        ++model.records_shown;
        const uint8_t *record = model.written.data() + 16 * (model.records_shown - 1);
        if (memcmp(&sample, record, 16) != 0)
            return describe(model, "the record buffer is not the last whole record");
    } else if (memcmp(&sample, &before, 16) != 0) {
        return describe(model, "the record buffer changed without a whole record");
    }

    uint8_t raw[16];
    memcpy(raw, &sample, 16);
    uint16_t pressure = field(raw, 0), x = field(raw, 1), y = field(raw, 2), pad = field(raw, 3);

    map_touch_sample(&sample, arrived);
    // arrived is needed here because the sample starts zeroed and so looks like a pen-up record
    // before anything came. Raw x 575 would give the offset 80 * 375 / 3750 = 8.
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
    // Checked also when no record came, against the record still held. Raw (2075, 2075) with
    // offsets 0 gives (160, 120). The division comes before the subtraction from 240: raw y 210
    // gives 240 - 0 = 240, not 239.
    int64_t mapped_x = divide_toward_zero(320 * ((int64_t)x - 200), 3750) - model.offset_x;
    int64_t mapped_y = 240 - divide_toward_zero(240 * ((int64_t)y - 200), 3750) - model.offset_y;
    if (screen_x != mapped_x || screen_y != mapped_y)
        return describe(model, "mapped to " + std::to_string(screen_x) + "," +
                                   std::to_string(screen_y) + " instead of " +
                                   std::to_string(mapped_x) + "," + std::to_string(mapped_y));

    std::string expected = expected_line(pressure, mapped_x, mapped_y, pad);
    char line[1024];
    memset(line, 0x5a, sizeof line);
    int length = compose_status_text(line, sizeof line, &sample);
    if (length < 0 || (size_t)length != expected.size() || length > 64 || line[length] != '\0' ||
        expected != line)
        return describe(model, "status line \"" + std::string(line, strnlen(line, 80)) +
                                   "\" instead of \"" + expected + "\"");
    for (size_t i = (size_t)length + 1; i < sizeof line; ++i)
        if (line[i] != 0x5a)
            return describe(model, "the status line wrote past its terminator");

    // A buffer of exactly `size` bytes on the heap: a write past its end is
    // caught by AddressSanitizer.
    size_t size = 1 + (model.passes * 7 + model.consumed) % 72;
    // The size lies between 1 and 72 and varies with the pass and the bytes read: pass 1 after 16
    // bytes gives 1 + 23 % 72 = 24.
    std::unique_ptr<char[]> small(new char[size]);
    compose_status_text(small.get(), size, &sample);
    // One byte goes to the terminator, so a buffer of size 1 must hold the empty text.
    size_t kept = expected.size() < size - 1 ? expected.size() : size - 1;
    if (strnlen(small.get(), size) != kept || expected.compare(0, kept, small.get()) != 0)
        return describe(model, "in " + std::to_string(size) +
                                   " bytes the status line is not its terminated beginning");
    return "";
}

} // namespace

std::string check_record_path(const uint8_t *data, size_t size)
{
    // Without this the calibration left by an earlier call would meet a fresh, uncalibrated model.
    reset_touch_state();

    device_pipe device;
    int ends[2];
    if (pipe(ends) != 0)
        return "could not make a pipe for the device";
    device.read_end = ends[0];
    device.write_end = ends[1];
    fcntl(device.read_end, F_SETFL, O_NONBLOCK);
    fcntl(device.write_end, F_SETFL, O_NONBLOCK);

    stream_model model;
    touch_sample sample = {};
    size_t position = 0;
    while (position < size) {
        uint8_t control = data[position++];
        int fd = device.read_end;
        switch (control % 8) {
        case 5:
            break;
        case 6:
            if (device.write_end >= 0) {
                close(device.write_end);
                device.write_end = -1;
            }
            break;
        case 7:
            fd = -1;
            break;
        default: {
            // Control byte 131 is 3 modulo 8 and 16 by division: it writes 16 bytes, one whole
            // record. The count is cut to what data still holds.
            size_t count = control / 8;
            if (count > size - position)
                count = size - position;
            size_t queued = model.written.size() - model.consumed;
            // A write left out, after a hang-up or with the queue near its limit, still skips its
            // bytes in data, but they do not enter the model, which holds just what the pipe got.
            if (device.write_end >= 0 && queued + count < most_queued && count > 0) {
                ssize_t put = write(device.write_end, data + position, count);
                if (put != (ssize_t)count)
                    return describe(model, "could not write to the device pipe");
                model.written.insert(model.written.end(), data + position, data + position + count);
            }
            position += count;
        }
        }
        std::string failure = run_pass(model, fd, sample);
        if (!failure.empty())
            return failure;
    }
    return "";
}
