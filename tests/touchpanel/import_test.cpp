// Other tools' recordings of evdev events (evemu-record, libinput record,
// evtest) through touchpanel import, as a user runs it: the records of the
// small files in imports/, whose figures are worked out by hand in the
// comments; the refusals; the other commands naming such a file for what
// it is; and the help and text refusals beside them.
#include <gtest/gtest.h>

#include "case_name.h"
#include "command_runner.h"
#include "recording.h"
#include "touchpanel_program.h"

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
};

void PrintTo(const import_case &c, std::ostream *out)
{
    *out << c.name;
}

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
const import_case import_cases[] = {
    {"evemu_scaled",
     "tap.evemu",
     {},
     {{0, 40, 575, 2075},
      {10000, 40, 583, 2075},
      {30000, 0, 200, 200},
      {40000, 10, 3950, 208},
      {40000, 0, 200, 200}}},
    {"evemu_pen_up_last",
     "tap.evemu",
     {"--pen-up", "last"},
     {{0, 40, 575, 2075},
      {10000, 40, 583, 2075},
      {30000, 0, 583, 2075},
      {40000, 10, 3950, 208},
      {40000, 0, 3950, 208}}},
    {"evemu_pen_up_given",
     "tap.evemu",
     {"--pen-up", "0,0"},
     {{0, 40, 575, 2075},
      {10000, 40, 583, 2075},
      {30000, 0, 0, 0},
      {40000, 10, 3950, 208},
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
     {{0, 255, 950, 950},
      {16000, 255, 952, 950},
      {24000, 255, 3575, 3575},
      {1000000, 0, 200, 200}}},
    {"evtest_pressure_only",
     "pressure.evtest",
     {"--pen-up", "last"},
     {{0, 50, 400, 1100}, {10000, 50, 410, 1100}, {20000, 0, 410, 1100}}},
};

class touchpanel_import : public testing::TestWithParam<import_case>
{
  protected:
    std::string folder;
    void SetUp() override
    {
        folder = make_scratch_folder("import");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        remove_folder(folder);
    }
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

    recording imported;
    std::string error;
    ASSERT_TRUE(load_recording(folder + "/out.tps", 10000, imported, error)) << error;
    EXPECT_EQ(imported.format, recording_timed);
    ASSERT_EQ(imported.records.size(), c.records.size());
    for (size_t i = 0; i < c.records.size(); ++i) {
        touch_sample got = record_sample(imported.records[i]);
        const expected_record &want = c.records[i];
        EXPECT_EQ(imported.records[i].time_us, want.time_us) << "record " << i;
        EXPECT_EQ(got.pressure, want.pressure) << "record " << i;
        EXPECT_EQ(got.x, want.x) << "record " << i;
        EXPECT_EQ(got.y, want.y) << "record " << i;
        EXPECT_EQ(got.pad, 0) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_import, testing::ValuesIn(import_cases),
                         case_name<import_case>{&import_case::name});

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
     "recording.tps is already a recording (timed or plain)"},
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
    EXPECT_TRUE(folder_entries(folder).empty()) << testing::PrintToString(folder_entries(folder));
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_import, touchpanel_refusal, testing::ValuesIn(refusal_cases),
                         case_name<refusal_case>{&refusal_case::name});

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
