// touchpanel as a person types it, typos and all: for each command line the
// exit status, the first line on standard error, and what is on disk
// afterwards. Nothing but the outputs asked for may appear, no temporary
// file may be left, and every file that was there is unchanged byte for
// byte unless it was the output asked to be replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "case_name.h"
#include "command_runner.h"
#include "panel_fifo.h"
#include "recording.h"
#include "test_records.h"
#include "touchpanel_program.h"

namespace
{

// What the folder holds before each command line.
std::map<std::string, std::string> fixture_files()
{
    // Called to fill the folder and again after the command to compare, so it has to give the same
    // bytes each time. The recording is read from its own path and not from the copy in the
    // folder, which the command may have touched.
    std::string kept = read_whole_file(kept_recording);
    std::string plain;
    // Five records of 16 bytes, 80 in all: the first field runs 0, 400, 0, 400, 0 and the third
    // 2000 to 2004. The row that pipes s.raw into record expects "5 records in", so the count here
    // and that row go together.
    for (int i = 0; i < 5; ++i) {
        uint8_t bytes[16];
        encode_record((uint16_t)(i % 2 ? 400 : 0), 2075, (uint16_t)(2000 + i), 0, bytes);
        // The length is given because the record holds zero bytes, at which an append of a plain C
        // string would stop.
        plain.append((const char *)bytes, 16);
    }
    // Several rows quote figures from these files. cut.tps keeps 7 bytes for "7 of its 16 bytes
    // are there", text.txt has the two records that are reported lost, and 10^16 us in far.tps is
    // the 10000000000 s of its message, which at speed 0.001 becomes 10^13 s. The literal of
    // marked.txt is split after \xbf because the 0 that follows is a hex digit and would be read
    // into the escape; in colour.txt the [ ends the escape by itself.
    return {
        {"s.tps", kept},
        {"s.raw", plain},
        {"text.txt", "0 0 0 0 0\n10 400 2075 2075 0\n"},
        {"out.txt", "the only copy\n"},
        {"empty", ""},
        {"cut.tps", kept.substr(0, 7)},
        // A crafted time near 10^16 us, which at --speed 0.001 no clock reaches.
        {"far.tps", encode_recording({record_of(0, 0, 0, 0), record_of(10000000000000000, 0, 0, 0)},
                                     recording_timed)},
        // Text with a copied terminal colour code, and text with a byte-order mark.
        {"colour.txt", "0 0 0 0 0\n\x1b[0m10 400 2075 2075 0\n"},
        {"marked.txt", "\xef\xbb\xbf"
                       "0 0 0 0 0\n10 400 2075 2075 0\n"},
    };
}
// Kept apart from fixture_files because they have no bytes to compare: only their names are looked
// for afterwards. SetUp below makes dir.
const std::vector<std::string> fixture_others = {"dir", "panel"}; // a folder and a FIFO

// One row of the table, and one test. Rows are filled by position, so a field put in or moved
// shifts the values in the rows. The defaults let a row stop after first_error_line, and a row
// that needs a later field writes {} for those between.
struct command_line_case {
    // Goes into the test's name, where googletest takes letters, digits and underscores and wants
    // no name twice.
    const char *name;
    std::vector<std::string> words; // after touchpanel; {dir} is the folder
    // A 2 also switches on the checks for usage errors: one line on standard error and nothing on
    // standard output. A command killed by a signal gives 128 plus its number, so a crash by
    // SIGSEGV, 139, matches no row.
    int status;
    // Being a prefix, it can leave off the tail of a long message, as
    // mistyped_command_nearest_of_two leaves off the list of commands. It must not go past the
    // first newline, and "" asks for no error output at all, not merely an empty first line.
    const char *first_error_line;          // how standard error's first line starts ("": empty)
    // Names within the folder, not paths. A file made but not listed fails the row, and so does
    // one listed but not made; what is in it is not compared.
    std::vector<std::string> created = {}; // besides the fixture
    // Each must be a name from fixture_files, and its bytes must then differ from the fixture's: a
    // command that wrote the same bytes again would fail.
    std::vector<std::string> changed = {}; // fixture files that are outputs
    // Handed to run_command as it stands. NAME=value gives a variable a value; the row that
    // expects "DISPLAY is not set" lists the bare name DISPLAY.
    std::vector<std::string> environment = {};
    // The file comes through a pipe from cat, so the command sees neither a regular file nor a
    // terminal. Left null, the input is at its end at once, which dump_of_empty_standard_input
    // relies on.
    const char *standard_input = nullptr; // a fixture file piped in, else /dev/null
    // The rows that set it feed 3 records and give record --records 3. With --seconds 0 there is
    // no limit in time, and the count is what ends the recording.
    int records_fed = 0;                  // written into the FIFO first
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of the type. Without it a failure would show the raw bytes of the struct.
void PrintTo(const command_line_case &c, std::ostream *out)
{
    *out << c.name;
}

// Across the rows 0 is success, 2 a command line that is wrong in itself, and 1 a command line
// that can be read but not carried out: --max-error-px 400 gets as far as the missing recording
// and ends with 1, while 400.5 stops before it with 2. TOUCHPANEL_BINARY is joined to the text
// beside it by the compiler, so it has to stay a string literal.
const command_line_case cases[] = {
    // Commands.
    {"mistyped_command",
     {"dupm", "{dir}/s.tps"},
     2,
     "touchpanel: no command 'dupm' (did you mean 'dump'?); the commands are write, window, "
     "record, dump, play, plot, stats, check, compare, watch, import, calibrate, devices; try "
     "'touchpanel --help'"},
    {"mistyped_command_nearest_of_two",
     {"pla", "{dir}/panel", "{dir}/s.tps"},
     2,
     "touchpanel: no command 'pla' (did you mean 'play'?)"},
    {"no_command",
     {},
     2,
     "touchpanel: give a command (write, window, record, dump, play, plot, stats, check, compare, "
     "watch, import, calibrate, devices)"},
    {"old_writer_form",
     {"--once", "{dir}/new", "{dir}/text.txt"},
     2,
     "touchpanel: unknown option '--once': options come after the command"},
    {"help", {"--help"}, 0, ""},
    {"command_help", {"record", "--help"}, 0, ""},
    {"version", {"--version"}, 0, ""},
    // Usage errors: one line, the same status everywhere.
    {"unknown_option",
     {"dump", "--bogus", "{dir}/s.tps"},
     2,
     "touchpanel dump: unknown option '--bogus'; try 'touchpanel dump --help'"},
    {"option_of_another_command",
     {"dump", "--plain", "{dir}/s.tps"},
     2,
     "touchpanel dump: dump takes no --plain (its options: --rate, --force, --help, --version); "
     "try 'touchpanel dump --help'"},
    {"missing_value",
     {"record", "{dir}/panel", "{dir}/new.tps", "--records"},
     2,
     "touchpanel record: --records needs a value; try 'touchpanel record --help'"},
    {"bad_value",
     {"dump", "--rate", "0", "{dir}/s.tps"},
     2,
     "touchpanel dump: bad --rate '0': a whole number from 1 to 100000; try 'touchpanel dump "
     "--help'"},
    {"negative_value",
     {"play", "--speed", "-2", "{dir}/panel", "{dir}/s.tps"},
     2,
     "touchpanel play: bad --speed '-2': a number from 0.001 to 1000"},
    {"largest_value", {"stats", "--outlier-px", "100000", "{dir}/s.tps"}, 0, ""},
    // calibrate's --max-error-px: 400 is taken (and the missing run then
    // named), 400.5 is not.
    {"max_error_of_400",
     {"calibrate", "--max-error-px", "400", "--format", "tslib", "{dir}/missing.tps"},
     1,
     "touchpanel calibrate: {dir}/missing.tps: cannot open the recording"},
    {"max_error_over_400",
     {"calibrate", "--max-error-px", "400.5", "--format", "tslib", "{dir}/missing.tps"},
     2,
     "touchpanel calibrate: bad --max-error-px '400.5': a number from 0 to 400"},
    {"value_over_the_largest",
     {"stats", "--outlier-px", "100000.5", "{dir}/s.tps"},
     2,
     "touchpanel stats: bad --outlier-px '100000.5': a number from 0 to 100000"},
    {"value_with_two_points",
     {"play", "--stall-timeout", "1", "--speed", "1.2.3", "{dir}/panel", "{dir}/s.tps"},
     2,
     "touchpanel play: bad --speed '1.2.3': a number from 0.001 to 1000"},
    {"word_cut_short",
     {"import", "--pen-up", "la", "{dir}/missing.txt", "{dir}/new.tps"},
     2,
     "touchpanel import: bad --pen-up 'la': give it as X,Y, both whole numbers from 0 to 65535, "
     "or as 'last'"},
    {"too_many_arguments",
     {"dump", "{dir}/s.tps", "{dir}/new.txt", "{dir}/more.txt"},
     2,
     "touchpanel dump: too many arguments: give the recording, and at most one file to write the "
     "text to; try 'touchpanel dump --help'"},
    {"loop_and_once",
     {"write", "--loop", "--once", "{dir}/panel", "{dir}/text.txt"},
     2,
     "touchpanel write: --loop and --once exclude each other"},
    // Outputs.
    {"dump_onto_its_input",
     {"dump", "{dir}/s.tps", "{dir}/s.tps"},
     1,
     "touchpanel dump: will not write {dir}/s.tps: it is the input"},
    {"dump_onto_its_input_with_force",
     {"dump", "--force", "{dir}/s.tps", "{dir}/s.tps"},
     1,
     "touchpanel dump: will not write {dir}/s.tps: it is the input"},
    {"plot_onto_its_input",
     {"plot", "{dir}/s.tps", "{dir}/s.tps"},
     1,
     "touchpanel plot: will not write {dir}/s.tps: it is the input"},
    {"dump_over_a_file",
     {"dump", "{dir}/s.tps", "{dir}/out.txt"},
     1,
     "touchpanel dump: {dir}/out.txt exists: give --force to replace it"},
    {"dump_over_a_file_with_force",
     {"dump", "-f", "{dir}/s.tps", "{dir}/out.txt"},
     0,
     "",
     {},
     {"out.txt"}},
    {"dump_into_a_new_file", {"dump", "{dir}/s.tps", "{dir}/new.txt"}, 0, "", {"new.txt"}},
    {"dump_into_a_folder",
     {"dump", "--force", "{dir}/s.tps", "{dir}/dir"},
     1,
     "touchpanel dump: {dir}/dir is a folder"},
    {"dump_to_standard_output", {"dump", "{dir}/s.tps", "-"}, 0, ""},
    {"dump_of_standard_input", {"dump", "-"}, 0, "", {}, {}, {}, "s.tps"},
    {"plot_to_standard_output", {"plot", "{dir}/s.tps", "-"}, 0, ""},
    {"plot_over_a_file",
     {"plot", "{dir}/s.tps", "{dir}/out.txt"},
     1,
     "touchpanel plot: {dir}/out.txt exists: give --force to replace it"},
    {"record_over_a_file",
     {"record", "--records", "3", "{dir}/panel", "{dir}/out.txt"},
     1,
     "touchpanel record: {dir}/out.txt exists: give --force to replace it",
     {},
     {},
     {},
     nullptr,
     3},
    {"record_with_no_limits_but_the_records",
     {"record", "--records", "3", "--seconds", "0", "{dir}/panel", "{dir}/new.tps"},
     0,
     "touchpanel record: 3 records in",
     {"new.tps"},
     {},
     {},
     nullptr,
     3},
    {"record_from_standard_input_into_standard_output",
     {"record", "--plain", "-", "-"},
     0,
     "touchpanel record: 5 records in",
     {},
     {},
     {},
     "s.raw"},
    // Inputs.
    {"dump_of_a_folder",
     {"dump", "{dir}/dir"},
     1,
     "touchpanel dump: {dir}/dir is a folder, not a recording"},
    {"dump_of_an_empty_file",
     {"dump", "{dir}/empty"},
     1,
     "touchpanel dump: {dir}/empty is empty: no record in it"},
    {"dump_of_empty_standard_input",
     {"dump", "-"},
     1,
     "touchpanel dump: standard input is empty: no record in it"},
    {"dump_of_a_program",
     {"dump", TOUCHPANEL_BINARY},
     1,
     "touchpanel dump: " TOUCHPANEL_BINARY " is an ELF program, not a recording"},
    {"plot_of_a_cut_header",
     {"plot", "{dir}/cut.tps", "{dir}/new.png"},
     1,
     "touchpanel plot: {dir}/cut.tps: the header of a timed recording, cut short: 7 of its 16 "
     "bytes are there"},
    {"play_of_a_missing_file",
     {"play", "{dir}/panel", "{dir}/missing.tps"},
     1,
     "touchpanel play: {dir}/missing.tps: cannot open the recording: No such file or directory"},
    {"write_of_a_recording_as_a_script",
     {"write", "--once", "{dir}/panel", "{dir}/s.tps"},
     1,
     "touchpanel write: {dir}/s.tps is not text, so not a script"},
    {"write_of_an_empty_script",
     {"write", "--once", "{dir}/panel", "{dir}/empty"},
     1,
     "touchpanel write: {dir}/empty is empty: a script has one record a line"},
    // Devices.
    {"write_into_a_missing_device",
     {"write", "--once", "{dir}/nothere", "{dir}/text.txt"},
     1,
     "touchpanel write: cannot use {dir}/nothere: No such file or directory (make the stand-in "
     "panel's FIFO first"},
    {"write_into_a_regular_file",
     {"write", "--once", "{dir}/s.tps", "{dir}/text.txt"},
     1,
     "touchpanel write: {dir}/s.tps is a regular file, not a device"},
    {"play_into_a_regular_file",
     {"play", "{dir}/out.txt", "{dir}/s.tps"},
     1,
     "touchpanel play: {dir}/out.txt is a regular file, not a device"},
    {"play_into_a_folder",
     {"play", "{dir}/dir", "{dir}/s.tps"},
     1,
     "touchpanel play: {dir}/dir is a folder, not a device"},
    {"record_from_a_regular_file",
     {"record", "{dir}/s.tps", "{dir}/new.tps"},
     1,
     "touchpanel record: {dir}/s.tps is a regular file, not a device"},
    // Records left in a FIFO that nobody reads are lost when it closes.
    {"write_making_its_fifo_that_nobody_reads",
     {"write", "--once", "--rate", "0", "--stall-timeout", "1", "--make-fifo", "{dir}/made",
      "{dir}/text.txt"},
     1,
     "touchpanel write: nobody read the last 2 records from {dir}/made in 1 s: they are lost",
     {"made"}},
    {"play_into_a_fifo_that_nobody_reads",
     {"play", "--stall-timeout", "1", "{dir}/panel", "{dir}/text.txt"},
     1,
     "touchpanel play: nobody read the last 2 records from {dir}/panel in 1 s: they are lost"},
    {"play_of_a_time_no_clock_reaches",
     {"play", "--speed", "0.001", "{dir}/panel", "{dir}/far.tps"},
     1,
     "touchpanel play: {dir}/far.tps lasts 10000000000 s, which at --speed 0.001 would take "
     "longer than can be waited for"},
    // Text with a stray control byte is text, and the line is named.
    {"dump_of_text_with_a_colour_code",
     {"dump", "{dir}/colour.txt"},
     1,
     "touchpanel dump: {dir}/colour.txt:2: a control byte (0x1b) in the line"},
    {"write_of_a_script_with_a_colour_code",
     {"write", "--once", "{dir}/panel", "{dir}/colour.txt"},
     1,
     "touchpanel write: {dir}/colour.txt:2: a control byte (0x1b) in the line"},
    {"dump_of_text_with_a_byte_order_mark", {"dump", "{dir}/marked.txt"}, 0, ""},
    {"dump_to_a_new_file_in_dev",
     {"dump", "{dir}/s.tps", "/dev/touchpanel-test-dump.txt"},
     1,
     "touchpanel dump: will not make a file in /dev"},
    {"dump_to_a_new_file_in_a_folder_of_dev",
     {"dump", "{dir}/s.tps", "/dev/pts/touchpanel-test-dump.txt"},
     1,
     "touchpanel dump: will not make a file in /dev/pts"},
    // A name as long as a name may be: the temporary file gets a short one.
    {"dump_to_a_name_of_250_bytes",
     {"dump", "{dir}/s.tps", "{dir}/" + std::string(250, 'n')},
     0,
     "",
     {std::string(250, 'n')}},
    {"record_of_a_timed_recording_piped_in",
     {"record", "-", "{dir}/copy.tps"},
     0,
     "touchpanel record: standard input is a timed recording, not a device: its records are "
     "copied with the times they were recorded at",
     {"copy.tps"},
     {},
     {},
     "s.tps"},
    {"write_to_standard_output", {"write", "--once", "--rate", "0", "-", "{dir}/text.txt"}, 0, ""},
    {"window_without_a_display",
     {"window", "{dir}/panel"},
     1,
     "touchpanel window: no display: DISPLAY is not set",
     {},
     {},
     {"DISPLAY", "SDL_VIDEODRIVER"}},
    {"window_with_a_display_that_is_not_there",
     {"window", "{dir}/panel"},
     1,
     "touchpanel window: cannot open the display :9999 (DISPLAY)",
     {},
     {},
     {"DISPLAY=:9999", "SDL_VIDEODRIVER"}},
    {"window_with_missing_buttons",
     {"window", "--buttons", "{dir}/nothere", "{dir}/panel"},
     1,
     "touchpanel window: cannot use {dir}/nothere: No such file or directory",
     {},
     {},
     {"SDL_VIDEODRIVER=dummy"}},
};

std::string first_line(const std::string &text)
{
    // With no newline find gives npos and substr returns the whole text, so an unfinished line and
    // an empty text come through unchanged.
    return text.substr(0, text.find('\n'));
}

// The records fed to the commands that read the panel.
touch_sample rising_y(int i)
{
    return sample_of(400, 2000, (uint16_t)(2000 + i));
}

// SetUp runs again for every value of the table, so each row starts from the full set of fixture
// files and must not count on what another row has written.
class touchpanel_command_line : public panel_fifo_test,
                                public testing::WithParamInterface<command_line_case>
{
  protected:
    void SetUp() override
    {
        panel_fifo_test::SetUp();
        for (const auto &file : fixture_files())
            write_whole_file(folder + "/" + file.first, file.second);
        // mkdir fails if the folder is already there, and a fatal failure in SetUp keeps the test
        // itself from running.
        ASSERT_EQ(mkdir((folder + "/dir").c_str(), 0755), 0);
    }
};

// The FIFO is fed before the command starts, so the records are waiting for it. The folder is
// looked at only once the command has ended, so a temporary file still in use is not taken for one
// left behind.
TEST_P(touchpanel_command_line, ends_as_expected_and_leaves_only_what_was_asked_for)
{
    const command_line_case &c = GetParam();
    feed(c.records_fed, rising_y);
    std::vector<std::string> words = {touchpanel_binary};
    for (const std::string &word : c.words)
        words.push_back(filled_in(word));
    if (c.standard_input != nullptr) {
        // The shell takes the file's path as $0 and touchpanel with its words as "$@", so a word
        // with a space in it stays one word. touchpanel is last in the pipeline, so its exit
        // status is the one the shell returns.
        words.insert(words.begin(),
                     {"sh", "-c", "cat \"$0\" | exec \"$@\"", folder + "/" + c.standard_input});
    }
    // The rows that wait for a reader give a stall timeout of 1 s, far below these 30 s, so
    // running out of time points to a command that hangs.
    command_result result = run_command(words, 30000, c.environment);
    ASSERT_TRUE(result.finished) << "still running after 30 s";
    EXPECT_EQ(result.status, c.status) << result.errors;
    std::string expected = filled_in(c.first_error_line);
    if (expected.empty()) {
        EXPECT_EQ(result.errors, "");
    } else {
        EXPECT_EQ(first_line(result.errors).substr(0, expected.size()), expected)
            << "standard error:\n"
            << result.errors;
    }
    if (c.status == 2) {
        // The first newline must be the last character, which rules out both a second line and a
        // missing line end. An empty text would pass, as npos and size() - 1 are then the same
        // number, but the check of the first line has already failed by then.
        EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1)
            << "a usage error is one line:\n"
            << result.errors;
        EXPECT_EQ(result.output, "") << "a usage error prints no help";
    }

    std::vector<std::string> expected_names = fixture_others;
    for (const auto &file : fixture_files())
        expected_names.push_back(file.first);
    expected_names.insert(expected_names.end(), c.created.begin(), c.created.end());
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(folder_entries(folder), expected_names) << "what is in the folder afterwards";
    for (const auto &file : fixture_files()) {
        if (std::find(c.changed.begin(), c.changed.end(), file.first) != c.changed.end()) {
            EXPECT_NE(read_whole_file(folder + "/" + file.first), file.second) << file.first;
        } else {
            // A plain comparison inside EXPECT_TRUE keeps the bytes of a binary recording out of
            // the failure message, where EXPECT_EQ would print them.
            EXPECT_TRUE(read_whole_file(folder + "/" + file.first) == file.second)
                << file.first << " has changed";
        }
    }
}

// case_name is told which member to read, so that a test is listed under its row's name and can be
// picked with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_command_line, testing::ValuesIn(cases),
                         case_name<command_line_case>{&command_line_case::name});

} // namespace
