// The output rules (docs/output-files.md) kept by both programs that write a
// recording: touchpanel record and touchtargets --output. Each row is an
// output kind, run by each program in the stand-ins' sandbox as a user runs
// it, with the exit status, the message and what is on disk afterwards.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "case_name.h"
#include "command_runner.h"
#include "ending_signals.h"
#include "panel_model.h"
#include "targets_run.h"

namespace
{

const std::string touchpanel = TOUCHTEST_BUILD_DIR "/touchpanel";
const raw_point origin_pen_up = {200, 200};

enum program { panel_record, guided_test };
const program programs[] = {panel_record, guided_test};

const char *program_name(program p)
{
    return p == panel_record ? "touchpanel_record" : "touchtargets";
}

// What each program's messages start with.
std::string prefix(program p)
{
    return p == panel_record ? "touchpanel record: " : "touchtargets: ";
}

std::string filled_in(std::string text, const std::string &folder, program p)
{
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, folder);
    for (size_t at; (at = text.find("{p}")) != std::string::npos;)
        text.replace(at, 3, prefix(p));
    return text;
}

bool running_as_root()
{
    return geteuid() == 0;
}

// A recording as both write it: a 16-byte header and 24-byte entries, whole,
// that touchpanel reads back. Empty when it is; else what is wrong.
std::string fault_of_recording(const std::string &bytes, const std::string &shown_as)
{
    if (bytes.size() < 16 + 24 || (bytes.size() - 16) % 24 != 0)
        return shown_as + " holds " + std::to_string(bytes.size()) +
               " bytes, not a header and whole entries";
    if (bytes.compare(0, 10, "touchpanel") != 0)
        return shown_as + " does not start with a recording's header";
    return "";
}

std::string fault_of_recording_file(const std::string &path)
{
    std::string fault = fault_of_recording(read_whole_file(path), path);
    if (!fault.empty())
        return fault;
    command_result dumped = run_command({touchpanel, "dump", path});
    return dumped.status == 0 ? "" : "touchpanel dump " + path + ": " + dumped.errors;
}

// --- Running either program ----------------------------------------------------

class output_rules : public e2e_test
{
  protected:
    std::string where; // the folder written into
    std::string mounted;

    void SetUp() override
    {
        e2e_test::SetUp();
        where = make_scratch_folder("outputs");
        ASSERT_FALSE(where.empty());
    }
    void TearDown() override
    {
        e2e_test::TearDown();
        if (!mounted.empty())
            umount(mounted.c_str());
        remove_folder(where);
    }

    // Starts `p` writing its recording to `output`, with `extra` options and
    // `runner` words before it.
    void start_program(program p, const std::string &output, const std::vector<std::string> &extra,
                       const std::vector<std::string> &runner = {})
    {
        options.runner = runner;
        std::string error;
        if (p == panel_record) {
            options.buttons = false;
            options.program = touchpanel;
            options.arguments = {"record", "/dev/touchscreen/wm97xx", output};
            options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
            ASSERT_TRUE(start_utility(options, &devices, run, error)) << error;
            return;
        }
        std::vector<std::string> arguments = {"--output", output};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // Its screen shows when a press is taken, whatever becomes of its
        // standard output.
        ASSERT_NO_FATAL_FAILURE(with_display());
        ASSERT_TRUE(start_touchtargets(options, arguments, &devices, run, error)) << error;
    }

    // Gives it some records: 11 (a press of 10 and its pen-up), touchtargets'
    // first target.
    void give_some_records(program p)
    {
        std::vector<screen_point> targets = target_layout(5);
        write_records(devices, still_press(ideal_reading(targets[0]), 10, origin_pen_up));
        ASSERT_TRUE(panel_drained(devices));
        if (p == guided_test) {
            ASSERT_TRUE(output_holds(run, "target 1 of 5 at (20, 20): raw"));
        }
    }

