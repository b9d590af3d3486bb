// What touchpanel says while it works: record shows a live line on a
// terminal and one line at the end, only that line when standard error is
// not a terminal, and nothing with --quiet; play says what it played. A
// terminal on standard output gets no binary data.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "case_name.h"
#include "command_runner.h"
#include "panel_fifo.h"
#include "touchpanel_program.h"

namespace
{

// A pen-up at the centre, then the pen held down there.
touch_sample centre_touch(int i)
{
    return sample_of((uint16_t)(i == 0 ? 0 : 400), 2075, 2075);
}

using touchpanel_feedback = panel_fifo_test;

// Runs `words` on a terminal of its own (standard output and error), and
// returns what the terminal showed; `status` gets the exit status. `watch`,
// if given, sees what the terminal has shown so far each time it shows more.
std::string run_on_a_terminal(const std::vector<std::string> &words, int &status,
                              const std::function<void(const std::string &)> &watch = nullptr)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    struct winsize size = {24, 200, 0, 0};
    pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string shown;
    status = -1;
    if (pid < 0)
        return shown;
    long long deadline = now_ms() + 30000;
    for (;;) {
        struct pollfd ready = {terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char chunk[4096];
            ssize_t got = read(terminal, chunk, sizeof chunk);
            if (got <= 0)
                break; // the other end closed: the program has ended
            shown.append(chunk, (size_t)got);
            if (watch)
                watch(shown);
        } else if (now_ms() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    close(terminal);
    return shown;
}

TEST_F(touchpanel_feedback, record_on_a_terminal_shows_a_live_line_then_a_summary)
{
    // Five records, and the other fifteen once the live line has shown those.
    feed(5, centre_touch);
    bool fed = false;
    int status = -1;
    std::string shown =
        run_on_a_terminal({touchpanel_binary, "record", "--records", "20", fifo, folder + "/s.tps"},
                          status, [&](const std::string &so_far) {
                              if (!fed && so_far.find("      5 records ") != std::string::npos) {
                                  fed = true;
                                  feed(15, centre_touch);
                              }
                          });
    EXPECT_TRUE(fed) << "the live line never showed the first five records";
    EXPECT_EQ(status, 0) << shown;
    // The live line is written over again in place (carriage return, erase).
    EXPECT_NE(shown.find("\r\033[Ktouchpanel record: "), std::string::npos) << shown;
    // Where the utility shows the last record first (the first record, a
    // pen-up at the centre, calibrated to offsets 40,30), then its raw
    // fields, the count and the rate, in fixed columns.
    EXPECT_NE(shown.find("\r\033[KX:120,Y:90      raw  2075, 2075 pressure   400 pad     0      5 "
                         "records "),
              std::string::npos)
        << shown;
    // Each live line fits the console, though this terminal is 200 columns
    // wide (the last erase clears the live line for the summary).
    const size_t cleared = shown.rfind("\r\033[K");
    for (size_t at = shown.find("\r\033[K"); at < cleared;) {
        size_t next = shown.find_first_of("\r\n", at + 4);
        EXPECT_LE((next == std::string::npos ? shown.size() : next) - (at + 4), 79u)
            << shown.substr(at + 4, next - at - 4);
        at = shown.find("\r\033[K", at + 4);
    }
    size_t summary = shown.find("touchpanel record: 20 records in ");
    ASSERT_NE(summary, std::string::npos) << shown;
    EXPECT_NE(shown.find(" saved in " + folder + "/s.tps", summary), std::string::npos) << shown;
}

TEST_F(touchpanel_feedback, record_elsewhere_says_only_the_summary_and_with_quiet_nothing)
{
    feed(20, centre_touch);
    command_result recorded =
        run_command({touchpanel_binary, "record", "--records", "10", fifo, folder + "/s.tps"});
    EXPECT_EQ(recorded.status, 0) << recorded.errors;
    EXPECT_EQ(recorded.errors.rfind("touchpanel record: 10 records in ", 0), 0u) << recorded.errors;
    EXPECT_EQ(std::count(recorded.errors.begin(), recorded.errors.end(), '\n'), 1)
        << recorded.errors;
    EXPECT_EQ(recorded.errors.find('\r'), std::string::npos) << "no live line off a terminal";

    command_result quiet = run_command(
        {touchpanel_binary, "record", "--quiet", "--records", "10", fifo, folder + "/quiet.tps"});
    EXPECT_EQ(quiet.status, 0) << quiet.errors;
    EXPECT_EQ(quiet.errors, "");
    EXPECT_TRUE(file_exists(folder + "/quiet.tps"));
}

TEST_F(touchpanel_feedback, play_says_what_it_played)
{
    write_whole_file(folder + "/tap.txt", "0 0 0 0 0\n10 400 2075 2075 0\n10 0 0 0 0\n");
    // Played means read: the test takes the records out of the FIFO.
    for (bool quiet : {false, true}) {
        running_command play;
        std::string error;
        std::vector<std::string> words = {touchpanel_binary, "play", fifo, folder + "/tap.txt"};
        if (quiet)
            words.insert(words.begin() + 2, "-q");
        ASSERT_TRUE(start_command(words, play, error)) << error;
        std::string taken;
        long long deadline = now_ms() + 10000;
        while (taken.size() < 48 && now_ms() < deadline) {
            char bytes[48];
            ssize_t got = read(panel.fd, bytes, sizeof bytes - taken.size());
            if (got > 0)
                taken.append(bytes, (size_t)got);
            else
                pause_ms(5);
        }
        EXPECT_EQ(taken.size(), 48u) << "waited 10 s for the three records";
        ASSERT_TRUE(wait_command(play, 10000)) << "waited 10 s for play to end";
        EXPECT_EQ(play.status, 0) << command_errors(play);
        if (quiet)
            EXPECT_EQ(command_errors(play), "");
        else
            EXPECT_EQ(command_errors(play).rfind("touchpanel play: played the 3 records of " +
                                                     folder + "/tap.txt into " + fifo + " in ",
                                                 0),
                      0u)
                << command_errors(play);
        end_command(play);
    }
}

struct terminal_case {
    const char *name;
    std::vector<std::string> words; // after touchpanel; {dir} is the folder
    const char *says;
};

void PrintTo(const terminal_case &c, std::ostream *out)
{
    *out << c.name;
}

const terminal_case binary_to_terminal[] = {
    {"plot",
     {"plot", "{dir}/s.tps", "-"},
     "touchpanel plot: standard output is a terminal, which is no place for binary data"},
    {"record",
     {"record", "{dir}/panel", "-"},
     "touchpanel record: standard output is a terminal, which is no place for binary data"},
    {"write",
     {"write", "--once", "-", "{dir}/tap.txt"},
     "touchpanel write: standard output is a terminal, which is no place for records"},
};

class touchpanel_binary_to_terminal : public touchpanel_feedback,
                                      public testing::WithParamInterface<terminal_case>
{
};

TEST_P(touchpanel_binary_to_terminal, is_refused)
{
    write_whole_file(folder + "/s.tps", read_whole_file(kept_recording));
    write_whole_file(folder + "/tap.txt", "0 0 0 0 0\n");
    std::vector<std::string> words = {touchpanel_binary};
    for (std::string word : GetParam().words) {
        if (word.rfind("{dir}", 0) == 0)
            word = folder + word.substr(5);
        words.push_back(word);
    }
    int status = -1;
    std::string shown = run_on_a_terminal(words, status);
    EXPECT_EQ(status, 1) << shown;
    EXPECT_EQ(shown.rfind(GetParam().says, 0), 0u) << shown;
}

INSTANTIATE_TEST_SUITE_P(touchpanel, touchpanel_binary_to_terminal,
                         testing::ValuesIn(binary_to_terminal),
                         case_name<terminal_case>{&terminal_case::name});

} // namespace
