// make-armel-sysroot takes its archives from the machine's own apt sources,
// in either of their forms, unless the variables name others, and says what
// to do when the sources have no Debian archive. --print-sources shows the
// choice without downloading anything; the apt configuration of each case
// is a scratch folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "command_runner.h"
#include "test_files.h"

namespace
{

// One row of the table: the apt configuration to lay out, what to add to the script's environment,
// and what the script must answer.
struct sources_case {
    const char *what;
    const char *sources_list; // the one-line form, /etc/apt/sources.list
    const char *sources_file; // the deb822 form, sources.list.d/debian.sources
    // Appended after the test's own entries, where the two mirror variables stand as bare names
    // without a value.
    std::vector<std::string> environment;
    int status;
    const char *output;     // all of standard output
    // Looked for as a substring, so an empty one would match whatever is written there.
    const char *error_part; // found in standard error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// sources_case; without it a failing row would be printed as raw bytes.
void PrintTo(const sources_case &c, std::ostream *out)
{
    *out << c.what;
}

// Shared by the rows of both forms, which must therefore give the same bytes: the deb822 row
// writes its first URI with a slash at the end, and none is expected here.
const char both_archives[] = "archive: http://archive.test/debian bookworm\n"
                             "security: http://security.test/debian-security bookworm-security\n";

// Each row that passes something over still leaves one right answer. In the third, deb-src, the
// suite trixie and the component contrib rule out three lines, so only archive.test remains, and
// with no security suite listed that line reads none. In the fourth, the list names a security
// archive, yet the variable's none must prevail.
const sources_case sources_cases[] = {
    {"one_line_form",
     "# the machine's archives\n"
     "deb http://archive.test/debian bookworm main contrib\n"
     "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
     "http://security.test/debian-security bookworm-security main\n",
     "",
     {},
     0,
     both_archives,
     ""},
    {"deb822_form",
     "",
     "Types: deb\n"
     "URIs: http://archive.test/debian/\n"
     "Suites: bookworm bookworm-updates\n"
     "Components: main\n"
     "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
     "\n"
     "Types: deb\n"
     "URIs: http://security.test/debian-security\n"
     "Suites: bookworm-security\n"
     "Components: main\n",
     {},
     0,
     both_archives,
     ""},
    {"other_suites_source_packages_and_other_components_passed_over",
     "deb-src http://source.test/debian bookworm main\n"
     "deb http://newer.test/debian trixie main\n"
     "deb http://contrib.test/debian bookworm contrib\n"
     "deb http://archive.test/debian bookworm main\n",
     "",
     {},
     0,
     "archive: http://archive.test/debian bookworm\nsecurity: none\n",
     ""},
    {"the_variables_win",
     "deb http://archive.test/debian bookworm main\n"
     "deb http://security.test/debian-security bookworm-security main\n",
     "",
     {"TOUCHTEST_DEBIAN_MIRROR=http://mine.test/debian", "TOUCHTEST_SECURITY_MIRROR=none"},
     0,
     "archive: http://mine.test/debian bookworm\nsecurity: none\n",
     ""},
    {"no_debian_archive_says_what_to_set",
     "deb http://elsewhere.test/tools stable main\n",
     "",
     {},
     1,
     "",
     "this machine's apt sources name no archive of Debian bookworm (main) to take the armel "
     "packages from; name one in TOUCHTEST_DEBIAN_MIRROR"},
};

class sysroot_sources : public testing::TestWithParam<sources_case>
{
};

TEST_P(sysroot_sources, are_taken_from_the_apt_sources)
{
    const sources_case &c = GetParam();
    std::string apt = make_scratch_folder("apt-sources");
    ASSERT_FALSE(apt.empty());
    // sources.list.d has to exist before debian.sources is written into it below.
    for (const char *folder : {"/sources.list.d", "/lists", "/cache"})
        mkdir((apt + folder).c_str(), 0755);
    write_whole_file(apt + "/sources.list", c.sources_list);
    if (*c.sources_file)
        write_whole_file(apt + "/sources.list.d/debian.sources", c.sources_file);
    // Absolute paths into the scratch folder, so that the sources, lists and cache apt uses are
    // this row's and not the machine's.
    write_whole_file(apt + "/apt.conf", "Dir::Etc::SourceList \"" + apt +
                                            "/sources.list\";\n"
                                            "Dir::Etc::SourceParts \"" +
                                            apt +
                                            "/sources.list.d\";\n"
                                            "Dir::State::Lists \"" +
                                            apt +
                                            "/lists\";\n"
                                            "Dir::Cache \"" +
                                            apt + "/cache\";\n");

    // The suite is fixed because the expected lines name bookworm.
    std::vector<std::string> environment = {"APT_CONFIG=" + apt + "/apt.conf",
                                            "TOUCHTEST_DEBIAN_SUITE=bookworm",
                                            "TOUCHTEST_DEBIAN_MIRROR", "TOUCHTEST_SECURITY_MIRROR"};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    command_result run =
        run_command({TOUCHTEST_SOURCE_DIR "/scripts/make-armel-sysroot", "--print-sources"}, 30000,
                    environment);
    // Removed before the checks, since a failed ASSERT returns from the test at once and would
    // leave the folder behind.
    remove_folder(apt);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(run.output, c.output);
    EXPECT_NE(run.errors.find(c.error_part), std::string::npos) << run.errors;
}

// The text in `what` names each test, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(make_armel_sysroot, sysroot_sources, testing::ValuesIn(sources_cases),
                         case_name<sources_case>{&sources_case::what});

} // namespace