    // Takes it to its end as a user does: the panel's stream ends under
    // touchpanel record; every cross is pressed and the result tapped under
    // touchtargets (the tap comes after the last press's pen-up, so on the
    // result screen).
    void run_to_the_end(program p)
    {
        std::vector<screen_point> targets = target_layout(5);
        if (p == panel_record) {
            write_records(devices, still_press(ideal_reading(targets[0]), 10, origin_pen_up));
            ASSERT_TRUE(panel_drained(devices));
            hang_up(devices.touch);
        } else {
            for (size_t t = 0; t < targets.size(); ++t)
                ASSERT_TRUE(press_taken_on_screen(
                    xvfb.display, devices,
                    still_press(ideal_reading(targets[t]), 12, origin_pen_up), targets, t));
            write_records(devices, still_press({2075, 2075}, 3, origin_pen_up));
        }
        ASSERT_TRUE(wait_for_exit(run)) << "the run did not end";
    }

    // Waits until the temporary file beside `target` is there.
    testing::AssertionResult temporary_appears(const std::string &target)
    {
        std::string why;
        if (wait_until([&] { return !temporaries_beside(target).empty(); }, default_wait_ms, why))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "no temporary " << target << ".partial-XXXXXX came: " << why;
    }
};

// --- The table of output kinds -----------------------------------------------

struct output_case {
    const char *name;
    bool needs_root;
    bool as_nobody; // run as user 65534 (root may write any folder)
    // Makes what is there before the run in {dir}; the output's name.
    std::string (*prepare)(const std::string &folder);
    std::vector<std::string> extra; // options after the output
    bool to_the_end;                // else refused at the start
    int status;                     // the same for both programs
    const char *said;               // on standard error ({p}: the program's prefix), or ""
    // What is on disk afterwards: empty when right, else what is wrong.
    std::string (*afterwards)(const std::string &folder);
};

void PrintTo(const output_case &c, std::ostream *out)
{
    *out << c.name;
}

std::string only_run_tps(const std::string &folder)
{
    std::vector<std::string> listed = folder_entries(folder);
    if (listed != std::vector<std::string>{"run.tps"})
        return "the folder holds " + std::to_string(listed.size()) + " names, not run.tps alone";
    return fault_of_recording_file(folder + "/run.tps");
}

std::string precious_kept(const std::string &folder)
{
    if (read_whole_file(folder + "/run.tps") != "precious")
        return "run.tps was changed";
    if (folder_entries(folder).size() != 1)
        return "something was left beside run.tps";
    return "";
}

std::string mode_kept(const std::string &folder)
{
    struct stat about;
    if (stat((folder + "/run.tps").c_str(), &about) != 0 || (about.st_mode & 07777) != 0640)
        return "run.tps lost its mode 0640";
    return only_run_tps(folder);
}

std::string link_kept(const std::string &folder)
{
    struct stat about;
    if (lstat((folder + "/link").c_str(), &about) != 0 || !S_ISLNK(about.st_mode))
        return "the link was replaced";
    if (folder_entries(folder) != std::vector<std::string>{"link", "real.tps"})
        return "the folder holds other names than link and real.tps";
    return fault_of_recording_file(folder + "/real.tps");
}

std::string device_kept(const std::string &folder)
{
    struct stat about;
    if (lstat((folder + "/null").c_str(), &about) != 0 || !S_ISCHR(about.st_mode))
        return "the character device was replaced";
    if (folder_entries(folder).size() != 1)
        return "something was left beside the device";
    return "";
}

std::string dev_null_kept(const std::string &)
{
    struct stat about;
    if (lstat("/dev/null", &about) != 0 || !S_ISCHR(about.st_mode))
        return "/dev/null is no longer a character device";
    return "";
}

