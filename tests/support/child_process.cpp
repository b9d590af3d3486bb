/*
 * Forks and executes a program with fresh signal handling and its own standard streams, then
 * follows it through a child_status. A failure before or in the fork comes back as -1 with a text,
 * while one after it shows only as the child's exit status, 126 or 127. The waiting functions
 * share reap, which records the end once, so a pid that has been reaped is not waited for or
 * signalled again.
 */
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "monotonic_clock.h"

pid_t start_as_from_shell(const start_request &request, std::string &error)
{
    if (request.words.empty()) {
        error = "no program to start";
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Ignored signals and the blocked mask both survive exec, so they are reset in the child
        // before the program starts.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int in = open("/dev/null", O_RDONLY);
        int out = open(request.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(request.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The output files are opened before chdir, so relative paths still count from the
        // parent's directory.
        if (in < 0 || out < 0 || err < 0 ||
            (!request.directory.empty() && chdir(request.directory.c_str()) != 0))
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (request.info_fd >= 0)
            dup2(request.info_fd, 3); // the copy is not closed on exec
        for (const std::string &setting : request.environment) {
            // The first equals sign splits: A=b=c sets A to b=c.
            size_t equals = setting.find('=');
            if (equals == std::string::npos)
                unsetenv(setting.c_str());
            else
                setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
        }
        std::vector<char *> argv;
        for (const std::string &word : request.words)
            argv.push_back(strdup(word.c_str()));
        argv.push_back(nullptr);
        // execvp returns only on failure; descriptor 2 is already the error file, so the message
        // lands there.
        execvp(argv[0], argv.data());
        dprintf(2, "cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    if (pid < 0)
        error = std::string("cannot fork: ") + strerror(errno);
    return pid;
}

static bool reap(child_status &child, int flags)
{
    // A pid of -1 would make waitpid take any child.
    if (child.ended || child.pid <= 0)
        return true;
    int status;
    pid_t got;
    while ((got = waitpid(child.pid, &status, flags)) < 0 && errno == EINTR) {
    }
    if (got != child.pid)
        return false;
    child.ended = true;
    // Exit code 3 stays 3; death by SIGKILL (9) becomes 137.
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool child_ended(child_status &child)
{
    return reap(child, WNOHANG);
}

bool wait_child(child_status &child, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    while (!child_ended(child)) {
        if (now_ms() >= deadline)
            return false;
        pause_ms(5);
    }
    return true;
}

void kill_child(child_status &child)
{
    if (child_ended(child))
        return;
    kill(child.pid, SIGKILL);
    reap(child, 0);
}

std::string describe_status(int status)
{
    if (status < 128)
        return "exit status " + std::to_string(status);
    const char *name = strsignal(status - 128);
    return "killed by signal " + std::to_string(status - 128) +
           (name ? std::string(" (") + name + ")" : "");
}
