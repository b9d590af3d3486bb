// Other tools' recordings of evdev events (evemu-record, libinput record,
// evtest) through touchpanel import, as a user runs it: the records of the
// small files in imports/, whose figures are worked out by hand in the
// comments; the refusals; the other commands naming such a file for what
// it is; and the help and text refusals beside them. The files of one
// fault each show what is refused with its place and what is read with a
// note; a FIFO fed by the test shows import - reading a live recorder.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "case_name.h"
#include "command_runner.h"
#include "ending_signals.h"
#include "evdev_frames.h"
#include "recording.h"
#include "scratch_folder_test.h"
#include "touchpanel_program.h"
#include "waits.h"

namespace
{

const std::string imports = TOUCHPANEL_IMPORTS;

struct expected_record {
    int64_t time_us;
    int pressure, x, y;
};

struct import_case {
    const char *name;
    const char *file; // in imports/
    std::vector<std::string> options;
    std::vector<expected_record> records;
    const char *note = nullptr; // a part of standard error beside the summary
};

void PrintTo(const import_case &c, std::ostream *out)
{
    *out << c.name;
}

// A record's time and touch against what is worked out by hand; `which`
// says which record it is.
void expect_record(const timed_record &got, const expected_record &want, const std::string &which)
{
    touch_sample sample = record_sample(got);
    EXPECT_EQ(got.time_us, want.time_us) << which;
    EXPECT_EQ(sample.pressure, want.pressure) << which;
    EXPECT_EQ(sample.x, want.x) << which;
    EXPECT_EQ(sample.y, want.y) << which;
    EXPECT_EQ(sample.pad, 0) << which;
}

void expect_records(const std::vector<timed_record> &got, const std::vector<expected_record> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        expect_record(got[i], want[i], "record " + std::to_string(i));
}

// The frames of a live reader on a panel that declares BTN_TOUCH and x and
// y (and, `with_pressure`, a pressure) on 0..1000.
void start_panel_frames(bool with_pressure, frame_reader &frames)
{
    evdev_device device;
    std::vector<evdev_axis *> axes = {&device.x, &device.y};
    if (with_pressure)
        axes.push_back(&device.pressure);
    for (evdev_axis *axis : axes) {
        axis->declared = true;
        axis->maximum = 1000;
    }
    device.declares_touch = true;
    std::string error;
    ASSERT_TRUE(start_frames(device, frame_settings(), frames, error)) << error;
}

// An evtest file's header alone: its lines before the first event.
std::string evtest_header(const std::string &file)
{
    std::string lines = read_whole_file(imports + "/" + file);
    lines.resize(lines.find("Event: time"));
    return lines;
}

// The start of an evtest line of frame `i`, frames 10 ms apart.
std::string evtest_time(int i)
{
    return "Event: time " + std::to_string(1700000000 + i / 100) + "." +
           std::to_string(1000000 + i % 100 * 10000).substr(1) + ", ";
}

// Every scaled y below is turned over afterwards, y' = 4150 - v' (evdev's y
// grows downward): 500 -> 2075, 2 -> 208 -> 3942, 1000 (pressure.evtest's y
// on 100..3850) -> 1100 -> 3050, 900 on 0..1000 -> 3575 -> 575.
// tap.evemu: BTN_TOUCH, x and y on 0..1000, pressure 0..255; scaled,
// v' = 200 + v * 3.75: 100 -> 575, 500 -> 2075, 102 -> 582.5 -> 583,
// 1000 -> 3950, 2 -> 207.5 -> 208. Its third frame reports only
// ABS_MT_POSITION_X and MSC_TIMESTAMP (no record); its last touches and
// lifts (a press and a pen-up, both at 40 ms).
// two_contacts.yml: multi-touch, BTN_TOUCH, x on 0..2000, y on 0..1000, no
// pressure (255): 400 -> 950, 200 -> 950, 401 -> 951.875 -> 952, 1800 and
// 900 -> 3575. The second contact's frame is MT alone (no record); the
// first lifts and ABS_X follows the second; then the last lifts at 1 s.
// pressure.evtest: no BTN_TOUCH, so a pressure above 0 touches; x and y
// on 100..3850 (v' = v + 100), starting at the header's values 300, 1000;
// the MSC_SCAN frame makes no record.
// The files of one fault each (the header of tap.evemu, or of
// pressure.evtest with BTN_TOUCH): widest_range.evemu, x and y on evdev's
// whole 32 bits: -2^31 -> 200, 2^31 - 1 -> 3950, 0 -> 2075.0000004 -> 2075,
// -1 -> 2074.9999996 -> 2075. pressure_never_sent.evemu declares
// ABS_PRESSURE and never sends it: BTN_TOUCH decides, a press is 255.
// touch_before_pressure.evemu: BTN_TOUCH 1 before the first pressure
// (255, not the pen-up 0), then 40, then 0 while BTN_TOUCH stays 1 (1).
// dropped.evemu: the frame with SYN_DROPPED (x, y 900) is left out.
// comment_header.evemu: no A: lines; ranges and the current x, y (100,
// 500) from evemu's comments; y 2 -> 207.5 -> 208.
// multi_touch_only: only ABS_MT_*; slot 0's contact (x 100 -> 575, 102 ->
// 583 on 0..1000; 400 -> 950 on 0..2000) is the record, slot 1's (900)
// passed over; slot 0 lifting (tracking id -1) is the pen-up.
// cut_*: the excerpt ends inside a frame or a line, which is closed at its
// last event or left out.
// The evtest files of one fault each share a header: x, y on 0..1000
// (x' = 200 + 3.75 x, y' = 3950 - 3.75 y: y turned over), pressure, BTN_TOUCH.
// mid_press.evtest begins inside a press (its BTN_TOUCH 1 before the
// excerpt): pressure 118 and 130 at x, y 100 (575, 3575) are presses until
// BTN_TOUCH 0; the next tap, at 900 (3575, 575), has its BTN_TOUCH 1.
// top_edge.evtest: a tap at y 0, the top edge, is y' 3950 (the utility's Y:0).
// cut_report.evtest: the first frame has no SYN_REPORT and the next event
// comes 2 s later: the frame is closed at its last event, not merged.
// gap_within / gap_past: x, then y, pressure, BTN_TOUCH 50 ms (one frame) or
// 50.001 ms (two: a pen-up of x alone, then the press) later.
// negative_raw.evtest with --keep-raw: -6428 and -3004 as 16-bit two's
// complement, 59108 and 62532. pasted_*: top_edge.evtest with '# ', '> '
// or '######' before every line.
const import_case import_cases[] = {
    {"evemu_scaled",
     "tap.evemu",
     {},
     {{0, 40, 575, 2075},
      {10000, 40, 583, 2075},
      {30000, 0, 200, 200},
      {40000, 10, 3950, 3942},
      {40000, 0, 200, 200}}},
    {"evemu_pen_up_last",
     "tap.evemu",
     {"--pen-up", "last"},
     {{0, 40, 575, 2075},
      {10000, 40, 583, 2075},
      {30000, 0, 583, 2075},
      {40000, 10, 3950, 3942},
      {40000, 0, 3950, 3942}}},
    {"evemu_pen_up_given",
     "tap.evemu",
     {"--pen-up", "0,0"},
     {{0, 40, 575, 2075},
      {10000, 40, 583, 2075},
      {30000, 0, 0, 0},
      {40000, 10, 3950, 3942},
      {40000, 0, 0, 0}}},
    {"evemu_keep_raw",
     "tap.evemu",
     {"--keep-raw"},
     {{0, 40, 100, 500},
      {10000, 40, 102, 500},
      {30000, 0, 200, 200},
      {40000, 10, 1000, 2},
      {40000, 0, 200, 200}}},
    {"evemu_without_ranges_keep_raw",
     "no_range.evemu",
     {"--keep-raw"},
     {{0, 40, 100, 500},
      {10000, 40, 102, 500},
      {30000, 0, 200, 200},
      {40000, 10, 1000, 2},
      {40000, 0, 200, 200}}},
    {"libinput_multi_touch",
     "two_contacts.yml",
     {},
     {{0, 255, 950, 3200},
      {16000, 255, 952, 3200},
      {24000, 255, 3575, 575},
      {1000000, 0, 200, 200}}},
    {"evtest_pressure_only",
     "pressure.evtest",
     {"--pen-up", "last"},
     {{0, 50, 400, 3050}, {10000, 50, 410, 3050}, {20000, 0, 410, 3050}}},
    {"widest_range",
     "widest_range.evemu",
     {},
     {{0, 255, 200, 200}, {10000, 255, 2075, 2075}, {20000, 0, 200, 200}}},
    {"pressure_never_sent",
     "pressure_never_sent.evemu",
     {},
     {{0, 255, 575, 2075}, {10000, 255, 583, 2075}, {20000, 0, 200, 200}}},
    {"touch_before_pressure",
     "touch_before_pressure.evemu",
     {},
     {{0, 255, 575, 2075}, {10000, 40, 575, 2075}, {20000, 1, 575, 2075}, {30000, 0, 200, 200}}},
    {"dropped_frame",
     "dropped.evemu",
     {},
     {{0, 255, 575, 2075}, {20000, 255, 583, 2075}, {30000, 0, 200, 200}},
     "1 frames in which the kernel lost events (SYN_DROPPED) are left out"},
    {"evemu_comment_header",
     "comment_header.evemu",
     {},
     {{0, 255, 575, 2075}, {10000, 255, 575, 3942}, {20000, 0, 200, 200}}},
    {"time_at_the_longest",
     "time_at_longest.evemu",
     {},
     {{0, 255, 575, 2075}, {4611686018427000000, 255, 583, 2075}}},
    {"evtest_multi_touch_only",
     "multi_touch_only.evtest",
     {},
     {{0, 255, 575, 2075}, {20000, 255, 583, 2075}, {30000, 0, 200, 200}, {40000, 0, 200, 200}},
     "multi_touch_only.evtest has no ABS_X and ABS_Y (a multi-touch device): the contact of slot "
     "0, the first, is taken as the panel's"},
    {"libinput_multi_touch_only",
     "multi_touch_only.yml",
     {},
     {{0, 255, 950, 3200}, {16000, 255, 952, 3200}, {24000, 0, 200, 200}, {1000000, 0, 200, 200}},
     "multi_touch_only.yml has no ABS_X and ABS_Y"},
    {"evemu_cut_frame",
     "cut_frame.evemu",
     {},
     {{0, 40, 575, 2075}, {10000, 40, 583, 2075}},
     "cut_frame.evemu:19: the last frame, from here on, has no SYN_REPORT: it is closed at its "
     "last event"},
    {"evemu_cut_last_line",
     "cut_last_line.evemu",
     {},
     {{0, 40, 575, 2075}, {10000, 40, 583, 2075}},
     "cut_last_line.evemu:21: the last line is cut, and left out: 'E: 10.0200'"},
    {"evtest_cut_last_line",
     "cut_last_line.evtest",
     {},
     {{0, 255, 400, 3050}, {10000, 255, 410, 3050}},
     "cut_last_line.evtest:23: the last line is cut, and left out: 'Event: time "
     "1700000000.520000, type 1 (EV_KEY), co'"},
    {"mid_press",
     "mid_press.evtest",
     {},
     {{0, 118, 575, 3575},
      {10000, 130, 575, 3575},
      {20000, 0, 200, 200},
      {30000, 147, 3575, 575},
      {40000, 0, 200, 200}},
     "mid_press.evtest:23: the recording begins inside a press: its first BTN_TOUCH, at line 29, "
     "is 0, so BTN_TOUCH is taken as 1 until then"},
    {"mid_press_without_pressure",
     "mid_press_no_pressure.evtest",
     {},
     {{0, 255, 575, 3575}, {20000, 0, 200, 200}, {30000, 255, 3575, 575}, {40000, 0, 200, 200}},
     "mid_press_no_pressure.evtest:18: the recording begins inside a press: its first BTN_TOUCH, "
     "at line 22, is 0, so BTN_TOUCH is taken as 1 until then"},
    // The axis line among the events changes nothing read: the press is
    // still scaled by the header's range when its start is found.
    {"mid_press_axis_among_events",
     "axis_among_events.evemu",
     {},
     {{0, 255, 575, 2075}, {10000, 255, 583, 2075}, {20000, 0, 200, 200}},
     "axis_among_events.evemu:15: the recording begins inside a press: its first BTN_TOUCH, at "
     "line 21, is 0, so BTN_TOUCH is taken as 1 until then"},
    {"top_edge_at_the_top", "top_edge.evtest", {}, {{0, 100, 2075, 3950}, {10000, 0, 200, 200}}},
    {"cut_report",
     "cut_report.evtest",
     {},
     {{0, 118, 575, 3575}, {2000000, 0, 200, 200}},
     "1 frames had no SYN_REPORT before an event more than 50 ms later (cut from the excerpt): "
     "each is closed at its last event"},
    {"gap_within_a_frame", "gap_within.evtest", {}, {{0, 118, 575, 3575}}},
    {"gap_past_a_frame",
     "gap_past.evtest",
     {},
     {{0, 0, 200, 200}, {50001, 118, 575, 3575}},
     "1 frames had no SYN_REPORT before an event more than 50 ms later"},
    {"negative_raw_kept",
     "negative_raw.evtest",
     {"--keep-raw"},
     {{0, 100, 59108, 62532}, {10000, 0, 200, 200}},
     "2 negative raw readings are kept as 16-bit two's complement, as a record holds them: -6428 "
     "is 59108, and 59108 is -6428"},
    {"pasted_hash",
     "pasted_hash.evtest",
     {},
     {{0, 100, 2075, 3950}, {10000, 0, 200, 200}},
     "pasted_hash.evtest is evtest output pasted with '#' before every line: taken off each line"},
    {"pasted_quote",
     "pasted_quote.evtest",
     {},
     {{0, 100, 2075, 3950}, {10000, 0, 200, 200}},
     "pasted_quote.evtest is evtest output pasted with '>' before every line: taken off each "
     "line"},
    {"pasted_forum",
     "pasted_forum.evtest",
     {},
     {{0, 100, 2075, 3950}, {10000, 0, 200, 200}},
     "pasted_forum.evtest is evtest output pasted with '######' before every line: taken off "
     "each line"},
    {"libinput_cut_last_line",
     "cut_last_line.yml",
     {},
     {{0, 255, 950, 3200}, {8000, 255, 952, 3200}},
     "cut_last_line.yml:50: the last line is cut, and left out: '    - [  0,  16000,   3,   0,'"},
};

class touchpanel_import : public scratch_folder_test,
                          public testing::WithParamInterface<import_case>
{
};

TEST_P(touchpanel_import, writes_one_record_a_frame_with_the_state_at_its_end)
{
    const import_case &c = GetParam();
    std::vector<std::string> words = {touchpanel_binary, "import"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.push_back(imports + "/" + c.file);
    words.push_back(folder + "/out.tps");
    command_result done = run_command(words);
    ASSERT_EQ(done.status, 0) << done.errors;
    EXPECT_NE(done.errors.find(std::to_string(c.records.size()) + " records"), std::string::npos)
        << done.errors;
    if (c.note != nullptr)
        EXPECT_NE(done.errors.find(c.note), std::string::npos) << done.errors;
    else
        EXPECT_EQ(done.errors.find('\n'), done.errors.size() - 1) << "the summary alone";

    recording imported;
    std::string error;
    ASSERT_TRUE(load_recording(folder + "/out.tps", 10000, imported, error)) << error;
    EXPECT_EQ(imported.format, recording_timed);
    expect_records(imported.records, c.records);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_import, testing::ValuesIn(import_cases),
                         case_name<import_case>{&import_case::name});

// The rule as another reader of events calls it (a live device's): nothing
// comes out before a frame's SYN_REPORT, its records at it, and a frame
// that the events end inside of is closed at its last event.
TEST(touchpanel_import, gives_a_frame_its_records_at_its_end)
{
    frame_reader frames;
    ASSERT_NO_FATAL_FAILURE(start_panel_frames(false, frames));
    std::string error;
    struct step {
        evdev_event event;
        int records; // given at it
    };
    const step steps[] = {
        {{5000000, ev_abs, abs_x, 100}, 0},
        {{5000000, ev_abs, abs_y, 500}, 0},
        {{5000000, ev_key, btn_touch, 1}, 0},
        {{5000000, ev_syn, syn_report, 0}, 1},
        {{5010000, ev_key, btn_touch, 0}, 0},
        {{5010000, ev_syn, syn_report, 0}, 1},
        // A tap within one frame: a press and a pen-up at its end.
        {{5020000, ev_abs, abs_x, 1000}, 0},
        {{5020000, ev_key, btn_touch, 1}, 0},
        {{5020000, ev_key, btn_touch, 0}, 0},
        {{5020000, ev_syn, syn_report, 0}, 2},
        // Cut before its SYN_REPORT.
        {{5030000, ev_key, btn_touch, 1}, 0},
    };
    timed_record records[2];
    std::vector<timed_record> given;
    for (const step &each : steps) {
        int count = take_evdev_event(frames, each.event, records, error);
        ASSERT_EQ(count, each.records) << "at " << each.event.time_us << " us: " << error;
        given.insert(given.end(), records, records + count);
    }
    ASSERT_TRUE(frames.frame.open) << "the last frame has had no SYN_REPORT";
    int count = end_frames(frames, records, error);
    ASSERT_EQ(count, 1) << error;
    given.insert(given.end(), records, records + count);
    expect_records(given, {{0, 255, 575, 2075},
                           {10000, 0, 200, 200},
                           {20000, 255, 3950, 2075},
                           {20000, 0, 200, 200},
                           {30000, 255, 3950, 2075}});
    // A frame that goes back before the last one is refused.
    EXPECT_EQ(take_evdev_event(frames, {5020000, ev_syn, syn_report, 0}, records, error), -1);
    EXPECT_NE(error.find("is before the previous frame's, 5.030000"), std::string::npos) << error;
}

// A pressure above 0 is a press where BTN_TOUCH has not told (a live reader
// that starts inside a press, an excerpt past the look-ahead); after a
// BTN_TOUCH 0, the pressure last sent is not a touch until a new one comes,
// and the next press, which the kernel does not send it again for, has it.
TEST(touchpanel_import, takes_a_pressure_above_0_as_a_press)
{
    frame_reader frames;
    ASSERT_NO_FATAL_FAILURE(start_panel_frames(true, frames));
    std::string error;
    struct step {
        std::vector<evdev_event> events; // then a SYN_REPORT
        expected_record record;          // the one record of the frame
    };
    const step steps[] = {
        {{{0, ev_abs, abs_x, 100}, {0, ev_abs, abs_y, 100}, {0, ev_abs, abs_pressure, 118}},
         {0, 118, 575, 3575}},
        {{{10000, ev_key, btn_touch, 0}}, {10000, 0, 200, 200}},
        {{{20000, ev_abs, abs_x, 1000}}, {20000, 0, 200, 200}},
        {{{30000, ev_key, btn_touch, 1}}, {30000, 118, 3950, 3575}},
        {{{40000, ev_key, btn_touch, 0}, {40000, ev_abs, abs_pressure, 0}}, {40000, 0, 200, 200}},
        {{{50000, ev_abs, abs_pressure, 60}}, {50000, 60, 3950, 3575}},
    };
    for (const step &each : steps) {
        timed_record records[2];
        for (const evdev_event &event : each.events)
            ASSERT_EQ(take_evdev_event(frames, event, records, error), 0);
        const int64_t at = each.events.back().time_us;
        ASSERT_EQ(take_evdev_event(frames, {at, ev_syn, syn_report, 0}, records, error), 1)
            << "at " << at << " us";
        expect_record(records[0], each.record, "at " + std::to_string(at) + " us");
    }
}

TEST(touchpanel_import, reads_standard_input_and_writes_standard_output)
{
    std::string folder = make_scratch_folder("import");
    ASSERT_FALSE(folder.empty());
    command_result done =
        run_command({"sh", "-c", "\"$0\" import - - < \"$1\" > \"$2\"", touchpanel_binary,
                     imports + "/pressure.evtest", folder + "/out.tps"});
    ASSERT_EQ(done.status, 0) << done.errors;
    recording imported;
    std::string error;
    ASSERT_TRUE(load_recording(folder + "/out.tps", 10000, imported, error)) << error;
    EXPECT_EQ(imported.records.size(), 3u);
    remove_folder(folder);
}

// A live recorder through a pipe (evtest | touchpanel import - FILE): the
// test holds a FIFO open for writing, so that no end of input comes, and
// feeds it evtest's lines: the header and two whole frames, then a frame
// that the stop cuts short. Each of the five signals that end a run.

class touchpanel_import_live : public scratch_folder_test,
                               public testing::WithParamInterface<ending_signal>
{
  protected:
    std::string fifo;
    int writer = -1;
    running_command import;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_folder_test::SetUp());
        fifo = folder + "/evtest";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << strerror(errno);
        writer = open(fifo.c_str(), O_RDWR);
        ASSERT_GE(writer, 0) << strerror(errno);
        std::string lines = evtest_header("pressure.evtest");
        lines +=
            "Event: time 1700000000.500000, type 3 (EV_ABS), code 24 (ABS_PRESSURE), value 50\n"
            "Event: time 1700000000.500000, -------------- SYN_REPORT ------------\n"
            "Event: time 1700000000.510000, type 3 (EV_ABS), code 0 (ABS_X), value 310\n"
            "Event: time 1700000000.510000, -------------- SYN_REPORT ------------\n"
            "Event: time 1700000000.520000, type 3 (EV_ABS), code 0 (ABS_X), value 320\n";
        ASSERT_EQ(write(writer, lines.data(), lines.size()), (ssize_t)lines.size());
    }
    void TearDown() override
    {
        end_command(import);
        if (writer >= 0)
            close(writer);
        scratch_folder_test::TearDown();
    }