const output_case output_cases[] = {
    {"a_new_file",
     false,
     false,
     [](const std::string &folder) { return folder + "/run.tps"; },
     {},
     true,
     0,
     "",
     only_run_tps},
    {"an_existing_file_without_force",
     false,
     false,
     [](const std::string &folder) {
         write_whole_file(folder + "/run.tps", "precious");
         return folder + "/run.tps";
     },
     {},
     false,
     1,
     "{p}{dir}/run.tps exists: give --force to replace it, or another name\n",
     precious_kept},
    {"an_existing_file_with_force_keeps_its_mode",
     false,
     false,
     [](const std::string &folder) {
         write_whole_file(folder + "/run.tps", "precious");
         chmod((folder + "/run.tps").c_str(), 0640);
         return folder + "/run.tps";
     },
     {"--force"},
     true,
     0,
     "",
     mode_kept},
    {"a_symbolic_link_with_force",
     false,
     false,
     [](const std::string &folder) {
         write_whole_file(folder + "/real.tps", "precious");
         if (symlink("real.tps", (folder + "/link").c_str()) != 0)
             return std::string();
         return folder + "/link";
     },
     {"--force"},
     true,
     0,
     "",
     link_kept},
    {"a_character_device_with_force",
     true,
     false,
     [](const std::string &folder) {
         if (mknod((folder + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
             return std::string();
         return folder + "/null";
     },
     {"--force"},
     true,
     0,
     "",
     device_kept},
    {"dev_null_with_force",
     true,
     false,
     [](const std::string &) { return std::string("/dev/null"); },
     {"--force"},
     true,
     0,
     "",
     dev_null_kept},
    {"a_folder_that_may_not_be_written",
     true,
     true,
     [](const std::string &folder) {
         mkdir((folder + "/locked").c_str(), 0555);
         return folder + "/locked/run.tps";
     },
     {},
     false,
     1,
     "{p}cannot write {dir}/locked/run.tps: Permission denied to write in {dir}/locked; give a "
     "file in a folder of yours\n",
     [](const std::string &folder) {
         return folder_entries(folder + "/locked").empty() ? "" : std::string("a file was left");
     }},
};

class output_kinds : public output_rules,
                     public testing::WithParamInterface<std::tuple<output_case, program>>
{
};

TEST_P(output_kinds, keep_the_rules_of_both_programs)
{
    const output_case &c = std::get<0>(GetParam());
    const program p = std::get<1>(GetParam());
    if (c.needs_root && !running_as_root())
        GTEST_SKIP() << "making a device node, writing /dev/null's place and being another "
                        "user need root";
    std::vector<std::string> runner;
    if (c.as_nobody) {
        runner = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(chmod(where.c_str(), 0755), 0);
        ASSERT_EQ(chmod(devices.touch.path.c_str(), 0666), 0);
    }
    const std::string output = c.prepare(where);
    ASSERT_FALSE(output.empty()) << strerror(errno);
    ASSERT_NO_FATAL_FAILURE(start_program(p, output, c.extra, runner));
    if (c.to_the_end) {
        ASSERT_NO_FATAL_FAILURE(run_to_the_end(p));
    } else {
        ASSERT_TRUE(wait_for_exit(run)) << "a refusal at the start did not end the run";
    }
    EXPECT_EQ(run.exit_status, c.status) << standard_error(run);
    const std::string errors = standard_error(run);
    if (*c.said != '\0')
        EXPECT_EQ(errors, filled_in(c.said, where, p));
    else
        EXPECT_NE(errors.find(p == panel_record ? " saved in " + output + "\n"
                                                : "touchtargets: the run is kept in " + output),
                  std::string::npos)
            << "it says where the recording is: " << errors;
    EXPECT_EQ(c.afterwards(where), "");
}

INSTANTIATE_TEST_SUITE_P(outputs, output_kinds,
                         testing::Combine(testing::ValuesIn(output_cases),
                                          testing::ValuesIn(programs)),
                         [](const testing::TestParamInfo<output_kinds::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + "_by_" +
                                    program_name(std::get<1>(info.param));
                         });

// --- Rows that need a moment of their own --------------------------------------

class output_moments : public output_rules, public testing::WithParamInterface<program>
{
};

std::string moment_name(const testing::TestParamInfo<program> &info)
{
    return program_name(info.param);
}

// A FIFO is written through, as it is, and stays a FIFO.
TEST_P(output_moments, a_fifo_is_written_in_place)
{
    const program p = GetParam();
    const std::string fifo = where + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_NO_FATAL_FAILURE(start_program(p, fifo, {"--force"}));
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(p));
    EXPECT_EQ(run.exit_status, 0) << standard_error(run);
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
        got.append(chunk, (size_t)n);
    close(reader);
    EXPECT_EQ(fault_of_recording(got, "what came through the FIFO"), "");
    struct stat about;
    ASSERT_EQ(lstat(fifo.c_str(), &about), 0);
    EXPECT_TRUE(S_ISFIFO(about.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(folder_entries(where), std::vector<std::string>{"pipe"});
}

// A file that appears under the name while the program runs is never
// replaced without --force: the recording stays under its temporary name,
// which the message gives.
TEST_P(output_moments, a_file_that_appears_meanwhile_stays_as_it_is)
{
    const program p = GetParam();
    const std::string target = where + "/run.tps";
    ASSERT_NO_FATAL_FAILURE(start_program(p, target, {}));
    ASSERT_TRUE(temporary_appears(target));
    write_whole_file(target, "a field recording copied here meanwhile");
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(p));
    const std::string errors = standard_error(run);
    EXPECT_EQ(run.exit_status, 1) << errors;
    EXPECT_EQ(read_whole_file(target), "a field recording copied here meanwhile");
    EXPECT_NE(errors.find(prefix(p) + target +
                          " appeared while this ran, and is left as it is; what was written is "
                          "kept in " +
                          target + ".partial-"),
              std::string::npos)
        << errors;
    const std::string kept = temporary_named(errors, target);
    ASSERT_FALSE(kept.empty()) << errors;
    EXPECT_EQ(fault_of_recording_file(kept), "");
    EXPECT_EQ(folder_entries(where).size(), 2u) << "the file that appeared and the recording";
}

// Another user's file in a sticky folder, which only its owner may replace,
// is refused before the run rather than lost at its end.
TEST_P(output_moments, another_users_file_in_a_sticky_folder_is_refused_at_the_start)
{
    if (!running_as_root())
        GTEST_SKIP() << "being another user needs root";
    const program p = GetParam();
    const std::string sticky = where + "/shared";
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(chmod(where.c_str(), 0755), 0);
    ASSERT_EQ(chmod(devices.touch.path.c_str(), 0666), 0);
    const std::string target = sticky + "/run.tps";
    write_whole_file(target, "someone's recording");
    ASSERT_EQ(chown(target.c_str(), 1000, 1000), 0);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_NO_FATAL_FAILURE(start_program(
        p, target, {"--force"}, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}));
    ASSERT_TRUE(wait_for_exit(run)) << "the refusal did not end the run";
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(standard_error(run), prefix(p) + "cannot replace " + target +
                                       ": it belongs to another user, in " + sticky +
                                       ", where only a file's owner may replace it; give "
                                       "another name\n");
    EXPECT_EQ(read_whole_file(target), "someone's recording");
    EXPECT_EQ(folder_entries(sticky), std::vector<std::string>{"run.tps"});
}

// A full disk: the whole entries that fit are kept under the name, the part
// of one cut off. The small tmpfs is the test's own, in a mount namespace of
// its own, which the programs it starts share.
TEST_P(output_moments, a_full_disk_keeps_the_whole_entries_that_fit)
{
    if (!running_as_root())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const program p = GetParam();
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << strerror(errno);
    ASSERT_EQ(mount("touchtest-full", where.c_str(), "tmpfs", 0, "size=64k"), 0) << strerror(errno);
    mounted = where;
    const std::string target = where + "/run.tps";
    ASSERT_NO_FATAL_FAILURE(start_program(p, target, {}));
    // 16 bytes of header and 24 an entry: 2730 whole ones fit into 64 KiB,
    // and 16 bytes of the next. Pen-ups before the first cross.
    std::vector<touch_sample> pen_ups(3000, sample_of(0, origin_pen_up.x, origin_pen_up.y));
    write_records(devices, pen_ups);
    ASSERT_TRUE(errors_hold(run, "No space left on device"));
    if (p == panel_record) {
        ASSERT_TRUE(wait_for_exit(run)) << "record did not end on the full disk";
    } else {
        ASSERT_NO_FATAL_FAILURE(run_to_the_end(p));
    }
    const std::string errors = standard_error(run);
    EXPECT_EQ(run.exit_status, 1) << errors;
    EXPECT_NE(errors.find(p == panel_record
                              ? "touchpanel record: cannot write " + target +
                                    ": No space left on device\n  The recording was cut at "
                                    "record 2731: the 2730 records before it are saved in " +
                                    target
                              : "touchtargets: cannot write the recording " + target +
                                    ": No space left on device; the 2730 entries before are "
                                    "kept, and the test goes on without recording: the run is "
                                    "kept in " +
                                    target),
              std::string::npos)
        << errors;
    EXPECT_EQ(folder_entries(where), std::vector<std::string>{"run.tps"});
    EXPECT_EQ(read_whole_file(target).size(), 16u + 2730 * 24);
    EXPECT_EQ(fault_of_recording_file(target), "");
}

// A launcher that starts the program with standard output closed: the
// recording does not take descriptor 1, so nothing meant for standard output
// goes into it.
TEST_P(output_moments, closed_standard_output_does_not_reach_the_recording)
{
    const program p = GetParam();
    const std::string target = where + "/run.tps";
    ASSERT_NO_FATAL_FAILURE(start_program(p, target, {}, {"sh", "-c", "exec \"$@\" >&-", "sh"}));
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(p));
    EXPECT_EQ(run.exit_status, 0) << standard_error(run);
    EXPECT_EQ(only_run_tps(where), "");
    if (p == guided_test) {
        command_result checked = run_command({touchpanel, "check", target});
        EXPECT_EQ(checked.status, 0) << checked.errors;
    }
}

// "-" is standard output, never a file named "-": the recording goes there
// whole, and touchtargets' lines go to standard error instead.
TEST_P(output_moments, dash_is_standard_output)
{
    const program p = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_program(p, "-", {}));
    ASSERT_NO_FATAL_FAILURE(run_to_the_end(p));
    EXPECT_EQ(run.exit_status, 0) << standard_error(run);
    EXPECT_EQ(fault_of_recording(standard_output(run), "standard output"), "");
    EXPECT_FALSE(file_exists(TOUCHTEST_BUILD_DIR "/-")) << "a file named - was made";
    const std::string errors = standard_error(run);
    EXPECT_NE(errors.find(p == panel_record
                              ? " written to standard output\n"
                              : "touchtargets: the run is written to standard output\n"),
              std::string::npos)
        << errors;
    if (p == guided_test) {
        EXPECT_NE(errors.find("verdict: PASS\n"), std::string::npos) << errors;
    }
}

