// Running touchpanel, the project's scripts and other programs from the
// tests as a user would: with arguments, standard output and error kept, a
// bounded wait.
#ifndef TOUCHTEST_SUPPORT_COMMAND_RUNNER_H
#define TOUCHTEST_SUPPORT_COMMAND_RUNNER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness.h"    // the kit: the clock, the utility, the stand-ins
#include "test_files.h" // scratch folders, whole files

struct running_command {
    pid_t pid = -1;
    std::string output_path, error_path;
    bool finished = false;
    int status = -1; // exit code, or 128 + signal
};

// Starts `words` (words[0] found on PATH when it has no slash) with the extra
// NAME=VALUE settings `environment`, standard input from /dev/null.
bool start_command(const std::vector<std::string> &words, running_command &command,
                   std::string &error, const std::vector<std::string> &environment = {});

// Waits at most `timeout_ms` for it to end; true when it has.
bool wait_command(running_command &command, int timeout_ms);

// Ends it (SIGKILL) if it still runs, and removes its output files.
void end_command(running_command &command);

std::string command_output(const running_command &command);
std::string command_errors(const running_command &command);

// Runs `words` to its end (killed after `timeout_ms`).
struct command_result {
    bool finished = false;
    int status = -1;
    std::string output, errors;
};
command_result run_command(const std::vector<std::string> &words, int timeout_ms = 30000,
                           const std::vector<std::string> &environment = {});

#endif
