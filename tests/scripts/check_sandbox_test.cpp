// scripts/check-sandbox, which scripts/test runs before the suite: where
// bubblewrap cannot start (a chroot, a container without user namespaces),
// one line on standard error that says so and what to do, and status 1;
// where it can, nothing. A stand-in bwrap first on PATH answers as bubblewrap
// does in each place, so the test needs no namespaces itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdlib.h>

#include <string>

#include "case_name.h"
#include "command_runner.h"
#include "test_files.h"

namespace
{

struct sandbox_case {
    const char *what;
    const char *bwrap; // a script put first on PATH as bwrap
    int status;
    const char *error_part; // found in the one line of standard error, or empty for none
};

void PrintTo(const sandbox_case &c, std::ostream *out)
{
    *out << c.what;
}

const sandbox_case sandbox_cases[] = {
    {"starts_here", "#!/bin/sh\nexit 0\n", 0, ""},
    {"no_user_namespaces",
     "#!/bin/sh\necho 'bwrap: No permissions to create new namespace, likely because the "
     "kernel does not allow non-privileged user namespaces.' >&2\nexit 1\n",
     1,
     "check-sandbox: the sandbox cannot start here (bwrap: No permissions to create new "
     "namespace"},
    {"setting_up_the_uid_map_denied",
     "#!/bin/sh\necho 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n", 1,
     "alone: (cd " TOUCHTEST_BUILD_DIR " && ctest -LE e2e)"},
};

class check_sandbox : public testing::TestWithParam<sandbox_case>
{
};

TEST_P(check_sandbox, says_in_one_line_when_the_sandbox_cannot_start)
{
    const sandbox_case &c = GetParam();
    std::string bin = make_scratch_folder("fake-bwrap");
    ASSERT_FALSE(bin.empty());
    write_whole_file(bin + "/bwrap", c.bwrap);
    chmod((bin + "/bwrap").c_str(), 0755);
    const char *path = getenv("PATH");
    std::vector<std::string> environment = {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")};
    command_result run = run_command(
        {TOUCHTEST_SOURCE_DIR "/scripts/check-sandbox", TOUCHTEST_BUILD_DIR}, 30000, environment);
    remove_folder(bin);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(run.output, "");
    if (*c.error_part == '\0') {
        EXPECT_EQ(run.errors, "");
        return;
    }
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "not one line: " << run.errors;
    EXPECT_NE(run.errors.find(c.error_part), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(scripts, check_sandbox, testing::ValuesIn(sandbox_cases),
                         case_name<sandbox_case>{&sandbox_case::what});

} // namespace