// Standard output on a full disk, as the recording ("-") or as the report:
// a message and status 1, never a success.
TEST_P(output_moments, standard_output_on_a_full_disk_is_a_message_and_status_1)
{
    const program p = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        start_program(p, "-", {}, {"sh", "-c", "exec \"$@\" >/dev/full", "sh"}));
    // touchpanel's first record fails; touchtargets' header fails at the start.
    if (p == panel_record)
        write_records(devices, still_press({2075, 2075}, 3, origin_pen_up));
    ASSERT_TRUE(wait_for_exit(run)) << "the run did not end";
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(standard_error(run).find(
                  p == panel_record
                      ? "touchpanel record: cannot write standard output: No space left on device"
                      : "touchtargets: cannot write the recording standard output: No space left "
                        "on device"),
              std::string::npos)
        << standard_error(run);
}

// Standard output into a pipe whose reader has gone: touchpanel's recording
// there, touchtargets' lines (its recording in a file, which it keeps). A
// message and status 1, never an end by SIGPIPE without a word.
TEST_P(output_moments, a_pipe_whose_reader_has_gone_is_a_message_and_status_1)
{
    const program p = GetParam();
    const std::string pipe = where + "/pipe", target = where + "/run.tps";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_NO_FATAL_FAILURE(start_program(p, p == panel_record ? "-" : target, {},
                                          {"sh", "-c", "exec \"$@\" > \"$0\"", pipe}));
    // The reader goes once the program holds the pipe as its standard output.
    const std::string holder = "/proc/" + std::to_string(run.utility_pid) + "/fd/1";
    std::string why;
    ASSERT_TRUE(wait_until(
        [&] {
            char link[4096] = {};
            return readlink(holder.c_str(), link, sizeof link - 1) > 0 && pipe == link;
        },
        default_wait_ms, why))
        << "standard output never became the pipe: " << why;
    close(reader);
    std::vector<screen_point> targets = target_layout(5);
    write_records(devices, still_press(ideal_reading(targets[0]), 10, origin_pen_up));
    ASSERT_TRUE(wait_for_exit(run)) << "the run did not end";
    EXPECT_EQ(run.exit_status, 1);
    if (p == panel_record) {
        EXPECT_EQ(standard_error(run),
                  "touchpanel record: cannot write standard output: Broken pipe; no record had "
                  "come, so nothing was saved in standard output\n");
        return;
    }
    EXPECT_EQ(standard_error(run),
              "touchtargets: cannot write to standard output: Broken pipe (its reader has gone)\n"
              "touchtargets: ended by the failure of standard output after 1 of 5 targets, "
              "before the test was done\n"
              "touchtargets: the run is kept in " +
                  target + " (touchpanel check " + target + " judges it again)\n");
    EXPECT_EQ(fault_of_recording_file(target), "");
}

