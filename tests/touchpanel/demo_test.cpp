// The README's run command without a display, or with one that does not
// answer: it must show the demo on a virtual screen, save a screenshot of
// it, say where, and end cleanly, leaving nothing running and nothing
// behind. A signal to the demo ends it at once, as cleanly.
#include <gtest/gtest.h>

#include <signal.h>

#include <set>

#include "case_name.h"
#include "command_runner.h"
#include "harness.h"
#include "recording.h"
#include "scratch_folder_test.h"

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
    const char *display = ""; // DISPLAY as the demo finds it
    const char *says = "";    // a line it must print besides
};

void PrintTo(const demo_case &c, std::ostream *out)
{
    *out << c.name;
}

const demo_case demo_cases[] = {
    {"the_demo_script", {}, TOUCHTEST_SOURCE_DIR "/data/demo.txt"},
    {"the_kept_recording",
     {"--play", TOUCHTEST_SOURCE_DIR "/data/recording.tps"},
     TOUCHTEST_SOURCE_DIR "/data/recording.tps",
     "",
     "of the 767 records of recording.tps when the demo ended it"},
    {"a_display_that_does_not_answer",
     {},
     TOUCHTEST_SOURCE_DIR "/data/demo.txt",
     ":9999",
     "demo: the display :9999 does not answer; using a virtual screen instead"},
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
    command_result demo = run_command(
        words, 60000, {std::string("DISPLAY=") + GetParam().display, "TMPDIR=" + folder});
    ASSERT_TRUE(demo.finished) << "the demo was still running after 60 s";
    EXPECT_EQ(demo.status, 0) << demo.output << demo.errors;
    EXPECT_NE(demo.output.find("screenshot of the utility's screen saved in " + shot),
              std::string::npos)
        << demo.output;
    EXPECT_NE(demo.output.find("demo: ended cleanly"), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find(GetParam().says), std::string::npos) << demo.output;
    // Its own end of the panel is no fault, and is not told as one.
    EXPECT_EQ(demo.errors.find("stopped by a signal"), std::string::npos) << demo.errors;
    EXPECT_EQ(demo.errors, "");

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

struct demo_signal_case {
    const char *name;
    int number;
    int status; // the shell's status for it
};

void PrintTo(const demo_signal_case &c, std::ostream *out)
{
    *out << c.name;
}

const demo_signal_case demo_signals[] = {{"sigterm", SIGTERM, 143}, {"sigint", SIGINT, 130}};

class touchpanel_demo_signalled : public scratch_folder_test,
                                  public testing::WithParamInterface<demo_signal_case>
{
  protected:
    running_command demo;

    void TearDown() override
    {
        // A demo still running after a failure is asked to end first, so
        // that it takes its stand-ins and Xvfb with it.
        if (!demo.finished && demo.pid > 0) {
            kill(demo.pid, SIGTERM);
            wait_command(demo, 15000);
        }
        end_command(demo);
        scratch_folder_test::TearDown();
    }
};

TEST_P(touchpanel_demo_signalled, ends_at_once_and_leaves_nothing_running_or_behind)
{
    std::string error;
    ASSERT_TRUE(start_command({TOUCHTEST_SOURCE_DIR "/scripts/demo", "--no-build", "--build",
                               TOUCHTEST_BUILD_DIR, "--seconds", "300", "--screenshot",
                               folder + "/shot.png"},
                              demo, error, {"DISPLAY=", "TMPDIR=" + folder}))
        << error;
    // Up: the utility's window shows on the demo's virtual screen, and the
    // demo waits out its 300 s.
    std::string work, utility_pid;
    bool up = false;
    long long deadline = now_ms() + 30000;
    while (!up && now_ms() < deadline && !wait_command(demo, 0)) {
        for (const std::string &name : folder_entries(folder))
            if (name.rfind("touchtest-demo-", 0) == 0)
                work = folder + "/" + name;
        std::string info = work.empty() ? "" : read_whole_file(work + "/info");
        std::string display = work.empty() ? "" : read_whole_file(work + "/display");
        size_t at = info.find("\"child-pid\":");
        if (at != std::string::npos && !display.empty()) {
            utility_pid = std::to_string(atoi(info.c_str() + at + 12));
            command_result found =
                run_command({"xdotool", "search", "--onlyvisible", "--classname", "touchtest"},
                            10000, {"DISPLAY=:" + display.substr(0, display.find('\n'))});
            up = found.status == 0;
        }
        if (!up)
            pause_ms(50);
    }
    ASSERT_TRUE(up) << "waited 30 s for the demo's utility to show; the demo said: "
                    << command_output(demo) << command_errors(demo);

    kill(demo.pid, GetParam().number);
    // The demo gives the utility up to 10 s to end on SIGTERM before it
    // kills it; on a loaded machine the rest of its clean-up comes on top.
    ASSERT_TRUE(wait_command(demo, 30000))
        << "the demo was still running 30 s after the signal (it has 300 s to go)";
    EXPECT_EQ(demo.status, GetParam().status) << command_output(demo) << command_errors(demo);
    EXPECT_NE(kill(atoi(utility_pid.c_str()), 0), 0) << "the utility runs on";
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{})
        << "its FIFOs and folder are gone with it, and no screenshot was taken";
}

INSTANTIATE_TEST_SUITE_P(touchpanel_demo, touchpanel_demo_signalled,
                         testing::ValuesIn(demo_signals),
                         case_name<demo_signal_case>{&demo_signal_case::name});

} // namespace
