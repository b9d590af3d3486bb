/*
 * Checks a touch script's text form and its byte form: a good text becomes records in order, one
 * faulty line fails the whole parse, and a record encodes to 16 bytes. The faulty lines sit in a
 * table whose rows run through one test body. Failures are judged by pieces of the error text, so
 * a message may be reworded around them.
 */
#include <gtest/gtest.h>

#include "case_name.h"

#include <string.h>

#include <string>
#include <vector>

#include "recording.h"

namespace
{

TEST(touchpanel_script, parses_records_comments_and_blank_lines)
{
    std::vector<script_record> records;
    std::string error;
    // One record line mixes leading blanks, a tab, a trailing comment and a CR LF ending; the last
    // holds 65535, the largest 16-bit value, in four fields.
    ASSERT_TRUE(parse_script("# a tap\n"
                             "\n"
                             "0 0 0 0 0\n"
                             "  250\t512 2075 2075 7   # pressed\r\n"
                             "10 65535 65535 65535 65535\n",
                             "tap.txt", records, error))
        << error;
    // An ASSERT, since the checks below index up to records[2] and would run out of bounds on a
    // shorter list.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].delay_ms, 250u);
    EXPECT_EQ(records[1].pressure, 512);
    EXPECT_EQ(records[1].x, 2075);
    EXPECT_EQ(records[1].y, 2075);
    EXPECT_EQ(records[1].pad, 7);
    EXPECT_EQ(records[2].pad, 65535);
}

struct bad_line_case {
    const char *line;
    const char *names; // what the message must point at
};

// Test names and messages show the case's own words.
void PrintTo(const bad_line_case &c, std::ostream *out)
{
    *out << c.line;
}

// Five numbers may be followed by a sixth field, the rest: the rows refuse it with 1 digit, with
// 14, and with 16 characters of which one is not hex. With 16 hex digits it passes, and the extra
// 9 is what fails. 65536 is one above the 16-bit range.
const bad_line_case bad_lines[] = {
    {"10 1 2 3", "bad pad"},
    {"10 1 2 3 4 5", "bad rest"},
    {"10 1 2 3 4 00112233445566", "bad rest"},
    {"10 1 2 3 4 001122334455667g", "bad rest"},
    {"10 1 2 3 4 0011223344556677 9", "more than six"},
    {"10 1 2\f 3 4", "a control byte (0x0c)"},
    {"10 65536 2 3 4", "bad pressure"},
    {"10 -1 2 3 4", "bad pressure"},
    {"ten 1 2 3 4", "bad delay_ms"},
    {"10 1 2x 3 4", "bad x"},
    {"10 1 2 3 0x10", "bad pad"},
};

class touchpanel_bad_line : public testing::TestWithParam<bad_line_case>
{
};

TEST_P(touchpanel_bad_line, is_an_error_naming_the_line_and_nothing_is_kept)
{
    std::vector<script_record> records;
    std::string error;
    // The good record ahead of the bad line shows that records already parsed are dropped too, and
    // the comment line must be counted for the error to say 3.
    std::string text =
        std::string("0 0 0 0 0\n# fine so far\n") + GetParam().line + "\n0 0 0 0 0\n";
    EXPECT_FALSE(parse_script(text, "demo.txt", records, error));
    EXPECT_NE(error.find("demo.txt:3:"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().names), std::string::npos) << error;
    EXPECT_TRUE(records.empty());
}

INSTANTIATE_TEST_SUITE_P(touchpanel_script, touchpanel_bad_line, testing::ValuesIn(bad_lines),
                         case_name<bad_line_case>{&bad_line_case::line});

TEST(touchpanel_script, encodes_little_endian_with_zero_tail)
{
    // Left uninitialised, so the eight zeros at the end must come from encode_record itself.
    uint8_t bytes[16];
    encode_record(0x0102, 0x0304, 0x0506, 0x0708, bytes);
    const uint8_t expected[16] = {2, 1, 4, 3, 6, 5, 8, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(bytes, expected, 16), 0);
}

TEST(touchpanel_script, missing_file_is_named)
{
    std::vector<script_record> records;
    std::string error;
    EXPECT_FALSE(load_script("/nonexistent/demo.txt", records, error));
    EXPECT_NE(error.find("/nonexistent/demo.txt"), std::string::npos) << error;
}

} // namespace
