// A guided recording (touchtargets --output) through touchpanel's commands as
// a user runs them: stats, compare and plot give the guided test's verdict
// and say so; the live readers (record -, watch -) tell every form as the
// file readers do; a name with a newline cannot put a record into a dump.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "command_runner.h"
#include "guided_runs.h"
#include "plot.h"
#include "recording.h"
#include "scratch_folder_test.h"
#include "touchpanel_program.h"

using namespace touchpanel;

namespace
{

// Fixture that gives every test its own pair of guided runs in the scratch folder, differing in
// where the presses land. Tests pass the two paths to touchpanel's commands, or open them
// in-process, and expect opposite guided verdicts from them.
class guided_commands : public scratch_folder_test
{
  protected:
    // The base SetUp must come first, because both paths are built from folder. If it fails
    // fatally, the macro returns from here before anything is written.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_folder_test::SetUp());
        // On target, and 20 px right of every target: steady presses that
        // pass as a panel's records, and fail the guided test.
        write_whole_file(on_target(), whole_run(0, true));
        write_whole_file(off_target(), whole_run(20, false));
    }
    std::string on_target() const
    {
        return folder + "/on.tps";
    }
    std::string off_target() const
    {
        return folder + "/off.tps";
    }
};

// Puts one off-target file through both commands: check reports the failure in its exit status
// (3), while stats exits 0 and carries the failure in its output. The JSON must keep both
// judgements apart, the guided one as the verdict and the panel's beside it.
TEST_F(guided_commands, check_fails_the_run_that_stats_would_pass_as_a_panels)
{
    command_result checked = run_command({touchpanel_binary, "check", off_target()});
    EXPECT_EQ(checked.status, 3) << checked.errors;
    command_result stats = run_command({touchpanel_binary, "stats", "--json", off_target()});
    // Asserted before parsing, since parse throws on text that is not JSON and the command's own
    // error message would then be lost.
    ASSERT_EQ(stats.status, 0) << stats.errors;
    nlohmann::json object = nlohmann::json::parse(stats.output);
    EXPECT_EQ(object["verdict"], "fail");
    EXPECT_EQ(object["judged_by"], "the guided test");
    EXPECT_EQ(object["panel_verdict"], "pass");

    command_result table = run_command({touchpanel_binary, "stats", off_target()});
    // The two literals join into one string that ends at a semicolon, so only the start of the
    // list of reasons is fixed and further reasons may follow.
    EXPECT_NE(table.output.find("  verdict          FAIL by the guided test's rules: offset; "
                                "too_far (target 1);"),
              std::string::npos)
        << table.output;

    // A recording that is no guided run is judged by the panel, as before.
    command_result kept = run_command({touchpanel_binary, "stats", "--json", kept_recording});
    nlohmann::json panel = nlohmann::json::parse(kept.output);
    EXPECT_EQ(panel["judged_by"], "the panel");
    // Compares the two fields with each other, not with a fixed word: when the panel is the judge
    // they must agree, whatever the verdict is.
    EXPECT_EQ(panel["verdict"], panel["panel_verdict"]);
}

// The exit status tells whether B is worse than A, not whether either run is good: pass then fail
// gives 3, fail then pass gives 0, and a failing run against itself also gives 0.
TEST_F(guided_commands, compare_orders_guided_runs_by_their_own_verdicts)
{
    struct {
        std::string a, b;
        int status;
        const char *row;
    } cases[] = {
        {on_target(), off_target(), 3, "PASS           FAIL          worse\n"},
        {off_target(), on_target(), 0, "FAIL           PASS         better\n"},
        {off_target(), off_target(), 0, "FAIL           FAIL           same\n"},
    };
    for (const auto &c : cases) {
        command_result compared = run_command({touchpanel_binary, "compare", c.a, c.b});
        EXPECT_EQ(compared.status, c.status) << c.a << " " << c.b << compared.errors;
        EXPECT_NE(compared.output.find(c.row), std::string::npos) << compared.output;
        // The off-target run is A or B in every case, so its verdict line is expected each time.
        EXPECT_NE(compared.output.find(off_target() + ": FAIL by the guided test's rules"),
                  std::string::npos)
            << compared.output;
    }
}

