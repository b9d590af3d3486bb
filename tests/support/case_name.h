// Test names for tables of cases: each case is named after its own words,
// the text in one of its fields, made into an identifier. GoogleTest refuses
// two cases of one name, so the words of a table's cases must differ.
#ifndef TOUCHTEST_SUPPORT_CASE_NAME_H
#define TOUCHTEST_SUPPORT_CASE_NAME_H

#include <ctype.h>

#include <string>

// For INSTANTIATE_TEST_SUITE_P: case_name<my_case>{&my_case::what}.
template <typename Case> struct case_name {
    const char *Case::*field;
    template <typename Info> std::string operator()(const Info &info) const
    {
        std::string name;
        for (const char *c = info.param.*field; *c; ++c)
            name += isalnum((unsigned char)*c) ? *c : '_';
        return name;
    }
};

#endif
