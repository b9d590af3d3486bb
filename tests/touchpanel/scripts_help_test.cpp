// Every script of the project answers --help with its usage, status 0,
// without starting any of its work: the programs it would run (apt-get,
// cmake, the compilers, Xvfb ...) are stand-ins on PATH here that write
// down that they were started.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "case_name.h"
#include "command_runner.h"

namespace
{

// The name becomes part of the test's name, so it has underscores where the path has dashes. The
// path is used twice, to run the script and to compare the table with the folder.
struct script_case {
    const char *name;
    const char *path;  // from the top of the tree
    const char *usage; // what the help must say
};

void PrintTo(const script_case &c, std::ostream *out)
{
    *out << c.name;
}

// Each usage text must appear word for word somewhere in the help, so a change to a script's
// options has to be made here as well.
const script_case scripts[] = {
    {"bench", "scripts/bench", "scripts/bench [--arm] [PREVIOUS.csv]"},
    {"build", "scripts/build", "scripts/build [DIR] [CMAKE-OPTION...]"},
    {"check_sandbox", "scripts/check-sandbox", "scripts/check-sandbox [BUILD]"},
    {"demo", "scripts/demo", "usage: scripts/demo [--play FILE]"},
    {"fuzz", "scripts/fuzz", "scripts/fuzz [SECONDS]"},
    {"install_deps", "scripts/install-deps", "scripts/install-deps [GROUP...]"},
    {"make_armel_sysroot", "scripts/make-armel-sysroot", "scripts/make-armel-sysroot [SYSROOT]"},
    {"soak", "scripts/soak", "scripts/soak [SECONDS]"},
    {"test", "scripts/test", "scripts/test"},
    {"test_arm", "scripts/test-arm", "scripts/test-arm"},
    {"test_debug", "scripts/test-debug", "scripts/test-debug [DIR]"},
    {"test_sanitize", "scripts/test-sanitize", "scripts/test-sanitize [DIR]"},
    {"make_recording", "scripts/make-recording",
     "scripts/make-recording [--force] BUILD_DIR [OUTPUT]"},
    {"bench_run", "bench/run", "bench/run --touchtest-build DIR --bench-build DIR"},
    {"bench_recordings", "scripts/bench-recordings",
     "scripts/bench-recordings [--runs N] [--records N...]"},
    {"check_format", "scripts/check-format", "scripts/check-format"},
};

// The programs that doing the work would start.
const char *const work_programs[] = {"apt-get",  "sudo",     "dpkg",  "dpkg-deb", "cmake",
                                     "ctest",    "make",     "cc",    "c++",      "gcc",
                                     "g++",      "clang++",  "Xvfb",  "xdotool",  "bwrap",
                                     "valgrind", "qemu-arm", "cpack", "git"};

class touchpanel_script_help : public testing::TestWithParam<script_case>
{
};

TEST_P(touchpanel_script_help, prints_its_usage_and_starts_nothing)
{
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string stand_ins = folder + "/bin", log = folder + "/started";
    ASSERT_EQ(mkdir(stand_ins.c_str(), 0755), 0);
    for (const char *program : work_programs) {
        std::string path = stand_ins + "/" + program;
        write_whole_file(path, "#!/bin/sh\necho \"$0 $*\" >>'" + log + "'\nexit 1\n");
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    const char *path = getenv("PATH");
    for (const char *option : {"--help", "-h"}) {
        command_result help = run_command(
            {std::string(TOUCHTEST_SOURCE_DIR "/") + GetParam().path, option}, 30000,
            {"PATH=" + stand_ins + ":" + (path ? path : "/usr/bin:/bin"), "TMPDIR=" + folder});
        ASSERT_TRUE(help.finished) << option << " still ran after 30 s";
        EXPECT_EQ(help.status, 0) << option << ": " << help.errors;
        EXPECT_NE(help.output.find(GetParam().usage), std::string::npos) << option << " says:\n"
                                                                         << help.output;
        EXPECT_EQ(help.errors, "") << option;
        // The log is not cleared between the two options, so something started by --help is
        // reported again under -h.
        EXPECT_FALSE(file_exists(log)) << option << " started: " << read_whole_file(log);
    }
    remove_folder(folder);
}

// A new script joins the table above, so that its --help is checked too.
TEST(touchpanel_script_help, every_script_is_in_the_table)
{
    // Only rows under scripts/ count, cut after those 8 characters: "scripts/bench" gives "bench",
    // while "bench/run" is left out because it lives elsewhere.
    std::vector<std::string> listed;
    for (const script_case &each : scripts)
        if (std::string(each.path).rfind("scripts/", 0) == 0)
            listed.push_back(std::string(each.path).substr(8));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> present;
    // Every entry but deps.d is taken for a script, so a helper file put into this folder needs a
    // row in the table or an exception here.
    for (const std::string &entry : folder_entries(TOUCHTEST_SOURCE_DIR "/scripts"))
        if (entry != "deps.d")
            present.push_back(entry);
    std::sort(present.begin(), present.end());
    // Equality works both ways: a script without a row fails, and so does a row whose script is
    // gone.
    EXPECT_EQ(present, listed);
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_script_help, testing::ValuesIn(scripts),
                         case_name<script_case>{&script_case::name});

} // namespace
