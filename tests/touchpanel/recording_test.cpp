// Recording files: the three forms are told apart by their content, read back
// as written, and a damaged file is refused with its name and the place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "case_name.h"
#include "command_runner.h"
#include "recording.h"
#include "test_records.h"

namespace
{

// Four records in rising time order, chosen for their edges: all zeros, a non-zero pad (7), the
// largest 16-bit values, and a time of 5000000000 us, which does not fit in 32 bits. Other tests
// rely on their count, order and values, so a change here moves the byte positions expected in
// damaged_cases.
std::vector<timed_record> sample_records()
{
    return {record_of(0, 0, 0, 0), record_of(10000, 400, 2075, 2075, 7),
            record_of(19999, 65535, 65535, 1), record_of(5000000000LL, 0, 0, 0)};
}

// Pass same_times as false for the plain form, which stores no times: the reader makes them up
// from the rate.
void expect_same_records(const std::vector<timed_record> &a, const std::vector<timed_record> &b,
                         bool same_times)
{
    // This stops the helper before the loop could index past the shorter list. It returns from the
    // helper only, so the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(memcmp(a[i].bytes, b[i].bytes, 16), 0) << "record " << i;
        if (same_times) {
            EXPECT_EQ(a[i].time_us, b[i].time_us) << "record " << i;
        }
    }
}

TEST(touchpanel_recording, timed_form_reads_back_with_its_times)
{
    std::string data = encode_recording(sample_records(), recording_timed);
    // The signature takes 16 bytes and each entry 24, the record's own 16 and 8 for its time: 16 +
    // 4 * 24 = 112.
    ASSERT_EQ(data.size(), 16 + 4 * 24u);
    EXPECT_EQ(data.compare(0, 16, "touchpanel-ses1\n"), 0);
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording(data, "s.tps", 10000, read, error)) << error;
    EXPECT_EQ(read.format, recording_timed);
    expect_same_records(read.records, sample_records(), true);
}

// The newline and the backslash in the name are there on purpose. The description is made of
// lines, so a name written as it stands would break it, and the round trip holds only if both
// characters are escaped and restored. The negative minimum of y checks that the sign survives.
recording_device sample_device()
{
    recording_device device;
    device.evdev = true;
    device.name = "ADS7846 Touchscreen\nsecond\\line";
    device.x = {true, 150, 3900, 4, 12};
    device.y = {true, -10, 3850, 0, 0};
    device.pressure = {true, 0, 255, 2, 0};
    return device;
}

// Puts the recording together as a live writer would, header first and then one entry after
// another. The entries are encoded as recording_timed, since the evdev form differs from the timed
// one only in its header.
std::string evdev_recording_of(const recording_device &device,
                               const std::vector<timed_record> &records)
{
    std::string data = timed_recording_header(device);
    for (const timed_record &record : records)
        data += encode_timed_record(record, recording_timed);
    return data;
}

// An evdev recording is a timed one with the device's description ahead of
// its entries: read back, its records and the description are as written.
TEST(touchpanel_recording, evdev_form_reads_back_with_its_device)
{
    const std::string data = evdev_recording_of(sample_device(), sample_records());
    EXPECT_EQ(data.compare(0, 16, "touchpanel-ses3\n"), 0);
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording(data, "e.tps", 10000, read, error)) << error;
    // There is no format value of its own for evdev recordings. They read as recording_timed, and
    // device.evdev is what tells them apart.
    EXPECT_EQ(read.format, recording_timed);
    expect_same_records(read.records, sample_records(), true);
    ASSERT_TRUE(read.device.evdev);
    EXPECT_EQ(read.device.name, sample_device().name);
    EXPECT_EQ(read.device.x.minimum, 150);
    EXPECT_EQ(read.device.x.maximum, 3900);
    EXPECT_EQ(read.device.x.fuzz, 4);
    EXPECT_EQ(read.device.x.resolution, 12);
    EXPECT_EQ(read.device.y.minimum, -10);
    EXPECT_EQ(read.device.pressure.fuzz, 2);
    // A device without a pressure axis keeps none.
    recording_device no_pressure = sample_device();
    // A default recording_axis is one that is not present. The same `read` is used again, so this
    // also shows that the pressure axis of the earlier parse does not linger.
    no_pressure.pressure = recording_axis();
    ASSERT_TRUE(parse_recording(evdev_recording_of(no_pressure, sample_records()), "e.tps", 10000,
                                read, error))
        << error;
    EXPECT_FALSE(read.device.pressure.present);
    EXPECT_TRUE(read.device.x.present);
    // A timed recording of the driver's node says no device.
    ASSERT_TRUE(parse_recording(encode_recording(sample_records(), recording_timed), "t.tps", 10000,
                                read, error));
    // `read` held an evdev device until this parse, so the check also proves that an old
    // description is cleared.
    EXPECT_FALSE(read.device.evdev);
}

