// Reading records: how the bytes of the reads make up records (whole,
// split across reads, cut by the end of the stream), and the device's read
// step over a pipe or FIFO, as from the device node: the bounded wait, the
// end of the stream, a signal, a writer that comes back.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "device_events.h"
#include "monotonic_clock.h"
#include "test_files.h"
#include "touch_sample.h"

namespace
{

std::vector<uint8_t> record_bytes(uint16_t pressure, uint16_t x, uint16_t y, uint16_t pad)
{
    std::vector<uint8_t> bytes(16);
    encode_record(pressure, x, y, pad, bytes.data());
    return bytes;
}

// --- Records from the bytes of the reads -----------------------------------

const int end_of_stream = 0; // a read step that met the end
const int nothing = -1;      // one that got nothing (no bytes in time, a signal, a failure)

struct assembly_case {
    const char *what;
    std::vector<int> reads; // bytes taken from the stream by each read step, or the above
    // For each read step: the offset in the stream of the record that
    // arrived with it, or -1 when none did.
    std::vector<int> arrived;
};

void PrintTo(const assembly_case &c, std::ostream *out)
{
    *out << c.what;
}

const assembly_case assembly_cases[] = {
    {"whole records one a read", {16, 16}, {0, 16}},
    {"a record split in three", {5, 10, 1}, {-1, -1, 0}},
    {"nothing between its parts keeps them", {5, nothing, nothing, 11}, {-1, -1, -1, 0}},
    {"the end drops a cut record", {16, 8, end_of_stream, 16}, {0, -1, -1, 24}},
    {"the end drops one byte", {1, end_of_stream, 16}, {-1, -1, 1}},
    {"the end drops all but one byte", {15, end_of_stream, 16}, {-1, -1, 15}},
    {"the end after a whole record drops nothing", {16, end_of_stream, 16}, {0, -1, 16}},
    {"ends one after another", {4, end_of_stream, end_of_stream, 16}, {-1, -1, -1, 4}},
    {"a new stream is framed from its own start", {3, end_of_stream, 7, 9}, {-1, -1, -1, 3}},
};

class touch_assembly : public testing::TestWithParam<assembly_case>
{
};

TEST_P(touch_assembly, makes_records_from_the_bytes_of_the_reads)
{
    reset_touch_state();
    std::vector<uint8_t> stream(256);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = (uint8_t)(i * 7 + 1);
    touch_sample sample = {};
    touch_sample before = sample;
    size_t at = 0;
    const assembly_case &c = GetParam();
    ASSERT_EQ(c.reads.size(), c.arrived.size());
    for (size_t step = 0; step < c.reads.size(); ++step) {
        int arrived;
        if (c.reads[step] > 0) {
            ASSERT_LE((size_t)c.reads[step], touch_bytes_wanted()) << "step " << step;
            arrived = take_touch_bytes(stream.data() + at, c.reads[step], &sample);
            at += (size_t)c.reads[step];
        } else {
            arrived = take_touch_bytes(nullptr, c.reads[step], &sample);
        }
        if (c.arrived[step] < 0) {
            EXPECT_EQ(arrived, 0) << "step " << step;
            EXPECT_EQ(memcmp(&sample, &before, 16), 0) << "step " << step << " changed the record";
        } else {
            EXPECT_EQ(arrived, 1) << "step " << step;
            EXPECT_EQ(memcmp(&sample, stream.data() + c.arrived[step], 16), 0)
                << "step " << step << ": not the record at byte " << c.arrived[step];
            before = sample;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(touch_reading, touch_assembly, testing::ValuesIn(assembly_cases),
                         case_name<assembly_case>{&assembly_case::what});

// --- The device's read step ------------------------------------------------

struct pipe_device {
    int read_end = -1, write_end = -1;
    pipe_device()
    {
        int ends[2];
        // The read end does not block, as the device is opened.
        if (pipe(ends) == 0 && fcntl(ends[0], F_SETFL, O_NONBLOCK) == 0) {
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

// A read step that gets nothing lasts the whole bound, however soon the
// device answers (an end or an error comes at once), and not much longer:
// the ceiling is loose enough for a loaded machine and still catches a bound
// ten times too long.
void expect_wait_of_the_bound(long long started_ms, const char *what)
{
    long long waited_ms = now_ms() - started_ms;
    EXPECT_GE(waited_ms, (long long)touch_wait_ms) << what << " returned before the bound";
    const long long ceiling_ms = 500; // the bound is 100 ms
    EXPECT_LT(waited_ms, ceiling_ms)
        << what << " took " << waited_ms << " ms, far longer than a bound of " << touch_wait_ms
        << " ms";
}

TEST(touch_reading, a_silent_device_gives_nothing_after_the_bound)
{
    pipe_device device;
    uint8_t buffer[16];
    long long start = now_ms();
    errno = 0;
    EXPECT_EQ(read_touch_device(device.read_end, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EAGAIN);
    expect_wait_of_the_bound(start, "the wait on a silent pipe");
}

TEST(touch_reading, after_the_end_every_read_waits_out_the_bound)
{
    pipe_device device;
    auto last = record_bytes(42, 500, 600, 1);
    device.write_bytes(last.data(), 16);
    device.write_bytes(last.data(), 3); // a record cut off by the end
    device.hang_up();

    touch_sample sample = {};
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 1);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 0);
    for (int i = 0; i < 3; ++i) {
        long long start = now_ms();
        EXPECT_EQ(read_touch_sample(device.read_end, &sample), 0) << "the end delivers nothing";
        expect_wait_of_the_bound(start, "a read step at the end");
        EXPECT_EQ(memcmp(&sample, last.data(), 16), 0);
    }
    EXPECT_EQ(touch_bytes_wanted(), 16u) << "the end did not drop the cut record";
}

TEST(touch_reading, a_failing_read_waits_out_the_bound)
{
    // A directory is always ready to read, and its reads fail at once.
    int directory = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    uint8_t buffer[16];
    long long start = now_ms();
    EXPECT_EQ(read_touch_device(directory, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EISDIR);
    expect_wait_of_the_bound(start, "a failing read");
    close(directory);
}

void on_alarm(int) {}

// Sends SIGALRM to the thread that made it every 2 ms until it is destroyed,
// so that one of them lands inside the wait however the threads are
// scheduled; the ones before the wait find no call to interrupt.
struct alarm_shower {
    std::atomic<bool> done{false};
    pthread_t target = pthread_self();
    struct sigaction before;
    std::thread sender;
    alarm_shower()
    {
        struct sigaction action = {};
        action.sa_handler = on_alarm; // no SA_RESTART: the wait is interrupted
        sigaction(SIGALRM, &action, &before);
        sender = std::thread([this] {
            while (!done) {
                pthread_kill(target, SIGALRM);
                struct timespec step = {0, 2000000};
                nanosleep(&step, nullptr);
            }
        });
    }
    ~alarm_shower()
    {
        done = true;
        sender.join();
        sigaction(SIGALRM, &before, nullptr);
    }
};

struct signal_case {
    const char *what;
    bool ended;    // the writer has hung up: the wait is the one after the end
    ssize_t given; // what the interrupted read step gives
};

void PrintTo(const signal_case &c, std::ostream *out)
{
    *out << c.what;
}

const signal_case signal_cases[] = {
    {"in_the_poll_of_a_silent_device", false, -1},
    {"in_the_wait_after_the_end", true, 0},
};

class touch_signal : public testing::TestWithParam<signal_case>
{
};

// A signal (the quit's, say) ends the wait of the read step at once, not at
// the end of the bound; an unfinished record survives a signal in the poll.
TEST_P(touch_signal, cuts_the_wait_short)
{
    pipe_device device;
    auto split = record_bytes(9, 1111, 2222, 33);
    touch_sample sample = {};
    device.write_bytes(split.data(), 5);
    ASSERT_EQ(read_touch_sample(device.read_end, &sample), 0);
    if (GetParam().ended)
        device.hang_up();

    uint8_t buffer[16];
    ssize_t got;
    int error;
    long long waited_ms;
    {
        alarm_shower alarms;
        long long start = now_ms();
        errno = 0;
        got = read_touch_device(device.read_end, buffer, touch_bytes_wanted());
        error = errno;
        waited_ms = now_ms() - start;
    }
    EXPECT_EQ(got, GetParam().given);
    if (got < 0) {
        EXPECT_EQ(error, EINTR);
    }
    EXPECT_LT(waited_ms, (long long)touch_wait_ms)
        << "signals every 2 ms did not cut the wait short: it took " << waited_ms << " ms";
    if (GetParam().ended)
        return;

    EXPECT_EQ(take_touch_bytes(buffer, got, &sample), 0);
    device.write_bytes(split.data() + 5, 11);
    EXPECT_EQ(read_touch_sample(device.read_end, &sample), 1);
    EXPECT_EQ(memcmp(&sample, split.data(), 16), 0) << "the interrupted read lost the bytes";
}

INSTANTIATE_TEST_SUITE_P(touch_reading, touch_signal, testing::ValuesIn(signal_cases),
                         case_name<signal_case>{&signal_case::what});

TEST(touch_reading, a_writer_that_comes_back_is_read_from_its_first_byte)
{
    reset_touch_state();
    std::string error, folder = make_scratch_folder("unit", &error);
    ASSERT_FALSE(folder.empty()) << error;
    std::string fifo = folder + "/wm97xx";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened as the utility opens the device: without waiting for a writer,
    // and non-blocking from then on.
    int device = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(device, 0);

    auto pen_up = record_bytes(0, 0, 0, 0);
    auto cut = record_bytes(300, 2000, 2000, 1);
    auto first = record_bytes(500, 2000, 2000, 7);
    auto second = record_bytes(600, 1000, 1000, 3);
    int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, pen_up.data(), 16), 16);
    ASSERT_EQ(write(writer, cut.data(), 8), 8);
    close(writer);

    touch_sample sample = {};
    EXPECT_EQ(read_touch_sample(device, &sample), 1);
    EXPECT_EQ(read_touch_sample(device, &sample), 0); // the 8 bytes
    EXPECT_EQ(read_touch_sample(device, &sample), 0); // the end

    writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, first.data(), 16), 16);
    ASSERT_EQ(write(writer, second.data(), 16), 16);
    EXPECT_EQ(read_touch_sample(device, &sample), 1);
    EXPECT_EQ(memcmp(&sample, first.data(), 16), 0) << "the new writer's record is framed off";
    EXPECT_EQ(read_touch_sample(device, &sample), 1);
    EXPECT_EQ(memcmp(&sample, second.data(), 16), 0);

    close(writer);
    close(device);
    remove_folder(folder);
}

TEST(touch_reading, eof_before_any_record_does_not_calibrate)
{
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
