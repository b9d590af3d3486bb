// The recording commands run as a user runs them, on FIFOs like the stand-in
// panel's: a recording recorded, dumped, played and recorded again is the same
// byte for byte, and bad input ends with a message naming the file and the
// place, a non-zero exit, and no file left behind as if it were a recording.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include "case_name.h"
#include "command_runner.h"
#include "panel_fifo.h"
#include "recording.h"
#include "rgb_image.h"
#include "test_records.h"
#include "touchpanel_program.h"

namespace
{

// The records fed to a command that refuses its input.
touch_sample pressed(int)
{
    return sample_of(400, 2000, 2000);
}

using touchpanel_recordings = panel_fifo_test;

// Waits until process `pid` has `path` open, so that what it reads arrives
// while it waits and is timed as it comes.
testing::AssertionResult has_open(pid_t pid, const std::string &path)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    long long deadline = now_ms() + 10000;
    do {
        for (const std::string &fd : folder_entries(fds)) {
            char target[4096];
            ssize_t length = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            if (length > 0 && std::string(target, (size_t)length) == path)
                return testing::AssertionSuccess();
        }
        pause_ms(5);
    } while (now_ms() < deadline);
    return testing::AssertionFailure() << "waited 10 s for pid " << pid << " to open " << path;
}

// Records from the FIFO while `touchpanel play` plays `source` into it.
void record_a_playing(const std::string &fifo, const std::string &source,
                      const std::vector<std::string> &play_options,
                      const std::vector<std::string> &record_options, size_t records,
                      const std::string &output)
{
    running_command recorder;
    std::string error;
    std::vector<std::string> words = {touchpanel_binary, "record", "--records",
                                      std::to_string(records)};
    words.insert(words.end(), record_options.begin(), record_options.end());
    words.insert(words.end(), {fifo, output});
    ASSERT_TRUE(start_command(words, recorder, error)) << error;
    ASSERT_TRUE(has_open(recorder.pid, fifo));
    words = {touchpanel_binary, "play"};
    words.insert(words.end(), play_options.begin(), play_options.end());
    words.insert(words.end(), {fifo, source});
    command_result played = run_command(words);
    EXPECT_TRUE(played.finished && played.status == 0) << played.errors;
    ASSERT_TRUE(wait_command(recorder, 30000))
        << "waited 30 s for the recorder to get " << records << " records";
    EXPECT_EQ(recorder.status, 0) << command_errors(recorder);
    end_command(recorder);
}

void expect_same_record_bytes(const recording &a, const recording &b)
{
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); ++i)
        ASSERT_EQ(memcmp(a.records[i].bytes, b.records[i].bytes, 16), 0) << "record " << i;
}

TEST_F(touchpanel_recordings, timed_record_dump_play_record_gives_the_same_records_and_timing)
{
    recording kept = load(kept_recording);
    ASSERT_GT(kept.records.size(), 100u);
    size_t count = kept.records.size();
    std::string first = folder + "/first.tps", text = folder + "/first.txt",
                second = folder + "/second.tps";

    record_a_playing(fifo, kept_recording, {"--speed", "8"}, {}, count, first);
    command_result dumped = run_command({touchpanel_binary, "dump", first, text});
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    record_a_playing(fifo, text, {}, {}, count, second);

    recording a = load(first), b = load(second);
    EXPECT_EQ(a.format, recording_timed);
    expect_same_record_bytes(kept, a);
    expect_same_record_bytes(a, b);
    // Played at the times of the first recording: never ahead of them.
    for (size_t i = 0; i < count; ++i)
        ASSERT_GE(b.records[i].time_us, a.records[i].time_us - 50000) << "record " << i;
    EXPECT_GT(a.records.back().time_us, kept.records.back().time_us / 8 - 50000);
}

TEST_F(touchpanel_recordings, plain_record_dump_play_record_gives_the_same_bytes)
{
    recording kept = load(kept_recording);
    size_t count = kept.records.size();
    std::string first = folder + "/first.raw", text = folder + "/first.txt",
                second = folder + "/second.raw";

    record_a_playing(fifo, kept_recording, {"--speed", "8"}, {"--plain"}, count, first);
    command_result dumped = run_command({touchpanel_binary, "dump", first, text});
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    record_a_playing(fifo, text, {"--speed", "8"}, {"--plain"}, count, second);

    std::string a = read_whole_file(first), b = read_whole_file(second);
    EXPECT_EQ(a, encode_recording(kept.records, recording_plain));
    EXPECT_TRUE(a == b) << "the second recording differs from the first";
}

TEST_F(touchpanel_recordings, recording_stops_at_the_end_of_the_stream_and_keeps_what_came)
{
    // A writer that goes away ends the recording (EOF), as on the device
    // when the node is closed.
    let_go();
    running_command recorder;
    std::string error, output = folder + "/s.tps";
    ASSERT_TRUE(start_command({touchpanel_binary, "record", fifo, output}, recorder, error))
        << error;
    ASSERT_TRUE(has_open(recorder.pid, fifo));
    command_result played =
        run_command({touchpanel_binary, "play", "--speed", "50", fifo, kept_recording});
    EXPECT_EQ(played.status, 0) << played.errors;
    ASSERT_TRUE(wait_command(recorder, 20000)) << "waited 20 s for the recorder to see EOF";
    EXPECT_EQ(recorder.status, 0) << command_errors(recorder);
    end_command(recorder);
    expect_same_record_bytes(load(kept_recording), load(output));
}

