// touchpanel compare as a user runs it: the figures of two recordings side
// by side with the change of each, both verdicts, an exit status that says
// whether B is worse, and both drawn over each other with --plot.
#include <gtest/gtest.h>

#include "command_runner.h"
#include "fault_recordings.h"
#include "recording.h"
#include "scratch_folder_test.h"
#include "test_records.h"
#include "touchpanel_program.h"

using namespace touchpanel;

namespace
{

// Works on a folder with the kept recording as good.tps and one made recording for each of the
// verdicts fail and marginal. compare is judged from outside, by its exit status and what it
// prints.
class compare_command : public scratch_folder_test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scratch_folder_test::SetUp());
        write_whole_file(folder + "/good.tps", read_whole_file(kept_recording));
        for (const fault_case &c : fault_cases) {
            // The first fault case of each verdict is taken and the rest are skipped by the
            // continue, so only a case just chosen is written to the folder.
            if (c.verdict == severity_fail && failing.empty())
                failing = folder + "/" + c.fault + ".tps";
            else if (c.verdict == severity_marginal && marginal.empty())
                marginal = folder + "/" + c.fault + ".tps";
            else
                continue;
            write_whole_file(folder + "/" + c.fault + ".tps",
                             encode_recording(c.make(), recording_timed));
        }
    }
    // A hold with jumps, `times` times over 10 s apart (as many failing
    // notes), written to the folder; its path.
    std::string holds_with_jumps(int times)
    {
        // The copies are shifted by 0, 10, 20 s and so on: with times at 3 the last begins 20 s
        // after the first. The case is looked up by its name, so renaming it in fault_cases leaves
        // one empty and fails the check below.
        std::vector<timed_record> one, holds;
        for (const fault_case &c : fault_cases)
            if (std::string(c.fault) == "a_still_pen_with_two_spikes")
                one = c.make();
        EXPECT_FALSE(one.empty());
        for (int t = 0; t < times; ++t)
            for (const timed_record &r : one) {
                timed_record moved = r;
                // Widened before the product, as an int would overflow from t = 215 on.
                moved.time_us += (int64_t)t * 10000000;
                holds.push_back(moved);
            }
        // The name carries the count, so recordings with different counts lie side by side in one
        // test.
        const std::string path = folder + "/holds_" + std::to_string(times) + ".tps";
        write_whole_file(path, encode_recording(holds, recording_timed));
        return path;
    }
    // Each stays empty if no fault case has its verdict, which the first test checks before it
    // uses them.
    std::string failing, marginal;
};

// Only a step down from A to B gives 3; a step up or no step gives 0. So good against marginal is
// 3 although B does not fail, and failing against itself is 0, because the status speaks of the
// change and not of the state of B.
TEST_F(compare_command, exits_3_only_when_b_is_worse_by_verdict)
{
    ASSERT_FALSE(failing.empty());
    ASSERT_FALSE(marginal.empty());
    const std::string good = folder + "/good.tps";
    struct {
        std::string a, b;
        int status;
        const char *change;
    } cases[] = {
        {good, failing, 3, "worse"},      {failing, good, 0, "better"},
        {good, good, 0, "same"},          {marginal, failing, 3, "worse"},
        {good, marginal, 3, "worse"},     {failing, failing, 0, "same"},
        {failing, marginal, 0, "better"},
    };
    for (const auto &c : cases) {
        command_result compared = run_command({touchpanel_binary, "compare", c.a, c.b});
        EXPECT_EQ(compared.status, c.status) << c.a << " " << c.b << compared.errors;
        EXPECT_EQ(compared.errors, "");
        // The space and the newline make the word stand last in its line.
        EXPECT_NE(compared.output.find(std::string(" ") + c.change + "\n"), std::string::npos)
            << compared.output;
    }
}

TEST_F(compare_command, a_failing_unit_much_worse_at_the_same_verdict_is_worse)
{
    // A: one hold with jumps. B: that hold 30 times over, 21 notes, the
    // last counting 10 more holds: 30 failing notes, twice A's and 3 more.
    // C: that hold 3 times: 3 notes, short of 3 more than A's 1.
    const std::string a = holds_with_jumps(1), b = holds_with_jumps(30), c = holds_with_jumps(3);
    // Both sides are FAIL, so the number of failing notes decides: 30 is over both 2 x 1 and 1 +
    // 3, while the 3 of the second run are over 2 but short of 4.
    command_result much = run_command({touchpanel_binary, "compare", a, b});
    EXPECT_EQ(much.status, 3) << much.output << much.errors;
    char line[160];
    // The columns are part of what is checked: a name 18 wide set to the left, then three fields
    // of 14 set to the right. With the indent, the gaps and the newline that is 66 characters,
    // well within the buffer.
    snprintf(line, sizeof line, "  %-18s %14s %14s %14s\n", "verdict", "FAIL", "FAIL", "worse");
    EXPECT_NE(much.output.find(line), std::string::npos) << much.output;
    snprintf(line, sizeof line, "  %-18s %14d %14d %14s\n", "failing notes", 1, 30, "+29");
    EXPECT_NE(much.output.find(line), std::string::npos) << much.output;
    command_result little = run_command({touchpanel_binary, "compare", a, c});
    EXPECT_EQ(little.status, 0) << little.output << little.errors;
}

