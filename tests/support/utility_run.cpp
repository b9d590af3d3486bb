/*
 * Starts a command in the sandbox, follows it to its end and reports how it ended and what it
 * wrote. start_in_sandbox assembles the words, sends the output to files, learns the command's pid
 * through a pipe and then puts the run on the `watched` list. still_running, wait_for_exit and
 * kill_utility take an ended run off that list, while a_watched_run_ended only looks through it.
 * The exit status is stored in the run when the sandbox is reaped, and later calls use the stored
 * one. The list has no lock, so these calls belong on one thread.
 */
#include "utility_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "child_process.h"
#include "monotonic_clock.h"
#include "test_files.h"

namespace
{

// Started runs that the test has not yet seen end.
std::vector<utility_run *> watched;

// Does nothing for a run that is not on the list, so callers need not check first.
void stop_watching(utility_run &run)
{
    watched.erase(std::remove(watched.begin(), watched.end(), &run), watched.end());
}

// Reaps the sandbox if it has ended; true when it has (now or before).
bool has_ended(utility_run &run)
{
    // A run that was never started counts as ended, so kill_utility leaves it alone. One already
    // reaped must not be waited for again, because its pid may have been given to another process.
    if (run.exited || run.sandbox_pid <= 0)
        return true;
    child_status child;
    child.pid = run.sandbox_pid;
    if (!child_ended(child))
        return false;
    run.exited = true;
    run.exit_status = child.status;
    return true;
}

// Reads from `fd` until bwrap's JSON is whole, EOF, or `timeout_ms`.
std::string read_info(int fd, int timeout_ms)
{
    std::string text;
    // The deadline is fixed once, so interrupted polls and small chunks do not lengthen the wait.
    long long deadline = now_ms() + timeout_ms;
    while (text.find('}') == std::string::npos) {
        long long left = deadline - now_ms();
        if (left <= 0)
            break;
        struct pollfd ready = {fd, POLLIN, 0};
        int seen = poll(&ready, 1, (int)left);
        if (seen < 0 && errno == EINTR)
            continue;
        // On a timeout or an error the text so far is returned; the caller tells success by
        // finding the pid in it.
        if (seen <= 0)
            break;
        char chunk[256];
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk, (size_t)got);
    }
    return text;
}

// At most `limit` characters of `text`, marked when cut.
std::string shortened(const std::string &text, size_t limit = 2000)
{
    return text.size() <= limit ? text : text.substr(0, limit) + "...";
}

} // namespace

utility_run::~utility_run()
{
    kill_utility(*this);
}

