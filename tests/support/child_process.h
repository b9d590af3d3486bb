// Starting a program as from a user's shell, and seeing how it ended.
#ifndef TOUCHTEST_SUPPORT_CHILD_PROCESS_H
#define TOUCHTEST_SUPPORT_CHILD_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// How a program is started: `words` as a user's shell would start it, with
// default signal dispositions (a non-interactive shell's background jobs
// ignore SIGINT and SIGQUIT, and SDL then leaves SIGINT alone), nothing
// blocked, standard input from /dev/null, standard output and error into
// the files named. words[0] is looked up on PATH when it has no slash.
struct start_request {
    std::vector<std::string> words;
    std::string output_path, error_path;
    std::string directory;                // where it runs; empty: here
    std::vector<std::string> environment; // NAME=VALUE is set, a bare NAME unset
    int info_fd = -1;                     // unless -1, handed on as descriptor 3
};

// Returns the pid, or -1 with `error` set.
pid_t start_as_from_shell(const start_request &request, std::string &error);

// A child of this process and, once it has been reaped, how it ended.
struct child_status {
    pid_t pid = -1;
    bool ended = false;
    int status = -1; // exit code, or 128 + signal
};

// True when the child has ended (reaping it if it has just done so).
bool child_ended(child_status &child);
// Waits at most `timeout_ms` for it to end; true when it has.
bool wait_child(child_status &child, int timeout_ms);
// SIGKILLs it unless it has ended, and reaps it.
void kill_child(child_status &child);

// "exit status N" or "killed by signal N (NAME)".
std::string describe_status(int status);

#endif
