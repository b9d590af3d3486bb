/*
 * Runs an X server as a child process and learns its display number through a pipe. start_xvfb
 * fills in the server only once a whole line has come, so a failed start leaves its fields
 * untouched. stop_xvfb then ends and reaps that child.
 */
#include "xvfb_screen.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "monotonic_clock.h"
#include "waits.h"

bool start_xvfb(xvfb_server &server, std::string &error)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe for Xvfb: ") + strerror(errno);
        return false;
    }
    start_request start;
    start.words = {TOUCHTEST_SUPPORT_DIR "/xvfb-screen", "3"};
    start.output_path = "/dev/null";
    start.error_path = "/dev/null";
    start.info_fd = ends[1];
    child_status xvfb;
    xvfb.pid = start_as_from_shell(start, error);
    // Were this write end left open here, the child's death would bring no EOF and the loop would
    // run to its deadline.
    close(ends[1]);
    if (xvfb.pid < 0) {
        close(ends[0]);
        return false;
    }
    // Xvfb writes its display number once it accepts connections; it ends,
    // and the pipe reads EOF, when it cannot start.
    std::string number;
    long long deadline = now_ms() + default_wait_ms;
    while (number.find('\n') == std::string::npos && now_ms() < deadline) {
        struct pollfd ready = {ends[0], POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char chunk[16];
            ssize_t got = read(ends[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            number.append(chunk, (size_t)got);
        }
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        // Asked before the kill, so the message can tell a server that ended by itself from one
        // stopped here.
        bool ended = child_ended(xvfb);
        kill_child(xvfb);
        error = ended ? "Xvfb did not start (" + describe_status(xvfb.status) +
                            "; is it installed? sudo apt-get install xvfb)"
                      : "Xvfb did not report a display within 10 s";
        return false;
    }
    server.pid = xvfb.pid;
    // "7\n" becomes ":7".
    server.display = ":" + number.substr(0, number.find('\n'));
    return true;
}

void stop_xvfb(xvfb_server &server)
{
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    // Makes a second stop do nothing, rather than signal a pid that may have been reused.
    server.pid = -1;
}