// Calls plot_recording directly instead of running the command, so that the caption can be read
// from the facts it fills in.
TEST_F(guided_commands, plot_captions_the_guided_verdict)
{
    struct {
        std::string file;
        const char *caption;
    } cases[] = {
        {on_target(), "verdict: pass by the guided test's rules"},
        {off_target(), "verdict: fail by the guided test's rules (offset; too_far (target 1);"},
    };
    for (const auto &c : cases) {
        recording_reader reader;
        std::string error, warning;
        ASSERT_TRUE(open_recording(c.file, 10000, reader, error)) << error;
        rgb_image picture;
        plot_facts facts;
        const plot_settings settings = {2, 24, ""};
        // EXPECT, not ASSERT, so that a failed plot still reaches close_recording below.
        EXPECT_TRUE(plot_recording(reader, c.file, settings, picture, facts, warning, error))
            << error;
        close_recording(reader);
        // rfind from position 0 can match only at the start, so this is a prefix test; the failing
        // run's caption may go on after its last semicolon.
        EXPECT_EQ(facts.caption.rfind(c.caption, 0), 0u) << facts.caption;
    }
}

// The same off-target run that check fails with status 3 passes with status 0 once dumped as text,
// because its marks no longer count. Both the dump's heading and check's output have to say so, or
// the pass would mislead.
TEST_F(guided_commands, the_text_of_a_guided_run_says_it_is_judged_as_a_panels)
{
    const std::string text = folder + "/off.txt";
    command_result dumped = run_command({touchpanel_binary, "dump", off_target(), text});
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    EXPECT_EQ(read_whole_file(text).substr(0, read_whole_file(text).find('\n')),
              "# touchpanel text recording: " + off_target() +
                  ", a guided run: as text its marks are comments, and it is judged as a panel's");
    command_result checked = run_command({touchpanel_binary, "check", text});
    EXPECT_EQ(checked.status, 0) << checked.errors;
    EXPECT_EQ(checked.output, text + ": PASS (as a panel's: in this text of a guided run its "
                                     "marks are comments, so the guided test does not judge it)\n");
}

// --- the live readers ---

struct live_case {
    // Also serves as the test's name suffix, so it must be unique and hold only letters, digits
    // and underscores, as GoogleTest requires.
    const char *what;
    std::string bytes;
    // The test compares this with "record" alone; any other word runs watch.
    const char *command; // record or watch
    int status;
    // Looked for anywhere in the output, as is shown below, so a case may give just the telling
    // part of a message.
    std::string message;    // what standard error holds
    std::string shown = ""; // what standard output holds
};

// GoogleTest finds this by the argument's type and prints the name; otherwise a failure would list
// the raw bytes of the struct.
void PrintTo(const live_case &c, std::ostream *out)
{
    *out << c.what;
}

// The length is given because the data holds zero bytes: built from the literal alone, the string
// would end after its first 3 bytes. It must be kept in step with the literal (17 + 8 = 25).
const std::string gzip_bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00"
                             "\x86\xa6\x10\x36\x05\x00\x00\x00",
                             25);
const std::string evemu_text = "# EVEMU 1.3\n# Input device name: \"wm97xx\"\nN: wm97xx\n"
                               "I: 0018 0000 0000 0000\n";
const std::string evtest_text = "Input driver version is 1.0.1\nInput device ID: bus 0x18\n";
const std::string libinput_text = "version: 1\nndevices: 1\nlibinput:\n  version: \"1.22.1\"\n";
// The literal is split after \x7f because E is a hex digit and would be taken into the escape. The
// 7 bytes and 57 zeros make 64.
const std::string elf_bytes = std::string("\x7f"
                                          "ELF\x02\x01\x01",
                                          7) +
                              std::string(57, '\0');

