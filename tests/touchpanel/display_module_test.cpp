// touchpanel's display module (touchpanel-desktop.so) is code that runs with
// the user's rights, so it must come only from beside the executable or
// from its installed place, never from the folder a person works in (one of
// downloaded recordings), also where /proc is missing; the help and a
// mistyped command must not load it at all; and a module of another build
// must be refused before it runs anything. The modules the tests plant: one
// whose constructor leaves a mark, and three of another build
// (other_build_module.cpp), whose plot says so if it ever runs.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include "case_name.h"
#include "command_runner.h"
#include "options.h"
#include "touchpanel_program.h"

using namespace touchpanel;

namespace
{

const std::string marker_setting = "TOUCHPANEL_TEST_POISON_MARKER";
const std::string this_build = std::string(TOUCHPANEL_VERSION) + " (interface " +
                               std::to_string(desktop_module_interface) + ")";

// Whether bubblewrap can hide /proc here (a container may forbid it), and
// this build's programs run without it.
bool sandbox_runs(std::string &why)
{
#ifdef TOUCHPANEL_NEEDS_PROC
    why = "a build with AddressSanitizer cannot start a program without /proc";
    return false;
#else
    command_result tried = run_command({"bwrap", "--bind", "/", "/", "--tmpfs", "/proc", "true"});
    why = "bubblewrap cannot hide /proc here: " +
          (tried.errors.empty() ? std::string("status ") + std::to_string(tried.status)
                                : tried.errors);
    return tried.finished && tried.status == 0;
#endif
}

// `words` started in `folder`, as they are or in a sandbox without /proc.
std::vector<std::string> started_in(const std::string &folder, bool without_proc,
                                    const std::vector<std::string> &words)
{
    std::vector<std::string> line =
        without_proc ? std::vector<std::string>{"bwrap",   "--bind", "/",       "/",
                                                "--tmpfs", "/proc",  "--chdir", folder}
                     : std::vector<std::string>{"env", "-C", folder};
    line.insert(line.end(), words.begin(), words.end());
    return line;
}

bool copy_file(const std::string &from, const std::string &to)
{
    std::string bytes = read_whole_file(from);
    write_whole_file(to, bytes);
    return !bytes.empty() && read_whole_file(to) == bytes && chmod(to.c_str(), 0755) == 0;
}

// Makes `path` and the folders above it that are missing.
void make_folders(const std::string &path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

std::string replaced(std::string text, const std::string &key, const std::string &value)
{
    for (size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    return text;
}

std::vector<std::string> with_folder(std::vector<std::string> words, const std::string &folder)
{
    for (std::string &word : words)
        word = replaced(word, "{dir}", folder);
    return words;
}

std::string first_line(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

// The planted module works: whatever loads it leaves the mark. Without
// this, a module that marks nothing would make every test below pass.
TEST(touchpanel_display_module, the_planted_module_marks_whoever_loads_it)
{
    std::string folder = make_scratch_folder("module");
    ASSERT_FALSE(folder.empty());
    command_result loaded = run_command(
        {"true"}, 30000,
        {"LD_PRELOAD=" TOUCHPANEL_POISONED_MODULE, marker_setting + "=" + folder + "/mark"});
    ASSERT_EQ(loaded.status, 0) << loaded.errors;
    EXPECT_TRUE(file_exists(folder + "/mark"));
    remove_folder(folder);
}

struct module_case {
    const char *name;
    std::vector<std::string> words; // after touchpanel; {dir} is the scratch folder
    int status;
    const char *first_error_line; // how standard error's first line starts ("": empty)
    bool loads_the_module;        // the command runs window or plot's code
};

void PrintTo(const module_case &c, std::ostream *out)
{
    *out << c.name;
}

const std::string mistyped = "touchpanel: no command 'plto' (did you mean 'play'?); the commands "
                             "are write, window, record, dump, play, plot,";

const module_case command_lines[] = {
    {"plot", {"plot", kept_recording, "{dir}/picture.png"}, 0, "", true},
    {"window", {"window", "{dir}/no-fifo"}, 1, "touchpanel window: cannot use ", true},
    {"compare_plot",
     {"compare", "--plot", "{dir}/both.png", kept_recording, kept_recording},
     0,
     "",
     true},
    {"help", {"--help"}, 0, "", false},
    {"help_command", {"help"}, 0, "", false},
    {"help_command_of_plot", {"help", "plot"}, 0, "", false},
    {"window_help", {"window", "--help"}, 0, "", false},
    {"plot_help", {"plot", "-h"}, 0, "", false},
    {"mistyped_command", {"plto"}, 2, mistyped.c_str(), false},
    {"no_command", {}, 2, "touchpanel: give a command (write, window,", false},
    {"plot_with_a_bad_option", {"plot", "--bogus"}, 2, "touchpanel plot: unknown option", false},
    {"stats", {"stats", kept_recording}, 0, "", false},
};

class touchpanel_display_module : public testing::TestWithParam<module_case>
{
};

// The working directory holds a module under the name and at the relative
// places an installation would have it; touchpanel runs as a user starts
// it, by its absolute path. Without /proc it knows its folder from the
// absolute path it was started by, so window and plot still work from the
// build's own module.
void expect_the_working_directory_ignored(const module_case &c, bool without_proc)
{
    std::string folder = make_scratch_folder("module");
    ASSERT_FALSE(folder.empty());
    std::string work = folder + "/recordings";
    for (const std::string &planted :
         {work, work + "/lib/touchpanel", work + "/" TOUCHPANEL_MODULE_FOLDER}) {
        make_folders(planted);
        ASSERT_TRUE(copy_file(TOUCHPANEL_POISONED_MODULE, planted + "/touchpanel-desktop.so"));
    }
    std::vector<std::string> words = with_folder(c.words, folder);
    words.insert(words.begin(), touchpanel_binary);
    command_result run = run_command(started_in(work, without_proc, words), 60000,
                                     {marker_setting + "=" + folder + "/mark", "DISPLAY"});
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(file_exists(folder + "/mark"))
        << "touchpanel ran the module in its working directory";
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(first_line(run.errors).substr(0, strlen(c.first_error_line)), c.first_error_line)
        << run.errors;
    remove_folder(folder);
}

TEST_P(touchpanel_display_module, never_runs_one_from_the_working_directory)
{
    expect_the_working_directory_ignored(GetParam(), false);
}

TEST_P(touchpanel_display_module, never_runs_one_from_the_working_directory_without_proc)
{
    std::string why;
    if (!sandbox_runs(why))
        GTEST_SKIP() << why;
    expect_the_working_directory_ignored(GetParam(), true);
}

// A copy of touchpanel with the marking module beside it, where it would
// load one: only the commands that run window or plot's code load it (and
// refuse it: it says no version), the help and the rest never do.
TEST_P(touchpanel_display_module, is_loaded_only_by_the_commands_that_run_it)
{
    const module_case &c = GetParam();
    std::string folder = make_scratch_folder("module");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(copy_file(touchpanel_binary, folder + "/touchpanel"));
    ASSERT_TRUE(copy_file(TOUCHPANEL_POISONED_MODULE, folder + "/touchpanel-desktop.so"));
    std::vector<std::string> words = with_folder(c.words, folder);
    words.insert(words.begin(), folder + "/touchpanel");
    command_result run =
        run_command(words, 60000, {marker_setting + "=" + folder + "/mark", "DISPLAY"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(file_exists(folder + "/mark"), c.loads_the_module) << run.errors;
    if (c.loads_the_module) {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(folder + "/touchpanel-desktop.so is not a touchpanel display "
                                           "module (it says no version): install touchpanel "
                                           "again"),
                  std::string::npos)
            << run.errors;
    } else {
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(first_line(run.errors).substr(0, strlen(c.first_error_line)), c.first_error_line)
            << run.errors;
    }
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_display_module, testing::ValuesIn(command_lines),
                         case_name<module_case>{&module_case::name});

struct other_build_case {
    const char *name;
    const char *module; // the file put under the module's name, or none
    bool installed;     // in lib/touchpanel/ beside bin/, not beside the binary
    int status;
    std::string message; // in standard error; {module} is where it was put
};

void PrintTo(const other_build_case &c, std::ostream *out)
{
    *out << c.name;
}

const std::string refused = "the display module {module} is touchpanel ";
const std::string advice = ", this touchpanel is " + this_build +
                           ": rebuild touchpanel (cmake --build) or install it again, so that it "
                           "and its module come from one build";

const other_build_case other_builds[] = {
    {"this_build_beside", TOUCHPANEL_DESKTOP_MODULE, false, 0, ""},
    {"this_build_installed", TOUCHPANEL_DESKTOP_MODULE, true, 0, ""},
    {"other_version_beside", TOUCHPANEL_OTHER_VERSION_MODULE, false, 1,
     refused + "0.9 (interface " + std::to_string(desktop_module_interface) + ")" + advice},
    {"other_version_installed", TOUCHPANEL_OTHER_VERSION_MODULE, true, 1,
     refused + "0.9 (interface " + std::to_string(desktop_module_interface) + ")" + advice},
    {"other_interface_beside", TOUCHPANEL_OTHER_INTERFACE_MODULE, false, 1,
     refused + TOUCHPANEL_VERSION + " (interface " + std::to_string(desktop_module_interface + 1) +
         ")" + advice},
    {"no_version_beside", TOUCHPANEL_NO_VERSION_MODULE, false, 1,
     "{module} is not a touchpanel display module (it says no version): install touchpanel "
     "again"},
    {"none", nullptr, true, 1,
     "no display module {bin}/touchpanel-desktop.so or {module}: build it (cmake --build, target "
     "touchpanel_desktop) or install touchpanel again"},
};

class touchpanel_other_build : public testing::TestWithParam<other_build_case>
{
};

// A copy of touchpanel in bin/ with a module beside it or in the installed
// place: this build's draws, another build's is refused with both versions
// and what to do, and its plot never runs.
TEST_P(touchpanel_other_build, module_is_refused_with_both_versions)
{
    const other_build_case &c = GetParam();
    std::string folder = make_scratch_folder("module");
    ASSERT_FALSE(folder.empty());
    std::string bin = folder + "/bin",
                modules = c.installed ? bin + "/" TOUCHPANEL_MODULE_FOLDER : bin;
    make_folders(bin);
    make_folders(modules);
    std::string module = modules + "/touchpanel-desktop.so";
    ASSERT_TRUE(copy_file(touchpanel_binary, bin + "/touchpanel"));
    ASSERT_TRUE(c.module == nullptr || copy_file(c.module, module));
    command_result run =
        run_command({bin + "/touchpanel", "plot", kept_recording, folder + "/picture.png"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(run.output.find("the other build's plot ran"), std::string::npos);
    EXPECT_EQ(file_exists(folder + "/picture.png"), c.status == 0);
    EXPECT_EQ(run.errors,
              c.status == 0
                  ? ""
                  : "touchpanel plot: " +
                        replaced(replaced(c.message, "{module}", module), "{bin}", bin) + "\n");
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_other_build, testing::ValuesIn(other_builds),
                         case_name<other_build_case>{&other_build_case::name});

// Without /proc, started by a relative path (so its folder cannot be
// known): the module beside it is not run, only the installed absolute path
// is tried, and the message says what failed and what to try.
TEST(touchpanel_display_module, without_its_folder_tries_only_the_installed_path)
{
    std::string why;
    if (!sandbox_runs(why))
        GTEST_SKIP() << why;
    if (file_exists(TOUCHPANEL_INSTALLED_MODULE))
        GTEST_SKIP() << "a touchpanel is installed on this machine (" TOUCHPANEL_INSTALLED_MODULE
                        "), which this touchpanel would rightly use";
    std::string folder = make_scratch_folder("module");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(copy_file(touchpanel_binary, folder + "/touchpanel"));
    ASSERT_TRUE(copy_file(TOUCHPANEL_POISONED_MODULE, folder + "/touchpanel-desktop.so"));
    command_result run = run_command(
        started_in(folder, true, {"./touchpanel", "plot", kept_recording, "picture.png"}), 60000,
        {marker_setting + "=" + folder + "/mark"});
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(file_exists(folder + "/mark"));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(file_exists(folder + "/picture.png"));
    EXPECT_EQ(run.errors,
              "touchpanel plot: cannot tell which folder this touchpanel is in (/proc/self/exe: "
              "No such file or directory, is /proc mounted?; it was started as './touchpanel', "
              "not by an absolute path), and there is no display module at " +
                  std::string(TOUCHPANEL_INSTALLED_MODULE) +
                  ": mount /proc, start touchpanel by its absolute path, or install it (cmake "
                  "--install)\n");
    remove_folder(folder);
}

} // namespace