// Through a pipe, the header may come a byte at a time: the live reader
// waits for the whole description before it reads records.
TEST(touchpanel_recording, evdev_form_streams_through_a_pipe_byte_by_byte)
{
    const std::string data = evdev_recording_of(sample_device(), sample_records());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The test is both writer and reader in one thread, so a read that blocked on the empty pipe
    // would never return.
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    recording_reader reader;
    open_live_recording(ends[0], "pipe", reader);
    std::vector<timed_record> read;
    std::string error;
    // The loop takes one turn more than there are bytes. In that last turn the writing end is
    // closed, so the reader also meets the end of the stream and must not take it for an error
    // after a whole last record.
    for (size_t at = 0; at <= data.size(); ++at) {
        if (at < data.size())
            ASSERT_EQ(write(ends[1], data.data() + at, 1), 1);
        else
            close(ends[1]);
        timed_record record;
        int got;
        // A result of 1 is a record, and the loop asks again until there is no more. A result
        // below 0 is an error, so a header or record that is still incomplete must not give one.
        while ((got = read_live_record(reader, 0, record, error)) == 1)
            read.push_back(record);
        ASSERT_GE(got, 0) << "after byte " << at << ": " << error;
    }
    close(ends[0]);
    expect_same_records(read, sample_records(), true);
    EXPECT_EQ(reader.device.name, sample_device().name);
    EXPECT_EQ(reader.device.x.resolution, 12);
}

TEST(touchpanel_recording, plain_copy_is_the_bare_records_at_the_given_rate)
{
    std::string data = encode_recording(sample_records(), recording_plain);
    // The plain form has no header and no times, just 4 * 16 = 64 bytes.
    ASSERT_EQ(data.size(), 4 * 16u);
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording(data, "s.raw", 12500, read, error)) << error;
    EXPECT_EQ(read.format, recording_plain);
    expect_same_records(read.records, sample_records(), false);
    // The times come from the 12500 us period alone: 0, 12500, 25000 and 37500, whatever the
    // samples' own times were.
    for (size_t i = 0; i < read.records.size(); ++i)
        EXPECT_EQ(read.records[i].time_us, (int64_t)i * 12500);
    EXPECT_EQ(record_sample(read.records[1]).pressure, 400);
    EXPECT_EQ(record_sample(read.records[1]).pad, 7);
    EXPECT_EQ(record_sample(read.records[2]).x, 65535);
}

TEST(touchpanel_recording, text_form_adds_up_the_delays)
{
    recording read;
    std::string error;
    // Each line is a delay in milliseconds, then pressure, x, y and pad. The delays add up from
    // the start: 0, then 250 ms (250000 us), then 10 ms more (260000 us). The comment line counts
    // as no record, and the period of 10000 is not used.
    ASSERT_TRUE(parse_recording("# tap\n0 0 0 0 0\n250 512 2075 2075 7\n10 0 0 0 0\n", "t.txt",
                                10000, read, error))
        << error;
    EXPECT_EQ(read.format, recording_text);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[1].time_us, 250000);
    EXPECT_EQ(read.records[2].time_us, 260000);
    EXPECT_EQ(record_sample(read.records[1]).pressure, 512);
    EXPECT_EQ(record_sample(read.records[1]).y, 2075);
}

TEST(touchpanel_recording, a_record_stream_of_printable_bytes_only_is_still_binary_if_any_is_not)
{
    // Pressure 0x2020 and x,y,pad of spaces: printable but for the zero tail.
    std::string data(16, ' ');
    // The first 8 bytes stay spaces and hold the four 16-bit fields. Two spaces read as 0x2020 in
    // either byte order. The zero bytes are what keeps the data from passing as text.
    memset(&data[8], 0, 8);
    recording read;
    std::string error;
    ASSERT_TRUE(parse_recording(data, "s.raw", 10000, read, error)) << error;
    EXPECT_EQ(read.format, recording_plain);
    EXPECT_EQ(record_sample(read.records[0]).pressure, 0x2020);
}

struct damaged_case {
    const char *name;
    std::string data;
    std::string names; // what the message must say
};