    void start(const std::string &target)
    {
        std::string error;
        ASSERT_TRUE(start_command(
            {"sh", "-c", "exec \"$0\" import - \"$1\" < \"$2\"", touchpanel_binary, target, fifo},
            import, error))
            << error;
    }

    // The signal, and the import's end: kept, and said so.
    void interrupt(const std::string &where)
    {
        kill(import.pid, GetParam().number);
        ASSERT_TRUE(wait_command(import, 10000)) << "waited 10 s for import to end";
        EXPECT_EQ(import.status, 0) << command_errors(import);
        EXPECT_NE(command_errors(import).find(
                      std::string("touchpanel import: stopped by ") + GetParam().named +
                      " after line 27: the whole frames read are kept, 2 records in 0.01 s from "
                      "standard input (evtest output) " +
                      where),
                  std::string::npos)
            << command_errors(import);
    }

    static void expect_the_whole_frames(const recording &kept)
    {
        ASSERT_EQ(kept.records.size(), 2u);
        EXPECT_EQ(kept.records[1].time_us, 10000);
        touch_sample last = record_sample(kept.records[1]);
        EXPECT_EQ(last.pressure, 50);
        EXPECT_EQ(last.x, 410);
        EXPECT_EQ(last.y, 3050); // 1000 on 100..3850, turned over
    }
};