TEST_F(compare_command, more_notes_are_worse_from_twice_as_many_and_3_more)
{
    // The hold with jumps `a` and `b` times over: as many failing notes.
    // Each part of the rule from just inside and just outside: 4 against 1
    // is 3 more, 7 against 4 short of twice as many, 8 against 4 twice.
    struct {
        // How often the hold is repeated, and so also the number expected in the row of failing
        // notes.
        int a, b;
        int status;
        const char *change;
    } cases[] = {
        {1, 4, 3, "worse"},
        {4, 7, 0, "same"},
        {4, 8, 3, "worse"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " against " + std::to_string(c.b));
        command_result compared = run_command(
            {touchpanel_binary, "compare", holds_with_jumps(c.a), holds_with_jumps(c.b)});
        EXPECT_EQ(compared.status, c.status) << compared.output << compared.errors;
        char line[160];
        snprintf(line, sizeof line, "  %-18s %14s %14s %14s\n", "verdict", "FAIL", "FAIL",
                 c.change);
        EXPECT_NE(compared.output.find(line), std::string::npos) << compared.output;
        snprintf(line, sizeof line, "  %-18s %14d %14d %14s\n", "failing notes", c.a, c.b,
                 ("+" + std::to_string(c.b - c.a)).c_str());
        EXPECT_NE(compared.output.find(line), std::string::npos) << compared.output;
    }
}

TEST_F(compare_command, shows_each_figure_of_both_with_its_change_and_both_verdicts)
{
    const std::string good = folder + "/good.tps";
    command_result compared = run_command({touchpanel_binary, "compare", good, failing});
    // The expected numbers are worked out here from the same files, so a changed recording needs
    // no change in the test. That holds only while compare uses the same default settings.
    recording a = load(good), b = load(failing);
    recording_stats sa = figures_of(a.records, recording_timed, figure_settings());
    recording_stats sb = figures_of(b.records, recording_timed, figure_settings());
    char line[160];
    // to_string writes the minus sign but no plus, so that is added by hand: 80 against 100
    // records gives +20, 100 against 80 gives -20, and equal counts give 0. The casts are needed
    // because a size_t difference would wrap instead of going below zero.
    snprintf(line, sizeof line, "  %-18s %14zu %14zu %14s\n", "records", sa.records, sb.records,
             ((sb.records > sa.records ? "+" : "") +
              std::to_string((long long)sb.records - (long long)sa.records))
                 .c_str());
    EXPECT_NE(compared.output.find(line), std::string::npos) << line << compared.output;
    snprintf(line, sizeof line, "  %-18s %14s %14s %14s\n", "verdict", "PASS", "FAIL", "worse");
    EXPECT_NE(compared.output.find(line), std::string::npos) << compared.output;
    EXPECT_NE(compared.output.find("  A, " + good + ": PASS\n"), std::string::npos)
        << compared.output;
    // FAIL is followed by a colon and more text, where PASS ends its line.
    EXPECT_NE(compared.output.find("  B, " + failing + ": FAIL: "), std::string::npos)
        << compared.output;
}

TEST_F(compare_command, says_what_is_wrong)
{
    const std::string good = folder + "/good.tps";
    // A missing argument and standard input given twice are usage errors and end with 2, while a
    // recording that cannot be opened and --plot with standard input end with 1. said may be any
    // part of the message.
    struct {
        std::vector<std::string> words;
        int status;
        const char *said;
    } cases[] = {
        {{"compare", good}, 2, "too few arguments: give two recordings"},
        {{"compare", "-", "-"}, 2, "standard input can be only one"},
        {{"compare", good, folder + "/none.tps"}, 1, "none.tps: cannot open the recording"},
        {{"compare", "--plot", folder + "/p.png", "-", good},
         1,
         "--plot reads each recording twice"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = {touchpanel_binary};
        words.insert(words.end(), c.words.begin(), c.words.end());
        command_result result = run_command(words);
        EXPECT_EQ(result.status, c.status) << result.errors;
        // rfind from position 0 can match only at the very start, so this asks that the text begin
        // with the command's name.
        EXPECT_EQ(result.errors.rfind("touchpanel compare: ", 0), 0u) << result.errors;
        EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
        EXPECT_EQ(result.output, "");
    }
}

TEST_F(compare_command, draws_both_into_a_picture_and_keeps_an_existing_one)
{
    const std::string good = folder + "/good.tps", picture = folder + "/both.png";
    command_result drawn =
        run_command({touchpanel_binary, "compare", "--plot", picture, good, failing});
    // The 3 is the verdict on B, just as without --plot: a picture drawn well does not turn it
    // into 0.
    EXPECT_EQ(drawn.status, 3) << drawn.errors;
    std::string png = read_whole_file(picture);
    // Fatal, because substr throws when its start lies beyond the end of the text. The letters are
    // looked for from byte 1 since a PNG file begins with the byte 0x89.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    // The same command once more: the picture that is now there ends it with 1, where the first
    // run gave 3.
    command_result again =
        run_command({touchpanel_binary, "compare", "--plot", picture, good, failing});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.errors.find("--force"), std::string::npos) << again.errors;
    EXPECT_EQ(again.output, "") << "nothing compared when the picture cannot be written";
    EXPECT_EQ(read_whole_file(picture), png);
    // A and B are swapped here, so that success shows as 0; in the first order a replaced picture
    // would still have come with a 3.
    command_result forced =
        run_command({touchpanel_binary, "compare", "--force", "--plot", picture, failing, good});
    EXPECT_EQ(forced.status, 0) << forced.errors;
}

} // namespace
