// touchpanel when the world around it fails, as it does in the field: a full
// disk, a driver that goes wrong, a folder that goes away, a file that
// appears under the name being written, another user's folder, too little
// memory, a reader that is slow or absent. A recording that came is never
// lost and no failure passes for success: each case runs the real binary as a
// user would and looks at the exit status, the message and the files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "case_name.h"
#include "child_process.h"
#include "command_runner.h"
#include "ending_signals.h"
#include "panel_fifo.h"
#include "recording.h"
#include "test_records.h"
#include "touchpanel_program.h"

namespace
{

bool running_as_root()
{
    return geteuid() == 0;
}

// Plain records: counted() ones.
std::string plain_records(int count)
{
    std::string data;
    for (int i = 0; i < count; ++i) {
        uint8_t bytes[16];
        encode_touch_sample(counted(i), bytes);
        data.append((const char *)bytes, 16);
    }
    return data;
}

using touchpanel_faults = panel_fifo_test;

// What record keeps when a call fails part of the way (through the preload
// library's settings).
struct record_fault_case {
    const char *name;
    std::vector<std::string> environment;
    size_t kept;       // records kept
    bool in_temporary; // kept under the temporary name, else under the name asked for
    std::vector<const char *> said;
};

void PrintTo(const record_fault_case &c, std::ostream *out)
{
    *out << c.name;
}

const record_fault_case record_faults[] = {
    {"the_device_read_fails",
     {"TOUCHPANEL_TEST_READS_FAIL_AFTER=80"},
     5,
     false,
     {"touchpanel record: cannot read {fifo}: Input/output error",
      "The recording was cut at record 6: the 5 records before it are saved in {dir}/s.tps"}},
    {"the_wait_for_the_device_fails",
     {"TOUCHPANEL_TEST_POLLS_FAIL_AFTER=4"},
     4,
     false,
     {"touchpanel record: cannot wait for {fifo}: Cannot allocate memory",
      "The recording was cut at record 5: the 4 records before it are saved in {dir}/s.tps"}},
    {"the_last_sync_fails",
     {"TOUCHPANEL_TEST_FSYNC_FAILS=5"},
     10,
     true,
     {"touchpanel record: cannot put {dir}/s.tps in place: Input/output error; what was written "
      "is kept in {dir}/s.tps.partial-"}},
    {"putting_it_in_place_fails",
     {"TOUCHPANEL_TEST_RENAME_FAILS=1"},
     10,
     true,
     {"touchpanel record: cannot put {dir}/s.tps in place: Operation not permitted; what was "
      "written is kept in {dir}/s.tps.partial-"}},
};

class touchpanel_record_fault : public panel_fifo_test,
                                public testing::WithParamInterface<record_fault_case>
{
};

TEST_P(touchpanel_record_fault, keeps_the_records_that_came_and_says_where)
{
    const record_fault_case &c = GetParam();
    feed(10, counted);
    std::vector<std::string> environment = {"LD_PRELOAD=" TOUCHPANEL_FAILING_CALLS};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    const std::string target = folder + "/s.tps";
    command_result result = run_command(
        {touchpanel_binary, "record", "--records", "10", fifo, target}, 30000, environment);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 1) << result.errors;
    for (const char *said : c.said)
        EXPECT_NE(result.errors.find(filled_in(said)), std::string::npos) << "standard error:\n"
                                                                          << result.errors;
    std::string kept_in = target;
    if (c.in_temporary) {
        kept_in = temporary_named(result.errors, target);
        ASSERT_FALSE(kept_in.empty()) << result.errors;
        EXPECT_FALSE(file_exists(target));
    }
    recording kept = load(kept_in);
    ASSERT_EQ(kept.records.size(), c.kept);
    for (size_t i = 0; i < c.kept; ++i)
        EXPECT_EQ(record_sample(kept.records[i]).y, 300 + i) << "record " << i;
    EXPECT_EQ(folder_entries(folder).size(), 2u) << "the FIFO and the one recording";
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_record_fault, testing::ValuesIn(record_faults),
                         case_name<record_fault_case>{&record_fault_case::name});

// A recording that does not fit: on a full disk (a small tmpfs; mounting
// needs root) and past the file size this process may write (anyone).
struct full_case {
    const char *name;
    bool tmpfs;
    const char *reason;
};