TEST_P(touchpanel_import_live, writes_each_frame_as_it_ends_and_stops_on_the_signal)
{
    start("-");
    const size_t two_records = 16 + 2 * 24;
    std::string why;
    EXPECT_TRUE(
        wait_until([&] { return command_output(import).size() >= two_records; }, 10000, why))
        << "the records of the two whole frames, while the input goes on: "
        << command_output(import).size() << " bytes " << why;
    interrupt("written to standard output");
    recording kept;
    std::string error;
    ASSERT_TRUE(parse_recording(command_output(import), "out", 10000, kept, error)) << error;
    expect_the_whole_frames(kept);
}

TEST_P(touchpanel_import_live, keeps_the_whole_frames_in_place_on_the_signal)
{
    const std::string target = folder + "/live.tps";
    start(target);
    std::string why;
    EXPECT_TRUE(wait_until(
        [&] {
            int queued = -1;
            return ioctl(writer, FIONREAD, &queued) == 0 && queued == 0;
        },
        10000, why))
        << "import reads what is fed " << why;
    EXPECT_FALSE(file_exists(target)) << "the recording is there only once it ends";
    interrupt("saved in " + target);
    recording kept;
    std::string error;
    ASSERT_TRUE(load_recording(target, 10000, kept, error)) << error;
    expect_the_whole_frames(kept);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_import_live,
                         testing::ValuesIn(ending_signals),
                         case_name<ending_signal>{&ending_signal::what});

