// Small helpers shared by the fault tests.
#ifndef TOUCHTEST_FAULT_HELPERS_H
#define TOUCHTEST_FAULT_HELPERS_H

#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "process_stats.h"

// Words to put before the utility so that it runs without the capabilities
// that let root ignore file modes, as a normal user would; none for a normal
// user. `before` is shell text run first, in the working directory.
inline std::vector<std::string> as_a_user(const std::string &before = "")
{
    std::string script = before.empty() ? "" : before + " && ";
    if (geteuid() == 0)
        script += "exec setpriv --bounding-set=-all --inh-caps=-all -- \"$0\"";
    else
        script += "exec \"$0\"";
    return {"/bin/sh", "-c", script};
}

#endif