bool start_in_sandbox(const sandbox_request &request, const stand_in_devices *devices,
                      utility_run &run, std::string &error)
{
    std::string logs = !request.log_directory.empty() ? request.log_directory
                       : devices != nullptr           ? devices->directory
                                                      : "";
    if (logs.empty()) {
        error = "no folder for the command's standard output and error: give the stand-ins or "
                "a log folder";
        return false;
    }
    run.output_path = logs + "/stdout";
    run.error_path = logs + "/stderr";

    start_request start;
    start.words = {request.sandbox};
    if (devices != nullptr) {
        // Each stand-in tells the sandbox where the utility is to find it.
        const struct {
            bool given;
            const stand_in &device;
        } offered[] = {{request.touch_device, devices->touch}, {request.buttons, devices->buttons}};
        for (const auto &offer : offered)
            if (offer.given && offer.device.kind != nullptr)
                start.words.insert(start.words.end(),
                                   {offer.device.kind->sandbox_option, offer.device.path});
    }
    if (!request.stub.empty())
        start.words.insert(start.words.end(), {"--stub", request.stub});
    // The command's own words come after "--", so all the sandbox's options must be added before
    // this point. With both devices and no stub the order is sandbox, --touch PATH, --buttons
    // PATH, --info-fd 3, --, command.
    start.words.insert(start.words.end(), {"--info-fd", "3", "--"});
    start.words.insert(start.words.end(), request.command.begin(), request.command.end());
    start.output_path = run.output_path;
    start.error_path = run.error_path;
    start.directory = request.directory;
    start.environment = request.environment;

    int info[2];
    // Close-on-exec keeps other programs started meanwhile from holding the write end open, which
    // would hide the end of file.
    if (pipe2(info, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + strerror(errno);
        return false;
    }
    start.info_fd = info[1];
    pid_t pid = start_as_from_shell(start, error);
    // This copy of the write end must go before the read below, or the pipe would never reach EOF
    // and a failed start would take the whole timeout.
    close(info[1]);
    if (pid < 0) {
        close(info[0]);
        return false;
    }
    // Resets what an earlier run may have left; a stale `exited` would make has_ended report this
    // one as over.
    run.sandbox_pid = pid;
    run.utility_pid = -1;
    run.exited = false;
    run.exit_status = -1;
    // bwrap writes the pid once the command is started; if it never starts,
    // bwrap ends and the pipe reads EOF.
    std::string about = read_info(info[0], default_wait_ms);
    close(info[0]);
    size_t key = about.find("\"child-pid\"");
    // A missing key is carried on as npos, so one test below covers both a missing key and a
    // missing colon.
    size_t colon = key == std::string::npos ? key : about.find(':', key);
    if (colon == std::string::npos) {
        // A sandbox that gave no pid gets 2 seconds to end by itself, so that the message can
        // carry its own exit status; after that it is killed.
        if (!wait_for_exit(run, 2000))
            kill_utility(run);
        error = "the sandbox (" + request.sandbox + ") did not start " +
                (request.command.empty() ? std::string("its command") : request.command.back()) +
                " (" + describe_status(run.exit_status) +
                "); it said: " + shortened(standard_error(run));
        return false;
    }
    // atoi skips the blanks after the colon and stops at the first character that is not a digit:
    // "child-pid": 4711 gives 4711.
    run.utility_pid = (pid_t)atoi(about.c_str() + colon + 1);
    // Added only once the start has succeeded, so a failed start never makes other waits fail.
    watched.push_back(&run);
    return true;
}

bool still_running(utility_run &run)
{
    if (!has_ended(run))
        return true;
    stop_watching(run);
    return false;
}

bool wait_for_exit(utility_run &run, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    // The run is checked before the clock, so even a timeout of 0 looks once.
    while (still_running(run)) {
        if (now_ms() >= deadline)
            return false;
        pause_ms(5);
    }
    return true;
}

void kill_utility(utility_run &run)
{
    // Comes before the early return, so a run that has already ended leaves the list too. The
    // destructor relies on this, since the list holds plain pointers.
    stop_watching(run);
    if (has_ended(run))
        return;
    // The pid is -1 when the start failed, and kill with -1 would signal every process this user
    // may signal.
    if (run.utility_pid > 0)
        kill(run.utility_pid, SIGKILL);
    child_status child;
    child.pid = run.sandbox_pid;
    kill_child(child);
    // Recorded here so that has_ended does not wait again for a pid that is already reaped.
    run.exited = true;
    run.exit_status = child.status;
}

std::string standard_output(const utility_run &run)
{
    return read_whole_file(run.output_path);
}

std::string standard_error(const utility_run &run)
{
    return read_whole_file(run.error_path);
}

bool a_watched_run_ended(std::string &report)
{
    // has_ended stores the result in the run, so repeated calls give the same report until the run
    // is taken off the list.
    for (utility_run *run : watched)
        if (has_ended(*run)) {
            report = "the utility (pid " + std::to_string(run->utility_pid) + ") has ended, " +
                     describe_status(run->exit_status) + "; its standard output: \"" +
                     shortened(standard_output(*run)) + "\", its standard error: \"" +
                     shortened(standard_error(*run)) + "\"";
            return true;
        }
    return false;
}