// The look-ahead for the first BTN_TOUCH is bounded: a BTN_TOUCH 0 in the
// 4096th frame still shows the frames before it pressed, one in the 4097th
// comes too late, and they are read as pen-ups.
TEST(touchpanel_import, looks_ahead_for_the_first_btn_touch_4096_frames)
{
    std::string folder = make_scratch_folder("import");
    ASSERT_FALSE(folder.empty());
    const std::string header = evtest_header("mid_press_no_pressure.evtest");
    for (int release_frame : {4096, 4097}) {
        std::string lines = header;
        for (int i = 1; i <= release_frame; ++i) {
            const std::string time = evtest_time(i);
            lines +=
                time + "type 3 (EV_ABS), code 0 (ABS_X), value " + std::to_string(i % 2) + "\n";
            if (i == release_frame)
                lines += time + "type 1 (EV_KEY), code 330 (BTN_TOUCH), value 0\n";
            lines += time + "-------------- SYN_REPORT ------------\n";
        }
        const std::string name = folder + "/" + std::to_string(release_frame);
        write_whole_file(name + ".evtest", lines);
        command_result done =
            run_command({touchpanel_binary, "import", name + ".evtest", name + ".tps"});
        ASSERT_EQ(done.status, 0) << done.errors;
        recording imported;
        std::string error;
        ASSERT_TRUE(load_recording(name + ".tps", 10000, imported, error)) << error;
        ASSERT_EQ(imported.records.size(), (size_t)release_frame);
        const bool told = release_frame <= 4096;
        EXPECT_EQ(record_sample(imported.records[0]).pressure, told ? 255 : 0) << release_frame;
        EXPECT_EQ(record_sample(imported.records[release_frame - 2]).pressure, told ? 255 : 0);
        EXPECT_EQ(record_sample(imported.records.back()).pressure, 0);
        EXPECT_EQ(done.errors.find("begins inside a press") != std::string::npos, told)
            << done.errors;
    }
    remove_folder(folder);
}

