// Reading records over a pipe, as from the device node: whole records,
// records split across reads, and the end of the stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "stand_in_events.h"
#include "touch_sample.h"

namespace
{

struct pipe_device {
    int read_end = -1, write_end = -1;
    pipe_device()
    {
        int ends[2];
        if (pipe(ends) == 0) {
            read_end = ends[0];
            write_end = ends[1];
        }
        reset_touch_state();
    }
    ~pipe_device()
    {
        close(read_end);
        if (write_end >= 0)
            close(write_end);
    }
    void write_bytes(const uint8_t *bytes, size_t count)
    {
        ASSERT_EQ(write(write_end, bytes, count), (ssize_t)count);
    }
    void hang_up()
    {
        close(write_end);
        write_end = -1;
    }
};

std::vector<uint8_t> record_bytes(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad)
{
    std::vector<uint8_t> bytes(16);
    encode_record(pressure, x, y, pad, bytes.data());
    return bytes;
}

TEST(touch_reading, whole_records_arrive_one_a_read)
{
    pipe_device device;
    ASSERT_GE(device.read_end, 0);
    auto first = record_bytes(1, 0x0102, 0x0304, 0x0506);
    auto second = record_bytes(0, 2075, 2075, 0);
    device.write_bytes(first.data(), 16);
    device.write_bytes(second.data(), 16);

    touch_sample sample = {};
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 1);
    EXPECT_EQ(sample.pressure, 1);
    EXPECT_EQ(sample.x, 0x0102) << "fields are little-endian";
    EXPECT_EQ(sample.y, 0x0304);
    EXPECT_EQ(sample.pad, 0x0506);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 1);
    EXPECT_EQ(sample.pressure, 0);
    EXPECT_EQ(sample.x, 2075);
}

TEST(touch_reading, split_record_is_completed_by_later_reads)
{
    pipe_device device;
    auto previous = record_bytes(7, 100, 200, 3);
    auto split = record_bytes(9, 1111, 2222, 33);
    auto next = record_bytes(5, 3000, 1000, 4);
    touch_sample sample = {};

    device.write_bytes(previous.data(), 16);
    ASSERT_EQ(read_touch_sample(device.read_end, &sample), 1);

    // 5 bytes, then 10, then 1 plus the whole next record: the shown record
    // stays the previous one until the split one is complete, and never mixes
    // the bytes of two records.
    device.write_bytes(split.data(), 5);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 0);
    EXPECT_EQ(memcmp(&sample, previous.data(), 16), 0);
    device.write_bytes(split.data() + 5, 10);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 0);
    EXPECT_EQ(memcmp(&sample, previous.data(), 16), 0);
    device.write_bytes(split.data() + 15, 1);
    device.write_bytes(next.data(), 16);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 1);
    EXPECT_EQ(memcmp(&sample, split.data(), 16), 0);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 1)
        << "the stream must stay aligned after a split record";
    EXPECT_EQ(memcmp(&sample, next.data(), 16), 0);
}

TEST(touch_reading, eof_keeps_the_last_whole_record)
{
    pipe_device device;
    auto last = record_bytes(42, 500, 600, 1);
    touch_sample sample = {};
    device.write_bytes(last.data(), 16);
    device.write_bytes(last.data(), 3); // a record cut off by the end
    device.hang_up();

    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 1);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_touch_sample(device.read_end, &sample), 0) << "EOF delivers nothing";
        EXPECT_EQ(memcmp(&sample, last.data(), 16), 0);
    }
}

TEST(touch_reading, eof_before_any_record_does_not_calibrate)
{
    reset_touch_state();
    pipe_device device;
    device.hang_up();
    touch_sample sample = {};
    int arrived = read_touch_sample(device.read_end, &sample);
    map_touch_sample(&sample, arrived);
    EXPECT_EQ(arrived, 0);
    EXPECT_EQ(calibration_pending, 1);
    EXPECT_EQ(screen_x, -17);
    EXPECT_EQ(screen_y, 252);
}

TEST(touch_reading, a_failing_read_delivers_nothing)
{
    reset_touch_state();
    touch_sample sample = sample_of(3, 1, 2, 4);
    EXPECT_EQ(read_touch_sample(-1, &sample), 0);
    EXPECT_EQ(sample.pressure, 3);
    EXPECT_EQ(sample.x, 1);
}

} // namespace
