/*
 * Turns severities into fixed words; the lowest level reads "pass" as a verdict but "info" as the
 * level of one finding.
 */
#include "finding.h"

const char *verdict_name(severity verdict)
{
    return verdict == severity_fail ? "fail" : verdict == severity_marginal ? "marginal" : "pass";
}

const char *severity_name(severity level)
{
    return level == severity_fail ? "fail" : level == severity_marginal ? "marginal" : "info";
}

std::string in_capitals(std::string name)
{
    for (char &c : name)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return name;
}
