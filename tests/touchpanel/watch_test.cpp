// touchpanel watch as a user runs it: on the panel's FIFO while records
// arrive, on standard input and on a file; it ends at the end of the input,
// on SIGINT and at its limits; on a device it says that it watches, and
// what silence means.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "command_runner.h"
#include "panel_fifo.h"
#include "recording.h"
#include "test_records.h"
#include "touchpanel_program.h"
#include "watch.h"

using namespace touchpanel;

namespace
{

// What watch prints for `played`, as it would for a file off a terminal.
std::string expected_lines(const recording &played, bool hold)
{
    watch_state state;
    start_watching(state, hold, 10);
    std::string text = watch_heading(state);
    for (const timed_record &record : played.records)
        text += watch_record(state, record);
    return text + watch_end(state);
}

// The lines of the records: those with an index in the first 7 columns.
std::vector<std::string> record_lines(const std::string &text)
{
    static const std::regex numbered("^[ 0-9]{6}[0-9] .*");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, numbered))
            lines.push_back(line);
    return lines;
}

// A record's line without what the moment of arrival sets on a live
// stream: its time (columns 9 to 16) and, with the hold figures, the
// hold's rate (columns 64 to 69).
std::string untimed(std::string line)
{
    line.replace(8, 8, 8, '.');
    if (line.size() >= 69)
        line.replace(63, 6, 6, '.');
    return line;
}

size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The FIFO is not held: watch sees its end once the test's writer closes.
class watch_command : public panel_fifo_test
{
  protected:
    void SetUp() override
    {
        panel_fifo_test::SetUp();
        let_go();
    }
    // Opens the FIFO for writing once the watcher has it open for reading.
    void open_writer()
    {
        long long deadline = now_ms() + 10000;
        while ((panel.fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
               now_ms() < deadline)
            pause_ms(5);
        ASSERT_GE(panel.fd, 0) << "waited 10 s for watch to open the FIFO: " << strerror(errno);
    }
};

TEST_F(watch_command, shows_each_record_from_the_panel_as_it_arrives_and_ends_with_the_stream)
{
    recording played = load(fixtures + "/low_pressure_jump.txt");
    running_command watcher;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "watch", "--hold", fifo}, watcher, error))
        << error;
    open_writer();
    for (const timed_record &record : played.records) {
        ASSERT_EQ(write(panel.fd, record.bytes, 16), 16);
        pause_ms(10);
    }
    let_go();
    ASSERT_TRUE(wait_command(watcher, 10000)) << "waited 10 s for watch to see the end";
    EXPECT_EQ(watcher.status, 0) << command_errors(watcher);
    std::string output = command_output(watcher), expected = expected_lines(played, true);
    std::vector<std::string> got = record_lines(output), want = record_lines(expected);
    end_command(watcher);
    ASSERT_EQ(got.size(), want.size()) << output;
    double first = -1, previous = -1;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(untimed(got[i]), untimed(want[i])) << "line " << i;
        double time = atof(got[i].substr(8, 8).c_str());
        // On a loaded machine two records may be read at once and share a time.
        EXPECT_GE(time, previous) << "line " << i << ": times never go back";
        if (first < 0)
            first = time;
        previous = time;
    }
    EXPECT_GT(previous, first) << "records that came 10 ms apart are timed as they came";
    EXPECT_EQ(count_of(output, " ended:"), count_of(expected, " ended:")) << output;
}

TEST_F(watch_command, ends_on_sigint_while_it_waits_for_records)
{
    running_command watcher;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "watch", fifo}, watcher, error)) << error;
    open_writer();
    kill(watcher.pid, SIGINT);
    ASSERT_TRUE(wait_command(watcher, 10000)) << "watch did not end within 10 s of SIGINT";
    EXPECT_EQ(watcher.status, 0) << command_errors(watcher);
    end_command(watcher);
}

TEST_F(watch_command, stops_after_its_seconds_even_when_no_record_comes)
{
    running_command watcher;
    std::string error;
    ASSERT_TRUE(
        start_command({touchpanel_binary, "watch", "--seconds", "0.2", fifo}, watcher, error))
        << error;
    open_writer(); // a writer that sends nothing
    ASSERT_TRUE(wait_command(watcher, 10000)) << "watch --seconds 0.2 still ran after 10 s";
    EXPECT_EQ(watcher.status, 0) << command_errors(watcher);
    watch_state state;
    start_watching(state, false, 10);
    EXPECT_EQ(command_output(watcher), watch_heading(state)) << "no record, so no line";
    end_command(watcher);
}

