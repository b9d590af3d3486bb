// The process's own policy, the same for touchpanel and touchtargets: its
// standard descriptors, the signals that end it, and standard output's end.
//
// The signals that end a run are SIGINT (Ctrl-C), SIGTERM, SIGHUP (the
// console gone), SIGQUIT (Ctrl-\) and SIGPIPE, all five taken the same way.
// A program first removes the temporary file of the output in progress on
// them and ends by the signal (remove_temporary_on_signals); one that ends a
// run in order on them, keeping what it recorded and saying where, calls
// stop_on_signals. A SIGPIPE that the program's own write brought on (the
// reader of standard output, or of a FIFO, has gone) ends nothing by
// itself: that write fails with EPIPE, and the program says so and ends with
// status 1, as for a full disk (ENOSPC).
#ifndef TOUCHTEST_PROCESS_H
#define TOUCHTEST_PROCESS_H

#include <signal.h>

#include <string>

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed (a
// launcher may start a program so), so that no file the program opens later
// takes one of their numbers and receives what is meant for standard output
// or error.
void open_standard_descriptors();

// From now on, one of the five signals removes the temporary file in
// progress, if there is one, and ends the process by that signal; after
// stop_on_signals() it stops the run instead. Opening an output calls this.
void remove_temporary_on_signals();

// From now on, one of the five signals sets `stop_requested` to its number
// and cuts a wait short (poll, a sleep: no SA_RESTART); the program looks at
// it between records and ends in order.
void stop_on_signals();
extern volatile sig_atomic_t stop_requested; // 0 until one of the signals came

// "SIGHUP" and so on, for the five; "a signal" for any other.
const char *signal_name(int number);

// The temporary file of the output in progress, for the signal handler:
// mkstemp() on `pattern`, with the signals held back until the handler knows
// the name, so that no moment leaves a file it would not remove. The
// descriptor, or -1 with errno set.
int make_temporary_file(char *pattern);
// The temporary file has been put in place or is kept under its name: a
// signal leaves it alone.
void forget_temporary();
// Removes it now (a program that ends in a way it could not clean up after).
void remove_temporary_now();

// Flushes standard output. False with `error` saying why it could not be
// written ("cannot write to standard output: No space left on device").
bool flush_standard_output(std::string &error);

// The folder of this process's executable, with its links resolved:
// /proc/self/exe, or where /proc is not mounted the path the kernel started
// it by (AT_EXECFN) when that is absolute. False with `why` otherwise.
bool own_folder(std::string &folder, std::string &why);

#endif
