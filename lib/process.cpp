#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

volatile sig_atomic_t stop_requested = 0;

namespace
{

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Set by stop_on_signals(): the signals stop the run rather than end it.
volatile sig_atomic_t stopping = 0;

// The temporary file being written, for the handler (which may use no more
// than this fixed buffer and unlink).
char temporary_in_progress[PATH_MAX];

// A SIGPIPE that came from this process's own write into a pipe without a
// reader: the kernel sends it as if from the writer itself. One sent by
// kill(1) carries the sender's pid.
bool brought_on_by_a_write(int number, const siginfo_t *about)
{
    return number == SIGPIPE && about != nullptr && about->si_code == SI_USER &&
           about->si_pid == getpid();
}

void on_ending_signal(int number, siginfo_t *about, void *)
{
    if (stopping) {
        stop_requested = number;
        return;
    }
    if (brought_on_by_a_write(number, about))
        return;
    if (temporary_in_progress[0] != '\0')
        unlink(temporary_in_progress);
    signal(number, SIG_DFL);
    raise(number);
}

void take_ending_signals()
{
    struct sigaction taking = {};
    taking.sa_sigaction = on_ending_signal;
    taking.sa_flags = SA_SIGINFO; // no SA_RESTART: a wait returns on them
    sigemptyset(&taking.sa_mask);
    for (int each : ending_signals)
        sigaction(each, &taking, nullptr);
}

} // namespace

void open_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is this one.
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
            close(opened);
    }
}

void remove_temporary_on_signals()
{
    take_ending_signals();
}

void stop_on_signals()
{
    stopping = 1;
    take_ending_signals();
}

const char *signal_name(int number)
{
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "a signal";
    }
}

int make_temporary_file(char *pattern)
{
    if (strlen(pattern) >= sizeof temporary_in_progress) {
        errno = ENAMETOOLONG;
        return -1;
    }
    remove_temporary_on_signals();
    // A signal between the file's creation and its name reaching the
    // handler would leave the file behind: it waits until both are done.
    sigset_t held, before;
    sigemptyset(&held);
    for (int each : ending_signals)
        sigaddset(&held, each);
    sigprocmask(SIG_BLOCK, &held, &before);
    int fd = mkstemp(pattern);
    int made = errno;
    if (fd >= 0)
        memcpy(temporary_in_progress, pattern, strlen(pattern) + 1);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = made;
    return fd;
}

void forget_temporary()
{
    temporary_in_progress[0] = '\0';
}

void remove_temporary_now()
{
    if (temporary_in_progress[0] != '\0')
        unlink(temporary_in_progress);
    forget_temporary();
}

bool flush_standard_output(std::string &error)
{
    int failure = fflush(stdout) == 0 ? 0 : errno;
    if (failure == 0 && !ferror(stdout))
        return true;
    error = std::string("cannot write to standard output: ") +
            (failure != 0 ? strerror(failure) : "a write failed") +
            (failure == EPIPE ? " (its reader has gone)" : "");
    return false;
}

// The folder of this process's executable, with its links resolved:
// /proc/self/exe, or where /proc is not mounted the path the kernel started
// it by (AT_EXECFN) when that is absolute. False with `why` otherwise: a
// relative path is taken against a working directory the executable need
// not be in, and argv[0] is whatever the caller chose.
bool own_folder(std::string &folder, std::string &why)
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        folder = self;
    } else {
        why = std::string("/proc/self/exe: ") + strerror(errno) + ", is /proc mounted?";
        const char *started = (const char *)getauxval(AT_EXECFN);
        if (started == nullptr || started[0] != '/') {
            if (started != nullptr)
                why +=
                    std::string("; it was started as '") + started + "', not by an absolute path";
            return false;
        }
        char *resolved = realpath(started, nullptr);
        if (resolved == nullptr) {
            why += std::string("; ") + started + ": " + strerror(errno);
            return false;
        }
        folder = resolved;
        free(resolved);
    }
    folder = folder.substr(0, folder.rfind('/'));
    if (folder.empty())
        folder = "/";
    return true;
}
