/*
 * Runs a command with its output kept in two temporary files, on top of the child process
 * functions. A running_command carries the pid, paths and status between calls; each wait or kill
 * copies them into a child_status and copies the result back. Output must be read before
 * end_command, which deletes the files.
 */
#include "command_runner.h"

#include <stdlib.h>
#include <unistd.h>

#include "child_process.h"

bool start_command(const std::vector<std::string> &words, running_command &command,
                   std::string &error, const std::vector<std::string> &environment)
{
    // The pid keeps test processes apart; the time and random number keep apart the commands of
    // one process.
    std::string base = temporary_directory() + "/touchpanel-command-" + std::to_string(getpid()) +
                       "-" + std::to_string(now_ms()) + "-" + std::to_string(rand());
    command.output_path = base + ".out";
    command.error_path = base + ".err";
    command.finished = false;
    start_request request;
    request.words = words;
    request.output_path = command.output_path;
    request.error_path = command.error_path;
    request.environment = environment;
    pid_t pid = start_as_from_shell(request, error);
    if (pid < 0)
        return false;
    command.pid = pid;
    return true;
}

// The kit's view of the command, and back.
static child_status as_child(const running_command &command)
{
    child_status child;
    child.pid = command.pid;
    // A command that was never started counts as ended, so waiting returns at once and nothing is
    // killed.
    child.ended = command.finished || command.pid <= 0;
    child.status = command.status;
    return child;
}

static void take_status(running_command &command, const child_status &child)
{
    command.finished = child.ended;
    command.status = child.status;
}

bool wait_command(running_command &command, int timeout_ms)
{
    child_status child = as_child(command);
    bool ended = wait_child(child, timeout_ms);
    take_status(command, child);
    return ended;
}

void end_command(running_command &command)
{
    child_status child = as_child(command);
    kill_child(child);
    take_status(command, child);
    // The paths are empty when start_command was never called.
    if (!command.output_path.empty())
        unlink(command.output_path.c_str());
    if (!command.error_path.empty())
        unlink(command.error_path.c_str());
}

std::string command_output(const running_command &command)
{
    return read_whole_file(command.output_path);
}

std::string command_errors(const running_command &command)
{
    return read_whole_file(command.error_path);
}

command_result run_command(const std::vector<std::string> &words, int timeout_ms,
                           const std::vector<std::string> &environment)
{
    command_result result;
    running_command command;
    std::string error;
    if (!start_command(words, command, error, environment)) {
        // The result keeps finished false and status -1; errors holds the reason instead of
        // program output.
        result.errors = error;
        return result;
    }
    // Status is copied before end_command kills a late command, so a timeout reports finished
    // false and status -1, not 137.
    result.finished = wait_command(command, timeout_ms);
    result.status = command.status;
    result.output = command_output(command);
    result.errors = command_errors(command);
    end_command(command);
    return result;
}
