/*
 * Gives the tests scratch folders, whole-file reads and writes, and a way to run a command with a
 * time limit. run_command shows the order the calls need: start_command launches the child with
 * its output and errors going to two files, wait_command polls until it ends or time runs out, the
 * files are read, and end_command kills a child that still runs and deletes them. The
 * running_command passed along holds the pid, the two paths and whether the child has been reaped.
 * After end_command there is nothing left to read.
 */
#include "command_runner.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

std::string make_scratch_folder()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/touchpanel-test-XXXXXX";
    // mkdtemp writes the chosen name over the Xs, so it needs a writable copy that ends in a zero
    // byte. On failure the caller gets "", which remove_folder ignores.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        return "";
    return name.data();
}

std::vector<std::string> folder_entries(const std::string &path)
{
    std::vector<std::string> names;
    DIR *folder = opendir(path.c_str());
    if (folder == nullptr)
        return names;
    while (struct dirent *entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    return names;
}

void remove_folder(const std::string &path)
{
    if (path.empty())
        return;
    for (const std::string &name : folder_entries(path)) {
        std::string inside = path + "/" + name;
        struct stat about;
        // lstat looks at a symbolic link itself, so a link to a folder is unlinked and what it
        // points to is left alone.
        if (lstat(inside.c_str(), &about) == 0 && S_ISDIR(about.st_mode))
            remove_folder(inside);
        else
            unlink(inside.c_str());
    }
    rmdir(path.c_str());
}

std::string read_whole_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void write_whole_file(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool file_exists(const std::string &path)
{
    struct stat about;
    return stat(path.c_str(), &about) == 0;
}

bool start_command(const std::vector<std::string> &words, running_command &command,
                   std::string &error, const std::vector<std::string> &environment)
{
    const char *tmp = getenv("TMPDIR");
    // The random number keeps two commands apart that one test process starts within the same
    // millisecond.
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/touchpanel-command-" +
                       std::to_string(getpid()) + "-" + std::to_string(now_ms()) + "-" +
                       std::to_string(rand());
    command.output_path = base + ".out";
    command.error_path = base + ".err";
    command.finished = false;
    pid_t pid = start_as_from_shell(words, command.output_path, command.error_path, "", environment,
                                    -1, error);
    if (pid < 0)
        return false;
    command.pid = pid;
    return true;
}

static bool reap(running_command &command, int flags)
{
    // A child can be waited for only once, so after that the stored status stands and waitpid is
    // not called again.
    if (command.finished || command.pid <= 0)
        return true;
    int status;
    if (waitpid(command.pid, &status, flags) != command.pid)
        return false;
    command.finished = true;
    // Death by a signal is reported as a shell does it: SIGKILL, number 9, gives 137.
    command.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool wait_command(running_command &command, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    while (!reap(command, WNOHANG)) {
        if (now_ms() > deadline)
            return false;
        pause_ms(5);
    }
    return true;
}

void end_command(running_command &command)
{
    if (!command.finished && command.pid > 0) {
        kill(command.pid, SIGKILL);
        // Waits without WNOHANG, so the killed child does not stay behind as a zombie.
        reap(command, 0);
    }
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
        result.errors = error;
        return result;
    }
    result.finished = wait_command(command, timeout_ms);
    // After a timeout no status has been collected, so callers have to look at finished first.
    // What the command had written by then is still returned.
    result.status = command.status;
    result.output = command_output(command);
    result.errors = command_errors(command);
    end_command(command);
    return result;
}