INSTANTIATE_TEST_SUITE_P(outputs, output_moments, testing::ValuesIn(programs), moment_name);

// --- The five signals ----------------------------------------------------------

class output_signals : public output_rules,
                       public testing::WithParamInterface<std::tuple<ending_signal, program>>
{
};

// Each of them ends a run the same way: what was recorded is kept whole,
// under its name, and the program says where.
TEST_P(output_signals, end_the_run_keeping_what_was_recorded)
{
    const ending_signal &s = std::get<0>(GetParam());
    const program p = std::get<1>(GetParam());
    const std::string target = where + "/run.tps";
    ASSERT_NO_FATAL_FAILURE(start_program(p, target, {}));
    ASSERT_NO_FATAL_FAILURE(give_some_records(p));
    ASSERT_TRUE(temporary_appears(target));
    ASSERT_EQ(kill(run.utility_pid, s.number), 0);
    ASSERT_TRUE(wait_for_exit(run)) << "the signal did not end the run";
    const std::string errors = standard_error(run);
    if (p == panel_record) {
        EXPECT_EQ(run.exit_status, 0) << errors;
        EXPECT_EQ(errors.rfind("touchpanel record: 11 records in ", 0), 0u) << errors;
        EXPECT_NE(errors.find(" saved in " + target + "\n"), std::string::npos) << errors;
    } else {
        EXPECT_EQ(run.exit_status, 1) << errors;
        EXPECT_EQ(errors, std::string("touchtargets: ended by ") + s.named +
                              " after 1 of 5 targets, before the test was done\n"
                              "touchtargets: the run is kept in " +
                              target + " (touchpanel check " + target + " judges it again)\n");
    }
    EXPECT_EQ(only_run_tps(where), "");
    const std::string bytes = read_whole_file(target);
    EXPECT_EQ(bytes.size(), 16u + 24 * (p == panel_record ? 11 : 14))
        << "the header and every entry: touchtargets' run mark, 2 target marks and 11 records";
}

