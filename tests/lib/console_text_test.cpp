// The word wrapper that every report's lines go through: a line just as
// wide as the width and one a character wider, words longer than a line,
// and the leads of a wrapped paragraph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_text.h"

namespace
{

struct wrap_case {
    const char *text;
    size_t width;
    std::vector<std::string> lines;
};

TEST(wrapped_words, break_at_the_width_and_keep_long_words_whole)
{
    const wrap_case cases[] = {
        {"aa bb cc", 5, {"aa bb", "cc"}},    // exactly the width
        {"aa bb cc", 4, {"aa", "bb", "cc"}}, // one short of it
        {"aa bb cc", 8, {"aa bb cc"}},
        {"aa bb cc", 7, {"aa bb", "cc"}},
        {"a verylongword b", 5, {"a", "verylongword", "b"}},
        {"  spaced   out\nlines \n", 80, {"spaced out lines"}},
        {"", 10, {""}},
        {"   ", 10, {""}},
    };
    for (const wrap_case &c : cases)
        EXPECT_EQ(wrapped(c.text, c.width), c.lines) << '"' << c.text << "\" in " << c.width;
}

TEST(wrapped_words, under_a_lead_count_it_in_the_width)
{
    // "- " leaves 7 of 9 for the first line, "    " 5 for the others.
    EXPECT_EQ(wrapped_under("one two three four", 9, "- ", "    "),
              "- one two\n    three\n    four\n");
    EXPECT_EQ(wrapped_under("one two three", 8, "- ", "    "), "- one\n    two\n    three\n");
    EXPECT_EQ(wrapped_under("short", 80, "  ", "      "), "  short\n");
    // A lead as wide as the line: a word a line.
    EXPECT_EQ(wrapped_under("a b", 2, "--", "  "), "--a\n  b\n");
    // A finding of touchtargets' table: 80 columns, later lines indented.
    const std::string line = wrapped_under(
        "fail not_reached: target 5 of 5 at (160, 120) got no press held still within 20 s: "
        "the panel may not answer there",
        console_columns, "  ", "      ");
    EXPECT_EQ(line, "  fail not_reached: target 5 of 5 at (160, 120) got no press held still "
                    "within\n      20 s: the panel may not answer there\n");
}

TEST(formatted_text, is_printfs_and_has_no_length_limit)
{
    EXPECT_EQ(format_text("%d px %s", -4, "left"), "-4 px left");
    const std::string long_word(1000, 'w');
    EXPECT_EQ(format_text("<%s>", long_word.c_str()), "<" + long_word + ">");
}

} // namespace