// An output that fills up (a file size limit, as a full disk) keeps the
// whole records that reached it, the first of the import's.
TEST(touchpanel_import, keeps_the_whole_records_that_reached_a_full_output)
{
    std::string folder = make_scratch_folder("import");
    ASSERT_FALSE(folder.empty());
    std::string lines = evtest_header("pressure.evtest");
    for (int i = 0; i < 20000; ++i) {
        const std::string time = evtest_time(i);
        lines += time + "type 3 (EV_ABS), code 24 (ABS_PRESSURE), value " +
                 std::to_string(1 + i % 100) + "\n" + time +
                 "-------------- SYN_REPORT ------------\n";
    }
    write_whole_file(folder + "/long.evtest", lines);
    command_result whole =
        run_command({touchpanel_binary, "import", folder + "/long.evtest", folder + "/whole.tps"});
    ASSERT_EQ(whole.status, 0) << whole.errors;
    // An evdev recording's header: its 20 bytes and the description.
    const std::string written = read_whole_file(folder + "/whole.tps");
    ASSERT_EQ(written.compare(0, 16, "touchpanel-ses3\n"), 0);
    const size_t header = 20 + (unsigned char)written[16] + 256u * (unsigned char)written[17];
    // 101 blocks of 1024 bytes: 103424 bytes, the header and then as many
    // whole records as fit.
    command_result cut =
        run_command({"bash", "-c", "trap '' XFSZ; ulimit -f 101; exec \"$@\"", "bash",
                     touchpanel_binary, "import", folder + "/long.evtest", folder + "/cut.tps"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.errors.find("cannot write " + folder +
                              "/cut.tps: File too large\n  The import "
                              "was cut: the records that went out before it are saved in " +
                              folder + "/cut.tps"),
              std::string::npos)
        << cut.errors;
    std::string kept = read_whole_file(folder + "/cut.tps");
    EXPECT_EQ(kept.size(), header + (103424 - header) / 24 * 24);
    EXPECT_EQ(kept, read_whole_file(folder + "/whole.tps").substr(0, kept.size()));
    EXPECT_EQ(folder_entries(folder).size(), 3u) << "no temporary is left";
    remove_folder(folder);
}

struct refusal_case {
    const char *name;
    std::vector<std::string> words; // after touchpanel; {imports} and {out} replaced
    int status;
    const char *error; // a part of standard error
};

void PrintTo(const refusal_case &c, std::ostream *out)
{
    *out << c.name;
}

const refusal_case refusal_cases[] = {
    {"no_range",
     {"import", "{imports}/no_range.evemu", "{out}"},
     1,
     "no_range.evemu gives no range for ABS_X, so its readings cannot be scaled"},
    {"no_usable_event",
     {"import", "{imports}/no_usable_event.evemu", "{out}"},
     1,
     "no_usable_event.evemu has no usable event: no frame (events up to a SYN_REPORT) reports "
     "ABS_X, ABS_Y, ABS_PRESSURE or BTN_TOUCH"},
    {"already_a_recording",
     {"import", TOUCHTEST_SOURCE_DIR "/data/recording.tps", "{out}"},
     1,
     "recording.tps is already a recording (timed)"},
    {"a_text_recording_beyond_the_first_block",
     {"import", TOUCHTEST_SOURCE_DIR "/data/demo.txt", "{out}"},
     1,
     "demo.txt is already a recording (text): the other commands read it as it is"},
    {"a_plain_copy",
     {"import", "{imports}/plain_copy.raw", "{out}"},
     1,
     "plain_copy.raw is already a recording (plain): the other commands read it as it is"},
    {"plain_text",
     {"import", "{imports}/notes.txt", "{out}"},
     1,
     "notes.txt is a text that is no recording of evdev events; import reads"},
    {"binary_not_whole_records",
     {"import", "{imports}/seventeen.bin", "{out}"},
     1,
     "seventeen.bin is binary data that is no recording of evdev events nor of the panel's "
     "records"},
    {"time_goes_back",
     {"import", "{imports}/time_goes_back.evemu", "{out}"},
     1,
     "time_goes_back.evemu:21: 'E: 9.990000 0000 0000 0000': its time 9.990000 is before the "
     "previous frame's, 10.010000: the events are out of order"},
    {"time_past_the_longest",
     {"import", "{imports}/time_past_longest.evemu", "{out}"},
     1,
     "time_past_longest.evemu:19: 'E: 4611686018428.000000 0000 0000 0000': its time "
     "4611686018428.000000 lies 4611686018428 s after the first record's, past the longest "
     "recording (4611686018427 s)"},
    {"time_past_the_clock",
     {"import", "{imports}/time_too_large.evemu", "{out}"},
     1,
     "time_too_large.evemu:18: bad line 'E: 99999999999999.000000 0003 0000 0102': it is 'E: "
     "SECONDS.MICROSECONDS TYPE CODE VALUE'"},
    {"value_past_32_bits",
     {"import", "{imports}/value_past_32_bits.evemu", "{out}"},
     1,
     "value_past_32_bits.evemu:15: bad line 'E: 10.000000 0003 0001 2147483648'"},
    {"escape_sequences_shown_escaped",
     {"import", "{imports}/escape.evemu", "{out}"},
     1,
     "escape.evemu:15: bad line 'E: 10.000000 0003 0001 \\x1b[2J\\x1b]0;owned\\x07': it is "
     "'E: SECONDS.MICROSECONDS TYPE CODE VALUE'"},
    {"evemu_bad_line_before_the_last",
     {"import", "{imports}/bad_line_inside.evemu", "{out}"},
     1,
     "bad_line_inside.evemu:18: bad line 'E: 10.010000 0003 0000'"},
    {"evtest_bad_line",
     {"import", "{imports}/bad_line.evtest", "{out}"},
     1,
     "bad_line.evtest:21: bad line 'Event: time 1700000000.510000, type 3 (EV_ABS), code 0 "
     "(ABS_X), value': it is 'Event: time SECONDS.MICROSECONDS, type T (NAME), code C (NAME), "
     "value V'"},
    {"libinput_bad_event",
     {"import", "{imports}/bad_event.yml", "{out}"},
     1,
     "bad_event.yml:47: '    - [  0,   8000,   3,   0] # EV_ABS / ABS_X': an event is [SECONDS, "
     "MICROSECONDS, TYPE, CODE, VALUE], whole numbers"},
    {"libinput_control_bytes",
     {"import", "{imports}/control_bytes.yml", "{out}"},
     1,
     "control_bytes.yml:43: '    - [  0,      0,   3,   0,  \\x1b[31m400] # EV_ABS / ABS_X': "
     "not YAML as libinput record writes it: control characters are not allowed"},
    {"bad_pen_up",
     {"import", "--pen-up", "first", "{imports}/tap.evemu", "{out}"},
     2,
     "bad --pen-up 'first': give it as X,Y, both whole numbers from 0 to 65535, or as 'last'"},
    {"pen_up_last_only_for_import",
     {"write", "--pen-up", "last", "{out}"},
     2,
     "bad --pen-up 'last'"},
    {"dump_of_evemu",
     {"dump", "{imports}/tap.evemu"},
     1,
     "tap.evemu is an evemu recording (evdev events): convert it with touchpanel import"},
    {"stats_of_libinput",
     {"stats", "{imports}/two_contacts.yml"},
     1,
     "two_contacts.yml is a libinput record file (evdev events): convert it with touchpanel "
     "import"},
    {"play_of_evtest",
     {"play", "--make-fifo", "{out}", "{imports}/pressure.evtest"},
     1,
     "pressure.evtest is evtest output (evdev events): convert it with touchpanel import"},
    {"check_of_a_pasted_evtest",
     {"check", "{imports}/pasted_hash.evtest"},
     1,
     "pasted_hash.evtest is evtest output (evdev events): convert it with touchpanel import"},
    {"write_of_evemu",
     {"write", "--make-fifo", "{out}", "{imports}/tap.evemu"},
     1,
     "tap.evemu is an evemu recording (evdev events): convert it with touchpanel import"},
    {"dump_of_a_readme",
     {"dump", TOUCHTEST_SOURCE_DIR "/README.md"},
     1,
     "README.md is text, but not a recording: no line of it reads as a record"},
    {"help_of_a_command_that_is_not",
     {"help", "dupm"},
     2,
     "no command 'dupm' (did you mean 'dump'?)"},
    {"help_of_two_commands", {"help", "dump", "play"}, 2, "give at most one command"},
};

class touchpanel_refusal : public testing::TestWithParam<refusal_case>
{
};

TEST_P(touchpanel_refusal, says_what_the_file_is_and_writes_nothing)
{
    const refusal_case &c = GetParam();
    std::string folder = make_scratch_folder("import");
    ASSERT_FALSE(folder.empty());
    std::vector<std::string> words = {touchpanel_binary};
    for (std::string word : c.words) {
        if (word.compare(0, 9, "{imports}") == 0)
            word = imports + word.substr(9);
        if (word == "{out}")
            word = folder + "/out";
        words.push_back(word);
    }
    command_result done = run_command(words);
    EXPECT_EQ(done.status, c.status) << done.errors;
    EXPECT_NE(done.errors.find(c.error), std::string::npos) << done.errors;
    EXPECT_EQ(done.errors.find('\n'), done.errors.size() - 1) << "one line: " << done.errors;
    for (unsigned char c : done.errors)
        EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t')
            << "a control byte reaches the terminal: " << testing::PrintToString(done.errors);
    EXPECT_TRUE(folder_entries(folder).empty()) << testing::PrintToString(folder_entries(folder));
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_refusal, testing::ValuesIn(refusal_cases),
                         case_name<refusal_case>{&refusal_case::name});

// The bounds of what import reads, each with a row just inside it and one
// just outside: a line of 1 MiB (a comment among tap.evemu's events, at its
// line 27), libinput record's microseconds up to 999999, a YAML node nested
// 64 deep, the times of evemu's clock up to 9000000000000 s (which frames
// then refuse as past the longest recording), codes up to ffff and evdev's
// 32-bit values.
struct bound_case {
    const char *name;
    const char *file;     // in imports/, changed
    std::string from, to; // every place `from` stands in it becomes `to`
    int status;
    const char *error; // a part of standard error; for status 0, none is there
};

void PrintTo(const bound_case &c, std::ostream *out)
{
    *out << c.name;
}

std::string comment_line_of(size_t length)
{
    return "#" + std::string(length - 1, 'x') + "\nE: 10.010000 0003 0000 0102";
}

std::string nested(int depth)
{
    return "ndevices: 1\ndeep: " + std::string((size_t)depth, '[') +
           std::string((size_t)depth, ']');
}

const bound_case bound_cases[] = {
    {"line_of_1_mib", "tap.evemu", "E: 10.010000 0003 0000 0102", comment_line_of(1 << 20), 0,
     nullptr},
    {"line_past_1_mib", "tap.evemu", "E: 10.010000 0003 0000 0102", comment_line_of((1 << 20) + 1),
     1, ":27: a line longer than 1 MiB: this is no recording of evdev events"},
    {"libinput_microseconds_999999", "multi_touch_only.yml", "[  0,  24000,", "[  0, 999999,", 0,
     nullptr},
    {"libinput_microseconds_1000000", "multi_touch_only.yml", "[  0,  24000,", "[  0, 1000000,", 1,
     ":58: '    - [  0, 1000000,   3,  57,      -1] # EV_ABS / ABS_MT_TRACKING_ID       -1': "
     "an event is [SECONDS, MICROSECONDS, TYPE, CODE, VALUE], whole numbers"},
    {"yaml_nested_64_deep", "multi_touch_only.yml", "ndevices: 1", nested(64), 0, nullptr},
    {"yaml_nested_65_deep", "multi_touch_only.yml", "ndevices: 1", nested(65), 1,
     ":4: 'deep: "
     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]"
     "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]': nested deeper than 64: this is no "
     "libinput record file"},
    {"time_at_the_clock", "time_too_large.evemu", "99999999999999.000000", "9000000000000.000000",
     1,
     ":19: 'E: 9000000000000.000000 0000 0000 0000': its time 9000000000000.000000 lies "
     "9000000000000 s after the first record's, past the longest recording (4611686018427 s)"},
    {"time_past_the_clock", "time_too_large.evemu", "99999999999999.000000", "9000000000001.000000",
     1,
     ":18: bad line 'E: 9000000000001.000000 0003 0000 0102': it is 'E: "
     "SECONDS.MICROSECONDS TYPE CODE VALUE'"},
    // The most seconds a time's 13 digits give: refused before they are
    // taken in microseconds, which 64 bits would not hold.
    {"time_of_13_digits", "time_too_large.evemu", "99999999999999.000000", "9999999999999.999999",
     1,
     ":18: bad line 'E: 9999999999999.999999 0003 0000 0102': it is 'E: "
     "SECONDS.MICROSECONDS TYPE CODE VALUE'"},
    {"code_of_ffff", "tap.evemu", "E: 10.010000 0003 0000 0102",
     "E: 10.010000 0003 ffff 0001\nE: 10.010000 0003 0000 0102", 0, nullptr},
    {"code_past_ffff", "tap.evemu", "E: 10.010000 0003 0000 0102",
     "E: 10.010000 0003 10000 0001\nE: 10.010000 0003 0000 0102", 1,
     ":27: bad line 'E: 10.010000 0003 10000 0001': it is 'E: SECONDS.MICROSECONDS TYPE CODE "
     "VALUE'"},
    {"value_of_minus_2_to_the_31", "value_past_32_bits.evemu", "2147483648", "-2147483648", 0,
     nullptr},
    {"value_past_minus_2_to_the_31", "value_past_32_bits.evemu", "2147483648", "-2147483649", 1,
     ":15: bad line 'E: 10.000000 0003 0001 -2147483649'"},
};

