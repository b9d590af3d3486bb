// The live input: which reader a node gets (an evdev node answers
// EVIOCGVERSION; the driver's node, a FIFO and a pipe do not), and the
// frame rule and the notes of the evdev reader. Built for ARM too, so that
// the rule is checked on the device's word size under qemu, where the
// emulated panels (emulated-panels) cannot run.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "evdev_source.h"

namespace
{

timed_record record_of(uint16_t pressure, uint16_t x, uint16_t y)
{
    touch_sample sample = {};
    sample.pressure = pressure;
    sample.x = x;
    sample.y = y;
    timed_record record = {};
    memcpy(record.bytes, &sample, sizeof sample);
    return record;
}

struct pipe_ends {
    int read = -1, write = -1;
    pipe_ends()
    {
        int ends[2];
        if (pipe2(ends, O_NONBLOCK) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~pipe_ends()
    {
        if (read >= 0)
            close(read);
        if (write >= 0)
            close(write);
    }
};

TEST(evdev_live_input, a_pipe_gets_the_driver_s_reader_and_its_records)
{
    pipe_ends ends;
    ASSERT_GE(ends.read, 0);
    EXPECT_FALSE(is_evdev_node(ends.read));
    const timed_record sent = record_of(120, 1000, 2000);
    ASSERT_EQ(16, write(ends.write, sent.bytes, 16));
    live_input input;
    std::string error;
    ASSERT_TRUE(open_live_input(ends.read, "the pipe", false, input, error)) << error;
    EXPECT_FALSE(input.evdev);
    timed_record got;
    ASSERT_EQ(1, read_live_input(input, 5000, got, error)) << error;
    EXPECT_EQ(0, memcmp(got.bytes, sent.bytes, 16));
    close(ends.write);
    ends.write = -1;
    EXPECT_EQ(0, read_live_input(input, 5000, got, error)) << "the end of the pipe is its end";
    close_live_input(input);
}

TEST(evdev_live_input, no_node_but_evdev_answers_the_version_and_only_evdev_is_grabbed)
{
    for (const char *path : {"/dev/null", "/dev/zero"}) {
        int fd = open(path, O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << path;
        EXPECT_FALSE(is_evdev_node(fd)) << path;
        live_input input;
        std::string error;
        EXPECT_FALSE(open_live_input(fd, path, true, input, error)) << path;
        EXPECT_NE(std::string::npos, error.find("no evdev device, so --grab cannot take it"))
            << error;
        close(fd);
    }
}

// The frame rule on this word size: 32-bit readings in 64-bit arithmetic,
// a tap within a frame, a frame the kernel lost events of.
TEST(evdev_frames, frames_become_records_on_this_word_size)
{
    evdev_device device;
    for (evdev_axis *axis : {&device.x, &device.y}) {
        axis->declared = true;
        axis->minimum = INT32_MIN;
        axis->maximum = INT32_MAX;
    }
    device.declares_touch = true;
    frame_reader frames;
    std::string error;
    ASSERT_TRUE(start_frames(device, frame_settings(), frames, error)) << error;
    struct row {
        evdev_event event;
        int records;       // at this event
        uint16_t pressure; // of the first of them
        uint16_t x, y;
    } rows[] = {
        {{1000000, ev_abs, abs_x, INT32_MAX}, 0, 0, 0, 0},
        {{1000000, ev_abs, abs_y, INT32_MIN}, 0, 0, 0, 0},
        {{1000000, ev_key, btn_touch, 1}, 0, 0, 0, 0},
        {{1000000, ev_syn, syn_report, 0}, 1, 255, 3950, 3950}, // the widest range, y turned over
        {{1010000, ev_abs, abs_x, 0}, 0, 0, 0, 0},
        {{1010000, ev_syn, syn_dropped, 0}, 0, 0, 0, 0},
        {{1010000, ev_syn, syn_report, 0}, 0, 0, 0, 0}, // lost: left out
        {{1020000, ev_key, btn_touch, 0}, 0, 0, 0, 0},
        {{1020000, ev_syn, syn_report, 0}, 1, 0, 200, 200}, // the pen-up
        {{1030000, ev_key, btn_touch, 1}, 0, 0, 0, 0},
        {{1030000, ev_key, btn_touch, 0}, 0, 0, 0, 0},
        {{1030000, ev_syn, syn_report, 0}, 2, 255, 3950, 3950}, // a tap: press and pen-up
    };
    for (const row &each : rows) {
        timed_record made[2];
        int count = take_evdev_event(frames, each.event, made, error);
        ASSERT_EQ(each.records, count) << "at the event of " << each.event.time_us << " us";
        if (count > 0) {
            const touch_sample first = record_sample(made[0]);
            EXPECT_EQ(each.pressure, first.pressure);
            EXPECT_EQ(each.x, first.x);
            EXPECT_EQ(each.y, first.y);
            EXPECT_EQ(each.event.time_us - 1000000, made[0].time_us) << "the frame's own time";
        }
    }
    EXPECT_EQ(1u, frames.dropped_frames);
}

TEST(evdev_source_notes, name_the_events_lost_and_the_other_contacts)
{
    struct row {
        uint64_t resyncs, contacts, slots;
        const char *said; // "" for nothing
    } rows[] = {
        {0, 0, 0, ""},
        {1, 0, 0, "panel: the kernel's buffer overflowed 1 time (SYN_DROPPED)"},
        {2, 0, 0, "panel: the kernel's buffer overflowed 2 times (SYN_DROPPED)"},
        {0, 1, 1u << 1, "panel: 1 contact beside the first (slot 1) was left out"},
        {0, 3, (1u << 1) | (1u << 2),
         "panel: 3 contacts beside the first (slots 1, 2) were left out"},
    };
    for (const row &each : rows) {
        evdev_source source;
        source.name = "panel";
        source.resyncs = each.resyncs;
        source.other_contacts = each.contacts;
        source.other_slots = each.slots;
        const std::string notes = evdev_source_notes(source);
        if (*each.said == '\0')
            EXPECT_EQ("", notes);
        else
            EXPECT_EQ(0u, notes.find(each.said)) << notes;
    }
}

} // namespace