// Filled in at program start from the strings above. Objects in one file are initialised in order
// of definition, so those strings must stay above this table.
const live_case live_cases[] = {
    {"record_of_gzip", gzip_bytes, "record", 1,
     "touchpanel record: standard input is gzip-compressed data (unpack it first: zcat - | "
     "touchpanel ...), not a recording; no record had come, so nothing was saved in "},
    {"watch_of_gzip", gzip_bytes, "watch", 1,
     "touchpanel watch: standard input is gzip-compressed data"},
    {"record_of_evemu", evemu_text, "record", 1,
     "touchpanel record: standard input is an evemu recording (evdev events): convert it with "
     "touchpanel import - RECORDING"},
    {"watch_of_evemu", evemu_text, "watch", 1,
     "touchpanel watch: standard input is an evemu recording (evdev events)"},
    {"record_of_evtest", evtest_text, "record", 1,
     "touchpanel record: standard input is evtest output (evdev events): convert it with "
     "touchpanel import - RECORDING"},
    {"watch_of_evtest", evtest_text, "watch", 1,
     "touchpanel watch: standard input is evtest output (evdev events)"},
    {"record_of_libinput", libinput_text, "record", 1,
     "touchpanel record: standard input is a libinput record file (evdev events)"},
    {"watch_of_libinput", libinput_text, "watch", 1,
     "touchpanel watch: standard input is a libinput record file (evdev events)"},
    {"record_of_a_program", elf_bytes, "record", 1,
     "touchpanel record: standard input is an ELF program, not a recording"},
    {"record_of_a_guided_run_with_a_bad_mark", run_start(5, 20000, 1e300), "record", 1,
     "touchpanel record: standard input: the mark at byte 16 (entry 1): its run's largest error "
     "that passes is 1e+300 px, not 0 to 400"},
    {"watch_of_a_guided_run_with_a_bad_mark", run_start(5, 20000, 1e300), "watch", 1,
     "touchpanel watch: standard input: the mark at byte 16 (entry 1): its run's largest error "
     "that passes is 1e+300 px"},
    {"record_of_a_guided_run", first_target_taken(), "record", 0,
     "touchpanel record: standard input is a guided recording (touchtargets --output), not a "
     "device: its records are copied with the times they were recorded at (its marks are not: "
     "cp keeps the run whole)\ntouchpanel record: 14 records in 0.20 s"},
    {"watch_of_a_guided_run", first_target_taken(), "watch", 0, "",
     "     13    0.200     0   200   200     0       not pressed\n"},
};

// Uses WithParamInterface, not TestWithParam, because the fixture already derives from
// testing::Test and a second copy of that base would be ambiguous.
class guided_live_readers : public guided_commands, public testing::WithParamInterface<live_case>
{
};

TEST_P(guided_live_readers, tell_each_form_through_a_pipe)
{
    const live_case &c = GetParam();
    const std::string input = folder + "/input", output = folder + "/out.tps";
    write_whole_file(input, c.bytes);
    // Compared as a std::string; two char pointers would be compared by address.
    const bool record = std::string(c.command) == "record";
    // After the script, "sh" becomes $0, then input is $1, the program $2 and output $3, which the
    // watch script leaves unused. Passing the paths as arguments keeps the shell from parsing
    // them. A pipeline's status is that of its last command, so the status checked below is
    // touchpanel's, not cat's.
    std::vector<std::string> words = {"sh",
                                      "-c",
                                      record ? "cat \"$1\" | exec \"$2\" record - \"$3\""
                                             : "cat \"$1\" | exec \"$2\" watch -",
                                      "sh",
                                      input,
                                      touchpanel_binary,
                                      output};
    command_result result = run_command(words, 30000);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_NE(result.output.find(c.shown), std::string::npos) << result.output;
    if (!record)
        return;
    // Holds both ways: a successful record must leave the file, and a refused one must not.
    EXPECT_EQ(file_exists(output), c.status == 0) << "a refused stream left " << output;
    if (c.status != 0)
        return;
    // The guided run's records, as a timed recording.
    recording copied, read_as_file;
    std::string error;
    ASSERT_TRUE(load_recording(output, 10000, copied, error)) << error;
    ASSERT_TRUE(load_recording(input, 10000, read_as_file, error)) << error;
    // Must be an ASSERT: the loop indexes both lists by the size of the first, and would read past
    // the end of a shorter second one.
    ASSERT_EQ(copied.records.size(), read_as_file.records.size());
    // Equal times show that the copy kept the times in the guided run, not the moments at which
    // the bytes came through the pipe.
    for (size_t r = 0; r < copied.records.size(); ++r)
        EXPECT_EQ(copied.records[r].time_us, read_as_file.records[r].time_us) << r;
}