// gtest calls this while it builds its list of tests, outside any test body, so it only makes data
// and asserts nothing.
std::vector<damaged_case> damaged_cases()
{
    std::string plain = encode_recording(sample_records(), recording_plain);
    std::string timed = encode_recording(sample_records(), recording_timed);
    std::string backwards = timed;
    const std::string evdev = evdev_recording_of(sample_device(), sample_records());
    // The header is 16 bytes of signature, 4 of length and then the description. So header - 20 is
    // the description's full length, and a cut at header - 1 leaves header - 21 bytes of it.
    const size_t header = timed_recording_header(sample_device()).size();
    // Only the lowest byte of the little-endian length is filled in, so this suits short
    // descriptions; one of 256 bytes or more would get a wrong length.
    auto with_description = [](const std::string &description) {
        std::string length(4, '\0');
        length[0] = (char)description.size();
        return "touchpanel-ses3\n" + length + description;
    };
    // Byte 42 lies in the time at the front of the second entry. The third entry still says 19999
    // us, so the error is reported there, at byte 16 + 2 * 24 = 64.
    backwards[16 + 24 + 2] = 0x7f; // the second record's time far ahead of the third
    // Positions in the messages count from the start of the file, header included, and records
    // count from 1. A timed file short of its last byte breaks off in record 4, which starts at 16
    // + 3 * 24 = 88 and has 23 bytes left. The string with the length 01 10 00 00 (0x1001, or
    // 4097) is given its size of 20, because its zero bytes would otherwise end it early.
    return {
        {"plain_cut_inside_the_third_record", plain.substr(0, 2 * 16 + 5),
         "s.bin: record 3 (at byte 32) is cut short: 5 of its 16 bytes"},
        {"timed_cut_inside_the_fourth_record", timed.substr(0, timed.size() - 1),
         "s.bin: record 4 (at byte 88) is cut short: 23 of its 24 bytes"},
        {"timed_cut_after_the_header", timed.substr(0, 20),
         "s.bin: record 1 (at byte 16) is cut short: 4 of its 24 bytes"},
        {"timed_going_back_in_time", backwards, "s.bin: record 3 (at byte 64) has a time before"},
        {"text_with_a_bad_line", "0 0 0 0 0\n10 1 2 3\n", "s.bin:2: bad pad"},
        {"evdev_cut_inside_the_length", evdev.substr(0, 18),
         "s.bin: the header of an evdev recording is cut short: its description's length"},
        {"evdev_cut_inside_the_description", evdev.substr(0, header - 1),
         "s.bin: the header of an evdev recording is cut short: " + std::to_string(header - 21) +
             " of its description's " + std::to_string(header - 20) + " bytes"},
        {"evdev_cut_inside_the_first_record", evdev.substr(0, header + 23),
         "s.bin: record 1 (at byte " + std::to_string(header) + ") is cut short: 23 of its 24"},
        {"evdev_description_too_long", std::string("touchpanel-ses3\n\x01\x10\0\0", 20),
         "gives its description 4097 bytes, more than any device's (4096)"},
        {"evdev_description_of_no_device", with_description("keyboard\n"),
         "does not start with 'evdev device' (line 1, 'keyboard')"},
        {"evdev_axis_past_its_range",
         with_description("evdev device\nx: 10 5 fuzz 0 resolution 0\n"),
         "has an axis that is not 'MIN MAX fuzz FUZZ resolution RES'"},
        {"evdev_axis_with_a_negative_fuzz",
         with_description("evdev device\nx: 0 5 fuzz -1 resolution 0\n"),
         "has an axis that is not"},
    };
}

// Names the case in test listings, instead of its bytes.
void PrintTo(const damaged_case &c, std::ostream *out)
{
    *out << c.name;
}

class touchpanel_damaged_recording : public testing::TestWithParam<damaged_case>
{
};

TEST_P(touchpanel_damaged_recording, is_refused_naming_the_file_and_the_place)
{
    recording read;
    // One record is put in beforehand, so that the last check can tell an untouched recording from
    // one that was emptied or partly filled.
    read.records.push_back(record_of(0, 1, 2, 3));
    std::string error;
    EXPECT_FALSE(parse_recording(GetParam().data, "s.bin", 10000, read, error));
    EXPECT_NE(error.find(GetParam().names), std::string::npos) << error;
    EXPECT_EQ(read.records.size(), 1u) << "a refused recording must not replace the one held";
}

INSTANTIATE_TEST_SUITE_P(touchpanel_recording, touchpanel_damaged_recording,
                         testing::ValuesIn(damaged_cases()),
                         case_name<damaged_case>{&damaged_case::name});

TEST(touchpanel_recording, missing_file_is_named)
{
    recording read;
    std::string error;
    // The folder is missing as well as the file, so the open fails for every user, root included.
    EXPECT_FALSE(load_recording("/nonexistent/recording.tps", 10000, read, error));
    EXPECT_NE(error.find("/nonexistent/recording.tps: cannot open"), std::string::npos) << error;
}

} // namespace