class touchpanel_import_bound : public scratch_folder_test,
                                public testing::WithParamInterface<bound_case>
{
};

TEST_P(touchpanel_import_bound, is_read_up_to_it_and_refused_past_it)
{
    const bound_case &c = GetParam();
    std::string lines = read_whole_file(imports + "/" + c.file);
    size_t changed = 0;
    for (size_t at = 0; (at = lines.find(c.from, at)) != std::string::npos; at += c.to.size()) {
        lines.replace(at, c.from.size(), c.to);
        ++changed;
    }
    ASSERT_GT(changed, 0u) << c.from << " is not in " << c.file;
    const std::string file = std::string(c.file);
    const std::string input = folder + "/" + c.name + file.substr(file.rfind('.'));
    write_whole_file(input, lines);
    command_result done = run_command({touchpanel_binary, "import", input, folder + "/out.tps"});
    EXPECT_EQ(done.status, c.status) << done.errors;
    if (c.status != 0) {
        EXPECT_NE(done.errors.find(input + c.error), std::string::npos) << done.errors;
        EXPECT_EQ(folder_entries(folder).size(), 1u) << "nothing written beside the input";
        return;
    }
    EXPECT_EQ(done.errors.find("bad line"), std::string::npos) << done.errors;
    EXPECT_NE(done.errors.find(" records in "), std::string::npos) << done.errors;
    recording imported;
    std::string error;
    EXPECT_TRUE(load_recording(folder + "/out.tps", 10000, imported, error)) << error;
    EXPECT_FALSE(imported.records.empty());
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_import_bound, testing::ValuesIn(bound_cases),
                         case_name<bound_case>{&bound_case::name});

