// Recordings of real panels from public threads (tests/touchpanel/real/,
// whose README gives each one's source and truth), judged as a technician
// would: evdev forms through touchpanel import first, then check and
// stats --json of the result.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "command_runner.h"
#include "scratch_folder_test.h"
#include "touchpanel_program.h"

namespace
{

using nlohmann::json;

// TOUCHPANEL_REAL comes from the build as a string literal. It is used as a folder without a
// closing slash, because the test adds "/" before the file name.
const std::string real = TOUCHPANEL_REAL;

struct real_case {
    const char *name;
    const char *file;
    // These words go between "import" and the file names, so a row with evdev false has no use for
    // them.
    std::vector<std::string> import_options; // imported when not empty or evdev
    bool evdev;
    const char *verdict;            // as check prints it, before the reasons
    std::vector<std::string> codes; // found at marginal or fail
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of real_case.
// Without it a failing case would be listed as raw bytes.
void PrintTo(const real_case &c, std::ostream *out)
{
    *out << c.name;
}

// The codes of a row may stand in any order, because the test sorts both lists before it compares
// them. The list must be complete, though: a marginal or fail finding that is not named here fails
// the case.
const real_case real_cases[] = {
    // Its pause within the press is a still finger (an evdev recording): no gap.
    {"egalax_still_press", "kivy_3302_egalax.evtest", {}, true, "MARGINAL", {"no_calibration"}},
    {"ads7846_press_too_short_to_grade",
     "flutter_pi_212_ads7846.evtest",
     {},
     true,
     "MARGINAL",
     {"no_calibration"}},
    {"egalax_repeating_press", "tslib_84_egalax.evtest", {}, true, "MARGINAL", {"no_calibration"}},
    {"three_m_press", "tslib_120_3m.evtest", {}, true, "MARGINAL", {"no_calibration"}},
    {"penmount_press_and_release_in_one_frame",
     "tslib_21_penmount.evtest",
     {"--keep-raw"},
     true,
     "MARGINAL",
     {"press_release_together"}},
    {"leaps_as_the_pressure_drops",
     "tslib_38_low_pressure.txt",
     {},
     false,
     "FAIL",
     {"low_pressure_jumps", "no_calibration"}},
    {"goodix_without_release",
     "tslib_152_no_release.txt",
     {},
     false,
     "MARGINAL",
     {"no_calibration"}},
    {"release_with_a_position", "tslib_152_release.txt", {}, false, "FAIL", {"large_offset"}},
    {"a_healthy_tap_lifted_at_0_0", "tslib_33_raw_tap.txt", {}, false, "PASS", {}},
    {"phantom_readings_at_the_rail",
     "xpt2046_phantom.txt",
     {},
     false,
     "FAIL",
     {"noise", "rail", "no_calibration"}},
};

// WithParamInterface adds only the parameter. testing::Test already comes in through
// scratch_folder_test, and TestWithParam would bring it in a second time.
class real_panels : public scratch_folder_test, public testing::WithParamInterface<real_case>
{
};

TEST_P(real_panels, are_judged_as_their_owners_report)
{
    const real_case &c = GetParam();
    std::string recording = real + "/" + c.file;
    if (c.evdev) {
        std::vector<std::string> words = {touchpanel_binary, "import"};
        words.insert(words.end(), c.import_options.begin(), c.import_options.end());
        // The source has to be pushed before recording is pointed at the imported file. From then
        // on check and stats read the import's result, and the path expected at the start of
        // check's output is that one too.
        words.push_back(recording);
        recording = folder + "/imported.tps";
        words.push_back(recording);
        command_result imported = run_command(words);
        ASSERT_EQ(imported.status, 0) << imported.errors;
    }
    command_result checked = run_command({touchpanel_binary, "check", recording});
    ASSERT_TRUE(checked.finished);
    std::string verdict = c.verdict;
    // Status 3 stands for FAIL alone, and PASS and MARGINAL both end with 0. The status cannot
    // tell those two apart, so the next line looks for the verdict word at the very start of the
    // output.
    EXPECT_EQ(checked.status, verdict == "FAIL" ? 3 : 0) << checked.output << checked.errors;
    EXPECT_EQ(checked.output.find(recording + ": " + verdict), 0u) << checked.output;

    command_result stats = run_command({touchpanel_binary, "stats", "--json", recording});
    ASSERT_EQ(stats.status, 0) << stats.errors;
    json figures = json::parse(stats.output);
    // Findings of severity "info" are passed over and each code is kept once, however many
    // findings carry it. Two "noise" findings and one "rail" give just noise and rail.
    std::vector<std::string> found;
    for (const json &finding : figures["findings"])
        if (finding["severity"] != "info" &&
            std::find(found.begin(), found.end(), finding["code"]) == found.end())
            found.push_back(finding["code"]);
    std::vector<std::string> want = c.codes;
    std::sort(found.begin(), found.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want) << checked.output;
}

INSTANTIATE_TEST_SUITE_P(recordings, real_panels, testing::ValuesIn(real_cases),
                         [](const testing::TestParamInfo<real_case> &info) {
                             // gtest takes only letters, digits and underscores here and wants
                             // each name once, which is why the table's names are written that
                             // way.
                             return std::string(info.param.name);
                         });

} // namespace
