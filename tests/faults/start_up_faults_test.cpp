// What the utility finds around it at start-up: an arial.ttf that is not a
// font or cannot draw, a working directory it may not read or search or that
// is gone, closed standard streams, and an SDL subsystem that fails to start.
#include <SDL_ttf.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "case_name.h"
#include "fault_helpers.h"
#include "harness.h"

namespace
{

std::string file_bytes(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string real_font()
{
    return file_bytes(TOUCHTEST_BUILD_DIR "/arial.ttf");
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A working directory of the test's own, removed at the end.
class start_up : public e2e_test
{
  protected:
    std::string directory;

    void SetUp() override
    {
        e2e_test::SetUp();
        std::string error;
        directory = make_scratch_folder("cwd", &error);
        ASSERT_FALSE(directory.empty()) << error;
        options.working_directory = directory;
    }
    void TearDown() override
    {
        e2e_test::TearDown();
        remove_folder(directory);
    }
    // Without a font the utility says so and ends with status 1 before it
    // paints anything or opens the device.
    void expect_font_failure()
    {
        ASSERT_TRUE(wait_for_exit(run)) << "the utility did not end without its font";
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(standard_error(run), "Couldn't open font");
        EXPECT_EQ(standard_output(run), "");
        EXPECT_EQ(queued_touch_bytes(devices), 16) << "the utility read the device without a font";
    }
};

struct bad_font_case {
    const char *what;
    std::function<void(const std::string &path)> make;
    bool opens; // SDL_ttf opens it: only drawing shows that it is no font
};

void PrintTo(const bad_font_case &c, std::ostream *out)
{
    *out << c.what;
}

const bad_font_case bad_font_cases[] = {
    {"missing", [](const std::string &) {}, false},
    {"empty", [](const std::string &path) { write_file(path, ""); }, false},
    {"text", [](const std::string &path) { write_file(path, "this is not a font\n"); }, false},
    {"truncated", [](const std::string &path) { write_file(path, real_font().substr(0, 4096)); },
     false},
    {"directory", [](const std::string &path) { mkdir(path.c_str(), 0755); }, false},
    // Its table directory is whole, its glyphs have no outlines: every
    // character renders, blank.
    {"first_half",
     [](const std::string &path) {
         std::string font = real_font();
         write_file(path, font.substr(0, font.size() / 2));
     },
     true},
    // It draws "Touchscreen not pressed", and its box for a missing glyph
    // in place of the pressed line's digits, X, Y, colon, comma and minus.
    {"only_the_not_pressed_line",
     [](const std::string &path) { write_file(path, file_bytes(TOUCHTEST_PARTIAL_FONT)); }, true},
};

class bad_font : public start_up, public testing::WithParamInterface<bad_font_case>
{
};

TEST_P(bad_font, is_reported_and_ends_the_run)
{
    std::string path = directory + "/arial.ttf";
    GetParam().make(path);
    if (GetParam().opens) {
        ASSERT_EQ(TTF_WasInit() || TTF_Init() == 0, true) << TTF_GetError();
        TTF_Font *opened = TTF_OpenFont(path.c_str(), 12);
        ASSERT_NE(opened, nullptr) << "the case is to give a font that opens: " << TTF_GetError();
        TTF_CloseFont(opened);
    }
    options.runner = as_a_user();
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 1, 2075, 2075, 0);
    expect_font_failure();
}

INSTANTIATE_TEST_SUITE_P(font_faults, bad_font, testing::ValuesIn(bad_font_cases),
                         case_name<bad_font_case>{&bad_font_case::what});

struct directory_case {
    const char *what;
    mode_t mode;        // of the working directory when the utility starts
    const char *before; // shell text run in it first, if any
    bool runs;          // else it cannot reach ./arial.ttf
};

void PrintTo(const directory_case &c, std::ostream *out)
{
    *out << c.what;
}

const directory_case directory_cases[] = {
    // The utility writes nothing, so a read-only directory is no matter.
    {"read_only", 0555, "", true},
    // ./arial.ttf is opened by name: listing the directory is not needed.
    {"not_listable", 0311, "", true},
    {"not_searchable", 0755, "chmod 000 .", false},
    {"removed", 0755, "rm -rf \"$PWD\"", false},
};

class working_directory : public start_up, public testing::WithParamInterface<directory_case>
{
};

TEST_P(working_directory, runs_when_the_font_can_be_opened_and_says_so_when_not)
{
    write_file(directory + "/arial.ttf", real_font());
    ASSERT_EQ(chmod(directory.c_str(), GetParam().mode), 0);
    options.runner = as_a_user(GetParam().before);
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 1, 2075, 2075, 0);
    if (!GetParam().runs) {
        expect_font_failure();
        return;
    }
    ASSERT_TRUE(screen_shows(xvfb.display, "X:160,Y:120,pressure:1,pad:0"));
    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(directory_faults, working_directory, testing::ValuesIn(directory_cases),
                         case_name<directory_case>{&directory_case::what});

struct closed_streams_case {
    const char *what;
    const char *closing; // shell redirections that close descriptors
    bool display;        // on an X display, else SDL's dummy video
    bool font;           // arial.ttf in the working directory
    bool device;         // the panel at /dev/touchscreen/wm97xx
    bool flips_fail;     // SDL_Flip fails until the test lets it work
    int status;          // the run's exit status
};

void PrintTo(const closed_streams_case &c, std::ostream *out)
{
    *out << c.what;
}

// A message due on a closed stream is lost, but it goes nowhere else: the
// X connection, which would take the lowest free descriptor, never receives
// it, so the run neither hangs in SDL_Quit nor loses its display.
const closed_streams_case closed_streams_cases[] = {
    {"stdout_closed_device_missing", ">&-", false, true, false, false, 1},
    {"stdout_closed_device_missing_on_x", ">&-", true, true, false, false, 1},
    {"stderr_closed_font_missing_on_x", "2>&-", true, false, true, false, 1},
    {"stderr_closed_flips_failing_on_x", "2>&-", true, true, true, true, 0},
    {"all_closed_on_x", "<&- >&- 2>&-", true, true, true, false, 0},
};

class closed_streams : public start_up, public testing::WithParamInterface<closed_streams_case>
{
};

TEST_P(closed_streams, messages_are_lost_and_the_run_ends_as_without_them)
{
    const closed_streams_case &c = GetParam();
    if (c.font)
        write_file(directory + "/arial.ttf", real_font());
    std::string trigger = directory + "/flips-fail";
    if (c.flips_fail) {
        write_file(trigger, "");
        options.environment = {"LD_PRELOAD=" TOUCHTEST_FLIP_FAILURE_LIB,
                               "TOUCHTEST_FLIP_FAILS_WHILE=" + trigger};
    }
    options.touch_device = c.device;
    options.runner = {"/bin/sh", "-c", std::string("exec \"$0\" ") + c.closing};
    if (c.display) {
        ASSERT_NO_FATAL_FAILURE(with_display());
    }
    ASSERT_NO_FATAL_FAILURE(start());
    if (c.status == 0) {
        write_record(devices, 0, 0, 0, 0);
        write_record(devices, 1, 200, 200, 0);
        if (c.flips_fail) {
            ASSERT_TRUE(panel_drained(devices));
            ASSERT_TRUE(waiting_for_a_record(run)); // the passes that read them did not flip
            ASSERT_TRUE(still_running(run)) << "the utility ended while its flips failed";
            unlink(trigger.c_str());
        }
        ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
        write_button(devices, 8, true);
    }
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "the run did not end within 5 s";
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(output_faults, closed_streams, testing::ValuesIn(closed_streams_cases),
                         [](const testing::TestParamInfo<closed_streams_case> &info) {
                             return std::string(info.param.what);
                         });

struct subsystem_case {
    const char *subsystem; // the one that fails to start
    bool button_8_quits;   // else there is no joystick to press it on
};

void PrintTo(const subsystem_case &c, std::ostream *out)
{
    *out << c.subsystem;
}

// SDL_Init stops at the failing subsystem; the utility says so and starts
// each of the others on its own, so that the run goes on with all of them:
// the screen shows the records, and button 8 ends the run, unless the
// joystick is the one that failed (then only SDL's quit event can).
const subsystem_case subsystem_cases[] = {
    {"timer", true},
    {"audio", true},
    {"joystick", false},
};

class failing_subsystem : public e2e_test, public testing::WithParamInterface<subsystem_case>
{
};

TEST_P(failing_subsystem, keeps_no_other_down)
{
    options.environment = {"LD_PRELOAD=" TOUCHTEST_SUBSYSTEM_FAILURE_LIB,
                           std::string("TOUCHTEST_FAILING_SUBSYSTEM=") + GetParam().subsystem};
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start());
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 1, 200, 200, 0);
    ASSERT_TRUE(screen_shows(xvfb.display, "X:4,Y:243,pressure:1,pad:0"));
    EXPECT_EQ(standard_error(run), "Couldn't initialize SDL");

    write_button(devices, 8, true);
    if (GetParam().button_8_quits) {
        ASSERT_TRUE(wait_for_exit(run, 5000)) << "button 8 did not end the run";
    } else {
        EXPECT_TRUE(screen_keeps_showing(xvfb.display, "X:4,Y:243,pressure:1,pad:0", 1000));
        ASSERT_TRUE(still_running(run)) << "button 8 ended the run without a joystick";
        ASSERT_EQ(kill(run.utility_pid, SIGTERM), 0);
        ASSERT_TRUE(wait_for_exit(run, 5000)) << "SIGTERM did not end the run";
    }
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_error(run), "Couldn't initialize SDL");
    EXPECT_EQ(standard_output(run), "");
}

INSTANTIATE_TEST_SUITE_P(start_up_faults, failing_subsystem, testing::ValuesIn(subsystem_cases),
                         [](const testing::TestParamInfo<subsystem_case> &info) {
                             return std::string(info.param.subsystem);
                         });

} // namespace