TEST(touchpanel_plot, the_kept_recordings_picture_in_the_docs_is_up_to_date)
{
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    // From the top of the tree, as the docs say it was made (the label
    // carries the path).
    command_result plotted =
        run_command({"sh", "-c", "cd \"$0\" && exec \"$1\" plot data/recording.tps \"$2\"",
                     TOUCHTEST_SOURCE_DIR, touchpanel_binary, folder + "/recording.png"});
    ASSERT_EQ(plotted.status, 0) << plotted.errors;
    rgb_image fresh, kept;
    std::string error;
    ASSERT_TRUE(read_png(folder + "/recording.png", fresh, error)) << error;
    ASSERT_TRUE(read_png(TOUCHTEST_SOURCE_DIR "/docs/recording.png", kept, error)) << error;
    ASSERT_EQ(fresh.width, kept.width);
    ASSERT_EQ(fresh.height, kept.height);
    EXPECT_TRUE(fresh.rgb == kept.rgb)
        << "docs/recording.png is not the plot of data/recording.tps any more; make it again with "
           "build/touchpanel plot --force data/recording.tps docs/recording.png";
    remove_folder(folder);
}

struct bad_input_case {
    const char *name;
    std::vector<std::string> words; // after touchpanel; {dir} and {fifo} filled in
    bool reader;                    // the test holds the FIFO open (it reads nothing)
    int records_fed;                // records the test writes into the FIFO first
    const char *message;            // what standard error must say; {dir} filled in
};

std::string kept_plain_cut_short()
{
    recording kept;
    std::string error;
    load_recording(kept_recording, 10000, kept, error);
    std::string plain = encode_recording(kept.records, recording_plain);
    return plain.substr(0, 16 * 40 + 9); // cut inside record 41
}

std::string many_records()
{
    std::string plain;
    uint8_t bytes[16];
    encode_record(0, 0, 0, 0, bytes);
    for (int i = 0; i < 6000; ++i) // more than a FIFO holds
        plain.append((const char *)bytes, 16);
    return plain;
}

const bad_input_case bad_inputs[] = {
    {"dump_of_a_plain_copy_cut_short",
     {"dump", "{dir}/cut.raw", "{dir}/out.txt"},
     false,
     0,
     "{dir}/cut.raw: record 41 (at byte 640) is cut short: 9 of its 16 bytes"},
    {"play_of_a_malformed_text_line",
     {"play", "{fifo}", "{dir}/bad.txt"},
     true,
     0,
     "{dir}/bad.txt:3: bad y in '10 400 300'"},
    {"plot_of_a_missing_file",
     {"plot", "{dir}/missing.tps", "{dir}/missing.png"},
     false,
     0,
     "{dir}/missing.tps: cannot open the recording"},
    {"plot_of_a_timed_recording_cut_short",
     {"plot", "{dir}/cut.tps", "{dir}/cut.png"},
     false,
     0,
     "{dir}/cut.tps: record 3 (at byte 64) is cut short"},
    {"record_from_a_fifo_nobody_writes",
     {"record", "--seconds", "0.3", "{fifo}", "{dir}/out.tps"},
     false,
     0,
     "no record came from {dir}/panel, so {dir}/out.tps was not written"},
    {"record_into_a_missing_folder",
     {"record", "--records", "5", "{fifo}", "{dir}/nowhere/out.tps"},
     true,
     5,
     "cannot write {dir}/nowhere/out.tps"},
    {"play_into_a_fifo_nobody_reads",
     {"play", "--speed", "1000", "--stall-timeout", "1", "{fifo}", "{dir}/many.raw"},
     false,
     0,
     "nobody reads {dir}/panel: it has been full for 1 s"},
};

// Names the case in test listings, instead of its bytes.
void PrintTo(const bad_input_case &c, std::ostream *out)
{
    *out << c.name;
}

class touchpanel_bad_input : public touchpanel_recordings,
                             public testing::WithParamInterface<bad_input_case>
{
};

TEST_P(touchpanel_bad_input, fails_with_the_place_and_leaves_no_recording_behind)
{
    const bad_input_case &c = GetParam();
    write_whole_file(folder + "/cut.raw", kept_plain_cut_short());
    write_whole_file(folder + "/bad.txt", "0 0 0 0 0\n# a comment\n10 400 300\n");
    write_whole_file(folder + "/cut.tps",
                     read_whole_file(kept_recording).substr(0, 16 + 2 * 24 + 7));
    write_whole_file(folder + "/many.raw", many_records());
    if (!c.reader)
        let_go();
    feed(c.records_fed, pressed);
    std::vector<std::string> words = {touchpanel_binary};
    for (const std::string &word : c.words)
        words.push_back(filled_in(word));

    command_result result = run_command(words, 30000);
    ASSERT_TRUE(result.finished) << "still running after 30 s";
    EXPECT_EQ(result.status, 1) << result.errors;
    std::string message = filled_in(c.message);
    EXPECT_NE(result.errors.find(message), std::string::npos)
        << "expected: " << message << "\nsaid: " << result.errors;

    std::vector<std::string> left;
    for (const std::string &name : folder_entries(folder))
        if (name != "panel" && name != "cut.raw" && name != "bad.txt" && name != "cut.tps" &&
            name != "many.raw")
            left.push_back(name);
    EXPECT_TRUE(left.empty()) << "left behind: " << testing::PrintToString(left);
    if (c.reader && c.records_fed == 0) {
        EXPECT_EQ(queued_bytes(panel), 0) << "records went out from a recording that was refused";
    }
}

INSTANTIATE_TEST_SUITE_P(touchpanel_recordings, touchpanel_bad_input, testing::ValuesIn(bad_inputs),
                         case_name<bad_input_case>{&bad_input_case::name});

} // namespace