void PrintTo(const full_case &c, std::ostream *out)
{
    *out << c.name;
}

const full_case full_cases[] = {{"a_full_disk", true, "No space left on device"},
                                {"a_file_size_limit", false, "File too large"}};

class touchpanel_full : public panel_fifo_test, public testing::WithParamInterface<full_case>
{
  protected:
    std::string mounted;
    void TearDown() override
    {
        if (!mounted.empty())
            umount(mounted.c_str());
        panel_fifo_test::TearDown();
    }
};

TEST_P(touchpanel_full, record_keeps_the_whole_records_that_fit)
{
    const full_case &c = GetParam();
    const std::string records = plain_records(4000); // 4000 timed entries take 96,016 bytes
    write_whole_file(folder + "/many.raw", records);
    std::string where = folder + "/out";
    ASSERT_EQ(mkdir(where.c_str(), 0755), 0);
    std::vector<std::string> words = {"sh", "-c"};
    if (c.tmpfs) {
        if (!running_as_root())
            GTEST_SKIP() << "mounting a small tmpfs needs root; the file size limit case runs";
        ASSERT_EQ(mount("touchpanel-test", where.c_str(), "tmpfs", 0, "size=64k"), 0)
            << strerror(errno);
        mounted = where;
        words.push_back("cat \"$0\" | exec \"$@\"");
    } else {
        // Past the limit a write fails with EFBIG, once SIGXFSZ is ignored.
        words.push_back("trap '' XFSZ; cat \"$0\" | exec prlimit --fsize=65536 \"$@\"");
    }
    words.insert(words.end(),
                 {folder + "/many.raw", touchpanel_binary, "record", "-", where + "/s.tps"});
    command_result result = run_command(words);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_NE(result.errors.find(std::string("cannot write ") + where + "/s.tps: " + c.reason),
              std::string::npos)
        << result.errors;
    // 16 bytes of header and 24 a record: 2730 whole ones fit into 64 KiB.
    EXPECT_NE(result.errors.find("The recording was cut at record 2731: the 2730 records "
                                 "before it are saved in " +
                                 where + "/s.tps"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(folder_entries(where), std::vector<std::string>{"s.tps"});
    recording kept = load(where + "/s.tps");
    ASSERT_EQ(kept.records.size(), 2730u);
    for (size_t i = 0; i < kept.records.size(); ++i)
        ASSERT_EQ(memcmp(kept.records[i].bytes, records.data() + 16 * i, 16), 0) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_full, testing::ValuesIn(full_cases),
                         case_name<full_case>{&full_case::name});

// A file that appears under the name while the command writes is never
// replaced without --force: the new data stays under its temporary name.
struct clash_case {
    const char *name;
    std::vector<std::string> words; // after touchpanel
    bool ends_by_signal;            // else by the end of the FIFO
};

void PrintTo(const clash_case &c, std::ostream *out)
{
    *out << c.name;
}

const clash_case clashes[] = {
    {"record", {"record", "{fifo}", "{dir}/s.tps"}, true},
    {"dump", {"dump", "{fifo}", "{dir}/s.tps"}, false},
};

class touchpanel_clash : public panel_fifo_test, public testing::WithParamInterface<clash_case>
{
};

TEST_P(touchpanel_clash, a_file_that_appeared_meanwhile_stays_as_it_is)
{
    const clash_case &c = GetParam();
    feed(5, counted);
    std::vector<std::string> words = {touchpanel_binary};
    for (const std::string &word : c.words)
        words.push_back(filled_in(word));
    running_command running;
    std::string error;
    ASSERT_TRUE(start_command(words, running, error)) << error;
    ASSERT_TRUE(all_read());
    long long deadline = now_ms() + 10000;
    while (folder_entries(folder).size() < 2 && now_ms() < deadline)
        pause_ms(5);
    ASSERT_EQ(folder_entries(folder).size(), 2u) << "waited 10 s for the temporary file";
    const std::string target = folder + "/s.tps";
    write_whole_file(target, "a field recording copied here meanwhile");
    if (c.ends_by_signal)
        kill(running.pid, SIGINT);
    else
        let_go();
    ASSERT_TRUE(wait_command(running, 10000)) << "waited 10 s for it to end";
    const std::string errors = command_errors(running);
    EXPECT_EQ(running.status, 1) << errors;
    end_command(running);
    EXPECT_EQ(read_whole_file(target), "a field recording copied here meanwhile");
    EXPECT_NE(errors.find(target +
                          " appeared while this ran, and is left as it is; what was "
                          "written is kept in " +
                          target + ".partial-"),
              std::string::npos)
        << errors;
    std::string kept_in = temporary_named(errors, target);
    ASSERT_FALSE(kept_in.empty()) << errors;
    recording kept = load(kept_in);
    EXPECT_EQ(kept.records.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_clash, testing::ValuesIn(clashes),
                         case_name<clash_case>{&clash_case::name});

// Standard output that cannot take what a command writes: a full disk, or a
// pipe whose reader has gone (closed before the command starts, so that no
// write can slip into the pipe first). A message and status 1, never a
// success and never an end by SIGPIPE.
struct standard_output_case {
    const char *name;
    std::vector<std::string> words; // after touchpanel; {rec}: the kept recording
    const char *said;               // all of standard error; {why}: the reason
};

void PrintTo(const standard_output_case &c, std::ostream *out)
{
    *out << c.name;
}

const standard_output_case standard_output_cases[] = {
    {"dump",
     {"dump", "{rec}"},
     "touchpanel dump: cannot write the text to standard output: {why}\n"},
    {"dump_to_dash",
     {"dump", "{rec}", "-"},
     "touchpanel dump: cannot write the text to standard output: {why}\n"},
    {"stats", {"stats", "{rec}"}, "touchpanel stats: cannot write the report: {why}\n"},
    {"stats_json",
     {"stats", "--json", "{rec}"},
     "touchpanel stats: cannot write the report: {why}\n"},
    {"check",
     {"check", "{rec}"},
     "touchpanel check: cannot write the verdicts to standard output\n"},
    {"compare",
     {"compare", "{rec}", "{rec}"},
     "touchpanel compare: cannot write the comparison to standard output\n"},
    {"help", {"--help"}, "touchpanel: cannot write to standard output: {why}\n"},
};

// Runs touchpanel with `words`, its standard output a pipe nobody reads, or
// /dev/full.
command_result run_with_standard_output(const std::vector<std::string> &words, bool full,
                                        const std::string &errors_path)
{
    command_result result;
    int ends[2];
    if (pipe(ends) != 0)
        return result;
    close(ends[0]);
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    child_status child;
    child.pid = fork();
    if (child.pid == 0) {
        int out = full ? open("/dev/full", O_WRONLY) : ends[1];
        int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        signal(SIGPIPE, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    result.finished = wait_child(child, 30000);
    kill_child(child);
    result.status = child.status;
    result.errors = read_whole_file(errors_path);
    return result;
}

class touchpanel_standard_output : public panel_fifo_test,
                                   public testing::WithParamInterface<standard_output_case>
{
};

TEST_P(touchpanel_standard_output, that_cannot_be_written_is_a_message_and_status_1)
{
    const standard_output_case &c = GetParam();
    std::vector<std::string> words = {touchpanel_binary};
    for (const std::string &word : c.words)
        words.push_back(word == "{rec}" ? kept_recording : word);
    for (bool full : {true, false}) {
        command_result result = run_with_standard_output(words, full, folder + "/errors");
        std::string said = c.said;
        const std::string why = full ? "No space left on device" : "Broken pipe";
        size_t at = said.find("{why}");
        if (at != std::string::npos)
            said.replace(at, 5,
                         why + (!full && c.words[0] == "--help" ? " (its reader has gone)" : ""));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.status, 1) << why << ": " << describe_status(result.status);
        EXPECT_EQ(result.errors, said) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_standard_output,
                         testing::ValuesIn(standard_output_cases),
                         case_name<standard_output_case>{&standard_output_case::name});

// A launcher may start it with descriptors 0 to 2 closed: a file it writes
// never takes one of their numbers, so that nothing meant for standard output
// or error lands in it.
TEST_F(touchpanel_faults, closed_standard_descriptors_never_reach_the_output)
{
    const std::string target = folder + "/out.txt";
    command_result result = run_command({"sh", "-c", "exec \"$@\" <&- >&-", "sh", touchpanel_binary,
                                         "dump", kept_recording, target});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string dumped = run_command({touchpanel_binary, "dump", kept_recording}).output;
    EXPECT_EQ(read_whole_file(target), dumped);
}

// The temporary file's name reaches the signal handler together with the
// file: a signal at any moment of a dump leaves the old file or the new
// one, and nothing beside it. The moments go from before the start to past
// the end, a few microseconds apart, many times over.
TEST_F(touchpanel_faults, a_signal_at_any_moment_leaves_no_temporary)
{
    const std::string target = folder + "/out.txt";
    const std::string old_text = "the only copy\n";
    const std::string dumped = run_command({touchpanel_binary, "dump", kept_recording}).output;
    ASSERT_FALSE(dumped.empty());
    int left_old = 0, left_new = 0;
    for (int round = 0; round < 300; ++round) {
        write_whole_file(target, old_text);
        running_command dump;
        std::string error;
        ASSERT_TRUE(start_command({touchpanel_binary, "dump", "--force", kept_recording, target},
                                  dump, error))
            << error;
        pause_ns((round % 100) * 30000LL);
        kill(dump.pid, ending_signals[round % 5].number);
        ASSERT_TRUE(wait_command(dump, 10000)) << "round " << round;
        end_command(dump);
        ASSERT_EQ(folder_entries(folder), (std::vector<std::string>{"out.txt", "panel"}))
            << "round " << round << ": a signal " << (round % 100) * 30 << " us after the start";
        std::string now = read_whole_file(target);
        ASSERT_TRUE(now == old_text || now == dumped) << "round " << round << ": a half file";
        (now == old_text ? left_old : left_new)++;
    }
    EXPECT_GT(left_old, 0) << "no signal came before the dump was done";
}

// Where an output name leads: a descriptor already open is written through,
// a symbolic link to a file replaces that file and stays a link.
struct through_case {
    const char *name;
    const char *output; // {dir}: the folder; out.txt and link (-> out.txt) are there
    bool on_standard_output;
};

void PrintTo(const through_case &c, std::ostream *out)
{
    *out << c.name;
}

// /dev/stdout itself is a link to /proc/self/fd/1; the test makes links of
// its own to the same places, so that a fault it finds damages no /dev.
const through_case throughs[] = {
    {"a_link_like_dev_stdout", "{dir}/stdout", true},
    {"a_link_into_dev_fd", "{dir}/fd", true},
    {"proc_self_fd", "/proc/self/fd/1", true},
    {"a_link_to_a_file", "{dir}/link", false},
};

class touchpanel_through : public panel_fifo_test, public testing::WithParamInterface<through_case>
{
};

TEST_P(touchpanel_through, force_writes_what_the_name_leads_to_and_keeps_the_link)
{
    const through_case &c = GetParam();
    write_whole_file(folder + "/out.txt", "the old text\n");
    ASSERT_EQ(symlink("out.txt", (folder + "/link").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/fd/1", (folder + "/stdout").c_str()), 0);
    ASSERT_EQ(symlink("/dev/fd/1", (folder + "/fd").c_str()), 0);
    const std::string output = filled_in(c.output);
    struct stat before;
    ASSERT_EQ(lstat(output.c_str(), &before), 0);
    command_result result =
        run_command({touchpanel_binary, "dump", "--force", kept_recording, output});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string text =
        c.on_standard_output ? result.output : read_whole_file(folder + "/out.txt");
    EXPECT_EQ(
        text.rfind("# touchpanel text recording: " + kept_recording + ", a timed recording\n", 0),
        0u)
        << text;
    struct stat after;
    ASSERT_EQ(lstat(output.c_str(), &after), 0);
    EXPECT_TRUE(S_ISLNK(after.st_mode)) << output << " is still a link";
    EXPECT_EQ(after.st_ino, before.st_ino) << output << " is the same link";
    EXPECT_EQ(folder_entries(folder),
              (std::vector<std::string>{"fd", "link", "out.txt", "panel", "stdout"}));
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_through, testing::ValuesIn(throughs),
                         case_name<through_case>{&through_case::name});

// A terminal is checked as what was opened, not by its name: binary data
// never reaches one, text does.
TEST_F(touchpanel_faults, binary_data_never_reaches_a_terminal_under_any_name)
{
    int controller, terminal;
    char name[256];
    ASSERT_EQ(openpty(&controller, &terminal, name, nullptr, nullptr), 0) << strerror(errno);
    feed(3, counted);
    command_result recorded =
        run_command({touchpanel_binary, "record", "--records", "3", fifo, name});
    EXPECT_EQ(recorded.status, 1) << recorded.errors;
    EXPECT_NE(recorded.errors.find(std::string("touchpanel record: ") + name +
                                   " is a terminal, which is no place for binary data"),
              std::string::npos)
        << recorded.errors;
    // A few lines, which the terminal holds while nobody reads it.
    write_whole_file(folder + "/s.txt", "0 0 0 0 0\n10 400 2075 2075 0\n");
    command_result dumped = run_command({touchpanel_binary, "dump", folder + "/s.txt", name});
    EXPECT_EQ(dumped.status, 0) << dumped.errors;
    char got[64] = {};
    EXPECT_GT(read(controller, got, sizeof got - 1), 0) << "the text reached the terminal";
    close(terminal);
    close(controller);
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"panel", "s.txt"}));
}

// A reader that takes the records slowly, a little at a time, keeps the
// writer going however long the whole takes: the stall timer starts again
// whenever some are taken. It takes 1 KiB every 20 ms; the 128 KiB played
// take it some 2.5 s, well past the writer's stall timeout of 1 s.
TEST_F(touchpanel_faults, a_slow_reader_keeps_the_player_going_to_the_end)
{
    const int records = 8192;
    write_whole_file(folder + "/many.raw", plain_records(records));
    std::atomic<bool> done(false);
    std::atomic<long long> taken(0);
    std::thread reader([&] {
        char chunk[1024];
        while (!done) {
            ssize_t got = read(panel.fd, chunk, sizeof chunk);
            if (got > 0)
                taken += got;
            pause_ms(20);
        }
    });
    command_result played = run_command({touchpanel_binary, "play", "--rate", "100000",
                                         "--stall-timeout", "1", fifo, folder + "/many.raw"},
                                        60000);
    done = true;
    reader.join();
    ASSERT_TRUE(played.finished) << "still playing after 60 s";
    EXPECT_EQ(played.status, 0) << played.errors;
    EXPECT_EQ(played.errors.rfind("touchpanel play: played the 8192 records", 0), 0u)
        << played.errors;
    EXPECT_EQ(taken, 16LL * records) << "every record was read before play ended";
}

// A recorder writes the header with its first record: one that got none
// leaves nothing that reads as a recording, also where it writes in place.
TEST_F(touchpanel_faults, a_recorder_that_got_no_record_writes_nothing)
{
    command_result result =
        run_command({touchpanel_binary, "record", "--seconds", "0.2", fifo, "-"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_NE(result.errors.find("no record came from " + fifo), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.output.size(), 0u) << "not even the header";
}

// A recording that comes through a pipe is copied as the recording it is,
// with its own times, not taken for a device's records.
struct piped_case {
    const char *name;
    const char *source; // {kept}: the project's recording; else a file made here
    const char *said;
};

void PrintTo(const piped_case &c, std::ostream *out)
{
    *out << c.name;
}

const piped_case pipeds[] = {
    {"timed", "{kept}", "touchpanel record: standard input is a timed recording, not a device"},
    {"text", "{dir}/s.txt", "touchpanel record: standard input is a text recording, not a device"},
};

class touchpanel_piped : public panel_fifo_test, public testing::WithParamInterface<piped_case>
{
  protected:
    std::string source_of(const piped_case &c)
    {
        return c.source == std::string("{kept}") ? kept_recording : filled_in(c.source);
    }
};

TEST_P(touchpanel_piped, record_copies_a_recording_with_its_own_times)
{
    const piped_case &c = GetParam();
    ASSERT_TRUE(
        run_command({touchpanel_binary, "dump", kept_recording, folder + "/s.txt"}).status == 0);
    std::string source = source_of(c);
    command_result result = run_command({"sh", "-c", "cat \"$0\" | exec \"$@\"", source,
                                         touchpanel_binary, "record", "-", folder + "/copy.tps"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors.rfind(c.said, 0), 0u) << result.errors;
    recording original = load(kept_recording), copy = load(folder + "/copy.tps");
    ASSERT_EQ(copy.records.size(), original.records.size());
    for (size_t i = 0; i < copy.records.size(); ++i) {
        ASSERT_EQ(memcmp(copy.records[i].bytes, original.records[i].bytes, 16), 0) << i;
        ASSERT_EQ((copy.records[i].time_us + 500) / 1000,
                  (original.records[i].time_us + 500) / 1000)
            << "record " << i << " keeps its time";
    }
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_piped, testing::ValuesIn(pipeds),
                         case_name<piped_case>{&piped_case::name});

// watch tells the forms apart on a stream as the file readers do: a dump or
// a timed recording piped in shows what the file shows.
TEST_P(touchpanel_piped, watch_of_it_on_a_stream_shows_what_the_file_shows)
{
    ASSERT_TRUE(
        run_command({touchpanel_binary, "dump", kept_recording, folder + "/s.txt"}).status == 0);
    std::string source = source_of(GetParam());
    command_result of_file = run_command({touchpanel_binary, "watch", kept_recording});
    ASSERT_EQ(of_file.status, 0) << of_file.errors;
    command_result piped = run_command(
        {"sh", "-c", "cat \"$0\" | exec \"$@\"", source, touchpanel_binary, "watch", "-"});
    ASSERT_TRUE(piped.finished);
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_TRUE(piped.output == of_file.output) << "watch - of " << source << ":\n"
                                                << piped.output.substr(0, 400);
}

// The figures of a hold in a plain copy, which has no timing, give none.
TEST_F(touchpanel_faults, a_hold_in_a_plain_copy_is_given_no_timing)
{
    std::string data;
    for (int i = 0; i < 14; ++i) {
        uint8_t bytes[16];
        encode_record(i == 0 || i == 13 ? 0 : 400, 2000, 2000, 0, bytes);
        data.append((const char *)bytes, 16);
    }
    write_whole_file(folder + "/hold.raw", data);
    command_result watched =
        run_command({touchpanel_binary, "watch", "--hold", folder + "/hold.raw"});
    EXPECT_EQ(watched.status, 0) << watched.errors;
    EXPECT_NE(watched.output.find("hold 1 ended: 12 records, no timing, jitter 0.0 px"),
              std::string::npos)
        << watched.output;
    EXPECT_EQ(watched.output.find(" a second"), std::string::npos) << watched.output;
}

// What dump writes, the text reader takes back, for every recording record
// can make: long gaps, the latest time there is, filled trailing bytes.
struct round_trip_case {
    const char *name;
    std::vector<int64_t> times_ms;
    bool filled_tail;
};

void PrintTo(const round_trip_case &c, std::ostream *out)
{
    *out << c.name;
}

const round_trip_case round_trips[] = {
    {"a_day_and_more_apart", {0, 90000000, 90000010}, false},
    {"the_latest_time_there_is", {0, 10, recording_longest_ms}, false},
    {"trailing_bytes_a_driver_filled", {0, 10, 20}, true},
};

class touchpanel_round_trip : public panel_fifo_test,
                              public testing::WithParamInterface<round_trip_case>
{
};

TEST_P(touchpanel_round_trip, dump_writes_what_is_read_back_the_same)
{
    const round_trip_case &c = GetParam();
    std::vector<timed_record> records;
    for (size_t i = 0; i < c.times_ms.size(); ++i) {
        timed_record record =
            record_of(c.times_ms[i] * 1000, i % 2 ? 400 : 0, 2075, (uint16_t)(300 + i));
        if (c.filled_tail)
            for (int b = 8; b < 16; ++b)
                record.bytes[b] = (uint8_t)(0x11 * (b - 7) + i);
        records.push_back(record);
    }
    write_whole_file(folder + "/s.tps", encode_recording(records, recording_timed));
    command_result dumped =
        run_command({touchpanel_binary, "dump", folder + "/s.tps", folder + "/s.txt"});
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    command_result again = run_command({touchpanel_binary, "dump", folder + "/s.txt"});
    EXPECT_EQ(again.status, 0) << again.errors;
    recording read_back = load(folder + "/s.txt");
    ASSERT_EQ(read_back.records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(memcmp(read_back.records[i].bytes, records[i].bytes, 16), 0) << "record " << i;
        EXPECT_EQ(read_back.records[i].time_us, records[i].time_us) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_round_trip, testing::ValuesIn(round_trips),
                         case_name<round_trip_case>{&round_trip_case::name});

// A recording larger than the memory the process may have is a message and
// status 1, not an abort. A sparse file of zeros is a plain copy of 2^28
// records that takes no room on disk.
struct memory_case {
    const char *name;
    std::vector<std::string> words; // after touchpanel; {dir}, {fifo}
};

void PrintTo(const memory_case &c, std::ostream *out)
{
    *out << c.name;
}

const memory_case memory_cases[] = {
    {"play", {"play", "{fifo}", "{dir}/huge.raw"}},
};

class touchpanel_memory : public panel_fifo_test, public testing::WithParamInterface<memory_case>
{
};

TEST_P(touchpanel_memory, too_little_memory_is_a_message)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    int fd = open((folder + "/huge.raw").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 1LL << 32), 0) << strerror(errno);
    close(fd);
    std::vector<std::string> words = {"prlimit", "--as=1073741824", touchpanel_binary};
    for (const std::string &word : GetParam().words)
        words.push_back(filled_in(word));
    command_result result = run_command(words, 60000);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_EQ(result.errors.rfind("touchpanel " + GetParam().words[0] + ": out of memory", 0), 0u)
        << result.errors;
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"huge.raw", "panel"}));
}

// plot and stats read a recording in one pass, holding a hold at a time: a
// recording far larger than their memory is drawn and summed up all the same.
TEST_F(panel_fifo_test, plot_and_stats_stream_a_recording_larger_than_their_memory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // 2^26 pen-up records, 1 GiB, against half of that for the whole process.
    int fd = open((folder + "/huge.raw").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 1LL << 30), 0) << strerror(errno);
    close(fd);
    for (std::vector<std::string> words :
         {std::vector<std::string>{"plot", folder + "/huge.raw", folder + "/huge.png"},
          std::vector<std::string>{"stats", folder + "/huge.raw"}}) {
        words.insert(words.begin(), {"prlimit", "--as=536870912", touchpanel_binary});
        command_result result = run_command(words, 120000);
        ASSERT_TRUE(result.finished) << words[3];
        EXPECT_EQ(result.status, 0) << words[3] << ": " << result.errors;
    }
    EXPECT_TRUE(file_exists(folder + "/huge.png"));
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_memory, testing::ValuesIn(memory_cases),
                         case_name<memory_case>{&memory_case::name});

// Another user, as root can be: a replaced file keeps its owner and group,
// and another user's file in a sticky folder, which only its owner may
// replace, is refused before the recording starts rather than lost at its end.
TEST_F(touchpanel_faults, a_replaced_file_keeps_its_owner)
{
    if (!running_as_root())
        GTEST_SKIP() << "giving a file to another user needs root";
    const std::string target = folder + "/out.txt";
    write_whole_file(target, "the old text\n");
    ASSERT_EQ(chown(target.c_str(), 1000, 1000), 0);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    command_result result =
        run_command({touchpanel_binary, "dump", "--force", kept_recording, target});
    EXPECT_EQ(result.status, 0) << result.errors;
    struct stat about;
    ASSERT_EQ(stat(target.c_str(), &about), 0);
    EXPECT_EQ(about.st_uid, 1000u);
    EXPECT_EQ(about.st_gid, 1000u);
    EXPECT_EQ(about.st_mode & 07777, 0600u);
    EXPECT_NE(read_whole_file(target), "the old text\n");
}

TEST_F(touchpanel_faults, another_users_file_in_a_sticky_folder_is_refused_at_the_start)
{
    if (!running_as_root())
        GTEST_SKIP() << "being another user needs root";
    const std::string sticky = folder + "/shared";
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
    const std::string target = sticky + "/s.tps";
    write_whole_file(target, "someone's recording");
    ASSERT_EQ(chown(target.c_str(), 1000, 1000), 0);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    feed(5, counted);
    command_result result =
        run_command({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                     touchpanel_binary, "record", "--force", "--records", "5", fifo, target});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_EQ(result.errors.rfind("touchpanel record: cannot replace " + target +
                                      ": it belongs to another user, in " + sticky,
                                  0),
              0u)
        << result.errors;
    EXPECT_EQ(read_whole_file(target), "someone's recording");
    EXPECT_EQ(folder_entries(sticky), std::vector<std::string>{"s.tps"});
    EXPECT_EQ(queued_bytes(panel), 80) << "refused before a record was read";
}

} // namespace
