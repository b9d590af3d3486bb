// What the utility finds around it at start-up: an arial.ttf that is not a
// font, a working directory it may not read or search or that is gone, and a
// closed standard output when the device message is due.
#include <fcntl.h>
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

std::string real_font()
{
    std::ifstream in(TOUCHTEST_BUILD_DIR "/arial.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
};

void PrintTo(const bad_font_case &c, std::ostream *out)
{
    *out << c.what;
}

const bad_font_case bad_font_cases[] = {
    {"missing", [](const std::string &) {}},
    {"empty", [](const std::string &path) { write_file(path, ""); }},
    {"text", [](const std::string &path) { write_file(path, "this is not a font\n"); }},
    {"truncated", [](const std::string &path) { write_file(path, real_font().substr(0, 4096)); }},
    {"directory", [](const std::string &path) { mkdir(path.c_str(), 0755); }},
};

class bad_font : public start_up, public testing::WithParamInterface<bad_font_case>
{
};

TEST_P(bad_font, is_reported_and_ends_the_run)
{
    GetParam().make(directory + "/arial.ttf");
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
    write_record(devices, 0, 0, 0, 0);
    write_record(devices, 0, 0, 0, 0);
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(directory_faults, working_directory, testing::ValuesIn(directory_cases),
                         case_name<directory_case>{&directory_case::what});

class closed_output : public e2e_test, public testing::WithParamInterface<bool>
{
};

// The device message cannot be written when standard output is closed; the
// utility still ends with status 1, writes nothing anywhere else in its
// place, and does not hang or crash. On an X display too, where descriptor 1
// is free for the X connection to take.
TEST_P(closed_output, device_message_due_still_ends_with_status_1)
{
    options.touch_device = false;
    options.runner = {"/bin/sh", "-c", "exec \"$0\" >&-"};
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(with_display());
    }
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_exit(run)) << "the utility did not end without its device";
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(output_faults, closed_output, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "x_display" : "dummy_video");
                         });

} // namespace