TEST(touchpanel_text, a_bad_line_after_records_is_named_with_its_place)
{
    std::string folder = make_scratch_folder("import");
    ASSERT_FALSE(folder.empty());
    write_whole_file(folder + "/mixed.txt", "# a script\n0 0 200 200 0\nten 400 2075 2075 0\n");
    write_whole_file(folder + "/late.txt", "a note first\n0 0 200 200 0\n");
    command_result mixed = run_command({touchpanel_binary, "stats", folder + "/mixed.txt"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.errors.find("mixed.txt:3: bad delay_ms in 'ten 400 2075 2075 0'"),
              std::string::npos)
        << mixed.errors;
    // A line that reads further on: the first line is a damaged one.
    command_result late = run_command({touchpanel_binary, "stats", folder + "/late.txt"});
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.errors.find("late.txt:1: bad delay_ms in 'a note first'"), std::string::npos)
        << late.errors;
    remove_folder(folder);
}

struct help_case {
    const char *name;
    std::vector<std::string> words;
    const char *first_line;
};

void PrintTo(const help_case &c, std::ostream *out)
{
    *out << c.name;
}

const help_case help_cases[] = {
    {"help", {"help"}, "usage: touchpanel COMMAND [OPTION...] [ARGUMENT...]"},
    {"help_import", {"help", "import"}, "usage: touchpanel import [OPTION...] FILE RECORDING"},
    {"help_stats", {"help", "stats"}, "usage: touchpanel stats [OPTION...] RECORDING"},
    {"help_window", {"help", "window"}, "usage: touchpanel window [OPTION...] DEVICE"},
};

