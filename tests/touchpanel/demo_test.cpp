// The README's run command without a display: it must show the demo on a
// virtual screen, save a screenshot of it, say where, and end cleanly,
// leaving nothing running and nothing behind.
#include <gtest/gtest.h>

#include <set>

#include "case_name.h"
#include "command_runner.h"
#include "harness.h"
#include "recording.h"
#include "utility_mapping.h"

namespace
{

// Every status line that playing `path` can put on the screen.
std::set<std::string> screens_of(const std::string &path)
{
    recording demo;
    std::string error;
    EXPECT_TRUE(load_recording(path, 10000, demo, error)) << error;
    std::set<std::string> texts = {"Touchscreen not pressed"};
    start_mapping_afresh();
    for (const timed_record &record : demo.records) {
        mapped_record shown = map_like_the_utility(record);
        if (shown.pressure != 0)
            texts.insert("X:" + std::to_string(shown.x) + ",Y:" + std::to_string(shown.y) +
                         ",pressure:" + std::to_string(shown.pressure) +
                         ",pad:" + std::to_string(shown.pad));
    }
    return texts;
}

struct demo_case {
    const char *name;
    std::vector<std::string> options;
    const char *played;
};

void PrintTo(const demo_case &c, std::ostream *out)
{
    *out << c.name;
}

const demo_case demo_cases[] = {
    {"the_demo_script", {}, TOUCHTEST_SOURCE_DIR "/data/demo.txt"},
    {"the_kept_recording",
     {"--play", TOUCHTEST_SOURCE_DIR "/data/recording.tps"},
     TOUCHTEST_SOURCE_DIR "/data/recording.tps"},
};

class touchpanel_demo : public testing::TestWithParam<demo_case>
{
};

TEST_P(touchpanel_demo, without_a_display_it_saves_a_screenshot_of_it_and_ends_cleanly)
{
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string shot = folder + "/shot.png";
    std::vector<std::string> words = {TOUCHTEST_SOURCE_DIR "/scripts/demo",
                                      "--no-build",
                                      "--build",
                                      TOUCHTEST_BUILD_DIR,
                                      "--seconds",
                                      "1.5",
                                      "--screenshot",
                                      shot};
    words.insert(words.end(), GetParam().options.begin(), GetParam().options.end());
    command_result demo = run_command(words, 60000, {"DISPLAY=", "TMPDIR=" + folder});
    ASSERT_TRUE(demo.finished) << "the demo was still running after 60 s";
    EXPECT_EQ(demo.status, 0) << demo.output << demo.errors;
    EXPECT_NE(demo.output.find("screenshot of the utility's screen saved in " + shot),
              std::string::npos)
        << demo.output;
    EXPECT_NE(demo.output.find("demo: ended cleanly"), std::string::npos) << demo.output;

    rgb_image picture;
    std::string error;
    ASSERT_TRUE(read_png(shot, picture, error)) << error;
    std::string matched;
    for (const std::string &text : screens_of(GetParam().played))
        if (count_differences(picture, expected_screen(text)) == 0)
            matched = text;
    EXPECT_FALSE(matched.empty()) << "the screenshot shows none of the screens of "
                                  << GetParam().played << "; it is "
                                  << save_for_inspection(picture, "demo");
    // Its FIFOs and folder are gone with it.
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"shot.png"});
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_demo, touchpanel_demo, testing::ValuesIn(demo_cases),
                         case_name<demo_case>{&demo_case::name});

} // namespace
