// A run of the utility (or of another program, such as the benchmark's
// floor) in touchtest-sandbox with the stand-in devices: starting it, its
// liveness, how it ended, what it wrote.
//
// A started run is watched: the kit's waits (waits.h) fail at once when it
// has ended while the test was waiting for something else. Once the test
// has seen it end (still_running() false, wait_for_exit() true) or ended it
// (kill_utility()), it is no longer watched.
#ifndef TOUCHTEST_SUPPORT_UTILITY_RUN_H
#define TOUCHTEST_SUPPORT_UTILITY_RUN_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "stand_ins.h"
#include "waits.h"

struct utility_run {
    pid_t sandbox_pid = -1; // bwrap, whose exit status is the utility's
    pid_t utility_pid = -1; // the utility itself, for signals
    std::string output_path, error_path;
    bool exited = false;
    int exit_status = -1; // exit code, or 128 + signal

    utility_run() = default;
    utility_run(const utility_run &) = delete;
    utility_run &operator=(const utility_run &) = delete;
    // Ends a run that is still going, so that no test leaves one behind.
    ~utility_run();
};

// What to start, and how.
struct sandbox_request {
    std::string sandbox;                  // the touchtest-sandbox script
    std::string stub;                     // its --stub (empty: the one beside the script)
    bool touch_device = true;             // the panel at /dev/touchscreen/wm97xx, else no node
    bool buttons = true;                  // joystick 0 on the buttons' FIFO
    std::vector<std::string> command;     // run inside the sandbox
    std::string directory;                // its working directory (empty: here)
    std::vector<std::string> environment; // NAME=VALUE set, a bare NAME unset
    std::string log_directory;            // where its output goes (empty: the stand-ins' folder)
};

// Starts `request.command` in the sandbox with the stand-ins of `devices`
// (none when it is null), and learns the command's own pid from bwrap.
// Returns false with `error` set when it could not be started.
bool start_in_sandbox(const sandbox_request &request, const stand_in_devices *devices,
                      utility_run &run, std::string &error);

// Whether it still runs; false once it has ended (and then it has been seen).
bool still_running(utility_run &run);
// Waits at most `timeout_ms` for it to end; true when it has.
bool wait_for_exit(utility_run &run, int timeout_ms = default_wait_ms);
// Ends a run that is still going (SIGKILL), and reaps it.
void kill_utility(utility_run &run);

std::string standard_output(const utility_run &run);
std::string standard_error(const utility_run &run);

// True when a watched run has ended; `report` then says how it ended and
// what it wrote. The run stays watched, so that every later wait fails as
// fast until the test looks at it.
bool a_watched_run_ended(std::string &report);

#endif
