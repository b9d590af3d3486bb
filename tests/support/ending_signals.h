// The five signals that end a run of the programs, each the same way: a
// launcher's SIGTERM, a console's SIGINT and SIGQUIT, a closed terminal's
// SIGHUP, and the SIGPIPE of a reader that has gone. The tests that stop a
// program by a signal take each of them from this table.
#ifndef TOUCHTEST_SUPPORT_ENDING_SIGNALS_H
#define TOUCHTEST_SUPPORT_ENDING_SIGNALS_H

#include <signal.h>

#include <ostream>

struct ending_signal {
    const char *what; // a test's name for it
    int number;
    const char *named; // as the programs' messages name it
};

const ending_signal ending_signals[] = {{"sigint", SIGINT, "SIGINT"},
                                        {"sigterm", SIGTERM, "SIGTERM"},
                                        {"sighup", SIGHUP, "SIGHUP"},
                                        {"sigquit", SIGQUIT, "SIGQUIT"},
                                        {"sigpipe", SIGPIPE, "SIGPIPE"}};

inline void PrintTo(const ending_signal &s, std::ostream *out)
{
    *out << s.what;
}

#endif