INSTANTIATE_TEST_SUITE_P(forms, guided_live_readers, testing::ValuesIn(live_cases),
                         [](const testing::TestParamInfo<live_case> &info) {
                             return std::string(info.param.what);
                         });

// --- names in a recording's text ---

TEST_F(guided_commands, a_name_with_a_newline_puts_no_record_into_a_dump)
{
    // The name holds a record line of its own; dumped raw into the heading
    // it would be read back as one.
    const std::string name = folder + "/evil\n5 400 2000 2000 0\n.tps";
    write_whole_file(name, read_whole_file(kept_recording));
    const std::string text = folder + "/evil.txt";
    command_result dumped = run_command({touchpanel_binary, "dump", name, text});
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    const std::string dump = read_whole_file(text);
    // Each newline in the name must appear as the four characters \x0a, which keeps the whole
    // heading on one comment line.
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "# touchpanel text recording: " + folder +
                                                   "/evil\\x0a5 400 2000 2000 0\\x0a.tps, a "
                                                   "timed recording");
    recording kept, read_back;
    std::string error;
    ASSERT_TRUE(load_recording(kept_recording, 10000, kept, error)) << error;
    ASSERT_TRUE(load_recording(text, 10000, read_back, error)) << error;
    // Had the name's "5 400 2000 2000 0" landed on a line of its own, the text would read back
    // with one record too many.
    EXPECT_EQ(read_back.records.size(), kept.records.size());
    // A backslash is doubled, so that an escape in the name reads as itself.
    EXPECT_EQ(escaped_name("a\\x0a\tb"), "a\\\\x0a\\x09b");
}

TEST_F(guided_commands, a_name_with_a_newline_is_one_line_in_every_report)
{
    // A report that begins with the recording's name must not be given a
    // line of the name's making: a script reading check's verdict line would
    // take the second line for another file's.
    const std::string name = folder + "/evil\nother.tps: PASS\n.tps";
    write_whole_file(name, read_whole_file(kept_recording));
    const std::string shown = folder + "/evil\\x0aother.tps: PASS\\x0a.tps";
    const struct {
        std::vector<std::string> words;
        std::string first_line;
    } cases[] = {
        {{"check", name}, shown + ": PASS"},
        {{"stats", name}, shown + ": a timed recording"},
        {{"compare", name, name}, "  A is " + shown + ", B is"},
    };
    for (const auto &each : cases) {
        std::vector<std::string> command = {touchpanel_binary};
        command.insert(command.end(), each.words.begin(), each.words.end());
        command_result run = run_command(command);
        // Cuts the output to its first line and then to the expected length, so the line may
        // continue after the part given.
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')).substr(0, each.first_line.size()),
                  each.first_line)
            << each.words[0] << ": " << run.output;
        // Searches the whole output, so a raw newline from the name is caught on later lines too.
        EXPECT_EQ(run.output.find("\nother.tps"), std::string::npos) << each.words[0];
    }
}

} // namespace
