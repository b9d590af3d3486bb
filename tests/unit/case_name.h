// Test names for tables of cases: the case's description as an identifier.
#ifndef TOUCHTEST_TESTS_CASE_NAME_H
#define TOUCHTEST_TESTS_CASE_NAME_H

#include <ctype.h>

#include <string>

// For INSTANTIATE_TEST_SUITE_P: names each case after the text in `field`.
template <typename Case> struct case_name {
    const char *Case::*field;
    template <typename Info> std::string operator()(const Info &info) const
    {
        std::string name;
        for (const char *c = info.param.*field; *c; ++c)
            name += isalnum((unsigned char)*c) ? *c : '_';
        return name + "_" + std::to_string(info.index);
    }
};

#endif