INSTANTIATE_TEST_SUITE_P(outputs, output_signals,
                         testing::Combine(testing::ValuesIn(ending_signals),
                                          testing::ValuesIn(programs)),
                         [](const testing::TestParamInfo<output_signals::ParamType> &info) {
                             return std::string(std::get<0>(info.param).what) + "_on_" +
                                    program_name(std::get<1>(info.param));
                         });

// A judged run has its name before the result screen: a signal there, or
// any end, finds it in place already.
TEST_F(output_rules, a_judged_run_is_in_place_before_the_result_screen_is_left)
{
    const std::string target = where + "/run.tps";
    ASSERT_NO_FATAL_FAILURE(start_program(guided_test, target, {}));
    std::vector<screen_point> targets = target_layout(5);
    for (size_t t = 0; t < targets.size(); ++t)
        ASSERT_TRUE(press_answered(run, devices,
                                   still_press(ideal_reading(targets[t]), 12, origin_pen_up), t,
                                   targets.size()));
    ASSERT_TRUE(output_holds(run, "verdict: PASS\n"));
    ASSERT_TRUE(errors_hold(run, "touchtargets: the run is kept in " + target));
    EXPECT_TRUE(still_running(run)) << "the result screen is still shown";
    EXPECT_EQ(only_run_tps(where), "");
    command_result checked = run_command({touchpanel, "check", target});
    EXPECT_EQ(checked.status, 0) << checked.errors;
    ASSERT_EQ(kill(run.utility_pid, SIGHUP), 0);
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, 0) << "the verdict stands";
    EXPECT_EQ(standard_error(run), "touchtargets: the run is kept in " + target +
                                       " (touchpanel check " + target + " judges it again)\n");
}

} // namespace