class touchpanel_help : public testing::TestWithParam<help_case>
{
};

TEST_P(touchpanel_help, is_the_same_as_the_help_option)
{
    const help_case &c = GetParam();
    std::vector<std::string> words = {touchpanel_binary};
    words.insert(words.end(), c.words.begin(), c.words.end());
    command_result asked = run_command(words);
    ASSERT_EQ(asked.status, 0) << asked.errors;
    EXPECT_EQ(asked.output.substr(0, asked.output.find('\n')), c.first_line);
    std::vector<std::string> option_words = {touchpanel_binary};
    if (c.words.size() > 1)
        option_words.push_back(c.words[1]);
    option_words.push_back("--help");
    EXPECT_EQ(asked.output, run_command(option_words).output);
    EXPECT_EQ(asked.errors, "");
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_help, testing::ValuesIn(help_cases),
                         case_name<help_case>{&help_case::name});

} // namespace

namespace
{

// What each tool's header says of the device reaches the recording's: its
// name, and x's range, fuzz and resolution.
struct described_case {
    const char *name;
    const char *file;      // in imports/
    const char *from, *to; // the header's line changed, to give x a fuzz and a resolution
    const char *device;
    int32_t x_minimum, x_maximum, x_fuzz, x_resolution;
};

const described_case described_cases[] = {
    {"evemu", "tap.evemu", "A: 00 0 1000 0 0 0", "A: 00 0 1000 8 0 16", "Bench Touchscreen", 0,
     1000, 8, 16},
    {"evtest", "pressure.evtest", "      Max     3850\n",
     "      Max     3850\n      Fuzz       5\n      Resolution 20\n", "Bench Resistive Panel", 100,
     3850, 5, 20},
    {"libinput_record", "multi_touch_only.yml", "53: [0, 2000, 0, 0, 0]", "53: [0, 2000, 3, 0, 12]",
     "Bench Multitouch", 0, 2000, 3, 12},
};

void PrintTo(const described_case &c, std::ostream *out)
{
    *out << c.name;
}

class touchpanel_import_described : public testing::TestWithParam<described_case>
{
};

TEST_P(touchpanel_import_described, keeps_the_device_in_an_evdev_recording)
{
    const described_case &c = GetParam();
    std::string folder = make_scratch_folder("import");
    ASSERT_FALSE(folder.empty());
    std::string text = read_whole_file(imports + "/" + c.file);
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.file;
    text.replace(at, strlen(c.from), c.to);
    const std::string source = folder + "/" + c.file, target = folder + "/out.tps";
    write_whole_file(source, text);
    command_result imported = run_command({touchpanel_binary, "import", source, target});
    ASSERT_EQ(imported.status, 0) << imported.errors;
    recording read;
    std::string error;
    ASSERT_TRUE(load_recording(target, 10000, read, error)) << error;
    EXPECT_TRUE(read.device.evdev);
    EXPECT_EQ(read.device.name, c.device);
    EXPECT_TRUE(read.device.x.present);
    EXPECT_EQ(read.device.x.minimum, c.x_minimum);
    EXPECT_EQ(read.device.x.maximum, c.x_maximum);
    EXPECT_EQ(read.device.x.fuzz, c.x_fuzz);
    EXPECT_EQ(read.device.x.resolution, c.x_resolution);
    // Through record, from a pipe: the same recording, header and all.
    command_result copied =
        run_command({"bash", "-c", "cat \"$2\" | \"$1\" record --quiet - \"$3\"", "bash",
                     touchpanel_binary, target, folder + "/copy.tps"});
    ASSERT_EQ(copied.status, 0) << copied.errors;
    EXPECT_EQ(read_whole_file(folder + "/copy.tps"), read_whole_file(target));
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_import_described,
                         testing::ValuesIn(described_cases),
                         case_name<described_case>{&described_case::name});

} // namespace