TEST_F(watch_command, reads_the_node_or_a_timed_recording_from_standard_input_and_files)
{
    recording played = load(fixtures + "/gap.txt");
    std::string plain = folder + "/copy.raw", timed = folder + "/gap.tps";
    write_whole_file(plain, encode_recording(played.records, recording_plain));
    write_whole_file(timed, encode_recording(played.records, recording_timed));
    std::string whole = expected_lines(played, false);

    // A timed recording through a pipe keeps its own times.
    command_result piped =
        run_command({"sh", "-c", "cat \"$1\" | \"$0\" watch -", touchpanel_binary, timed});
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(piped.output, whole);
    // So do the files, in every form, also as standard input.
    for (const std::string &file : {fixtures + "/gap.txt", timed}) {
        command_result watched = run_command({touchpanel_binary, "watch", file});
        EXPECT_EQ(watched.status, 0) << watched.errors;
        EXPECT_EQ(watched.output, whole) << file;
    }
    command_result redirected =
        run_command({"sh", "-c", "exec \"$0\" watch - < \"$1\"", touchpanel_binary, timed});
    EXPECT_EQ(redirected.output, whole) << redirected.errors;
    // The node's bare records through a pipe, stopped after three.
    command_result three = run_command(
        {"sh", "-c", "cat \"$1\" | \"$0\" watch --records 3 -", touchpanel_binary, plain});
    EXPECT_EQ(three.status, 0) << three.errors;
    std::vector<std::string> got = record_lines(three.output), want = record_lines(whole);
    ASSERT_EQ(got.size(), 3u) << three.output;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(untimed(got[i]), untimed(want[i])) << "line " << i;
    // A file's own time limit: the records of its first 40 ms.
    command_result early = run_command({touchpanel_binary, "watch", "--seconds", "0.04", timed});
    EXPECT_EQ(record_lines(early.output).size(), 5u) << early.output;
}

TEST_F(watch_command, says_what_is_wrong)
{
    command_result missing = run_command({touchpanel_binary, "watch", folder + "/nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors.rfind("touchpanel watch: cannot open " + folder + "/nothing", 0), 0u)
        << missing.errors;
    EXPECT_EQ(missing.output, "") << "a watch of nothing printed its heading";
    command_result two = run_command({touchpanel_binary, "watch", fifo, fifo});
    EXPECT_EQ(two.status, 2) << two.errors;
    command_result bad = run_command({touchpanel_binary, "watch", "--records", "x", fifo});
    EXPECT_EQ(bad.status, 2) << bad.errors;
}

TEST_F(watch_command, says_on_a_device_that_it_watches_and_on_silence_what_it_means)
{
    // /dev/zero is a character device that delivers all-zero records.
    command_result zeros = run_command({touchpanel_binary, "watch", "--records", "2", "/dev/zero"});
    EXPECT_EQ(zeros.status, 0) << zeros.errors;
    EXPECT_EQ(zeros.errors, "touchpanel watch: watching /dev/zero (Ctrl-C ends)\n");
    EXPECT_EQ(record_lines(zeros.output).size(), 2u) << zeros.output;

    // A FIFO with a writer that sends nothing for over 5 s.
    running_command watcher;
    std::string error;
    ASSERT_TRUE(start_command({touchpanel_binary, "watch", "--seconds", "6", fifo}, watcher, error))
        << error;
    open_writer();
    ASSERT_TRUE(wait_command(watcher, 20000)) << "watch --seconds 6 still ran after 20 s";
    EXPECT_EQ(watcher.status, 0);
    EXPECT_EQ(command_errors(watcher), "touchpanel watch: " + silence_hint(fifo, false) + "\n");
    EXPECT_NE(silence_hint(fifo, false).find("touchpanel write " + fifo), std::string::npos);
    EXPECT_EQ(silence_hint("/dev/touchscreen/wm97xx", true),
              "no record in 5 s: the driver delivers nothing, not even pen-ups: look at the "
              "driver and the controller, not the panel");
    end_command(watcher);
}

} // namespace
