// Numbers as the programs write them: fixed decimals exactly as printf's
// "%.Nf" (its rounding of a halfway value to the even digit, its signs of
// zero, NaN and infinity), by the hand-made path and by std::to_chars alike;
// the values a JSON object carries; columns that keep their width.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>

#include "number_text.h"

namespace
{

std::string printf_fixed(double value, int decimals)
{
    char text[400];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct fixed_case {
    double value;
    int decimals;
    const char *shown; // what printf writes
};

const fixed_case fixed_cases[] = {
    // Halfway in binary too: to the even digit, up or down.
    {0.125, 2, "0.12"},
    {0.375, 2, "0.38"},
    {2.5, 0, "2"},
    {3.5, 0, "4"},
    {0.5, 0, "0"},
    {0.25, 1, "0.2"},
    {0.75, 1, "0.8"},
    {2008.0625, 3, "2008.062"},
    {2232.1875, 3, "2232.188"},
    {0.0000005, 6, "0.000000"}, // not halfway: just below it in binary
    {1.0000005, 6, "1.000001"}, // just above it
    {1.5e-6, 5, "0.00000"},     // to 5 decimals ... 0.0000015 is below halfway
    // Just inside and outside halfway: the decimal is not what the binary is.
    {0.05, 1, "0.1"},   // 0.05000000000000000277
    {0.15, 1, "0.1"},   // 0.14999999999999999445
    {0.35, 1, "0.3"},   // 0.34999999999999997780
    {0.45, 1, "0.5"},   // 0.45000000000000001110
    {1.005, 2, "1.00"}, // 1.00499999999999989342
    {2.675, 2, "2.67"}, // 2.67499999999999982236
    {0.0005, 3, "0.001"},
    {99999.5, 3, "99999.500"},
    {0.1 + 0.2, 6, "0.300000"},
    {7.0, 3, "7.000"},
    {0.0, 0, "0"},
    // Negative: the same rounding, and a sign on what rounds to zero.
    {-0.125, 2, "-0.12"},
    {-0.375, 2, "-0.38"},
    {-2.5, 0, "-2"},
    {-0.5, 0, "-0"},
    {-0.0004, 3, "-0.000"},
    {-0.0, 1, "-0.0"},
    {-3.25, 1, "-3.2"},
    {-1234.5678, 2, "-1234.57"},
    // Large: the hand-made path to just below 10^15 scaled, printf's beyond.
    {999999999999.9995, 3, "1000000000000.000"},
    {999999999.9999995, 6, "1000000000.000000"},
    {1e15 + 0.5, 0, "1000000000000000"}, // exactly halfway: to even
    {1e15 + 1.5, 0, "1000000000000002"},
    {4503599627370497.0, 1, "4503599627370497.0"},
    {123456789012.345, 3, "123456789012.345"},
    {1e21, 2, "1000000000000000000000.00"},
    {-1e21, 0, "-1000000000000000000000"},
    {1e-300, 3, "0.000"},
    {-1e-300, 3, "-0.000"},
    // More decimals than the hand-made path takes.
    {0.1, 17, "0.10000000000000001"},
    {2.0 / 3, 10, "0.6666666667"},
    // Neither a number nor finite.
    {NAN, 3, "nan"},
    {-NAN, 3, "-nan"},
    {INFINITY, 1, "inf"},
    {-INFINITY, 0, "-inf"},
};

TEST(fixed_text, is_printfs_to_the_byte_on_halfway_and_other_values)
{
    for (const fixed_case &c : fixed_cases) {
        EXPECT_EQ(printf_fixed(c.value, c.decimals), c.shown)
            << "the table is wrong for " << c.shown << " (this C library's printf)";
        EXPECT_EQ(fixed(c.value, c.decimals), c.shown) << c.decimals << " decimals";
        char line[64];
        char *end = put_fixed(line, line + sizeof line, c.value, c.decimals);
        ASSERT_NE(end, nullptr) << c.shown;
        EXPECT_EQ(std::string(line, end), c.shown);
    }
}

TEST(fixed_text, matches_printf_over_a_sweep_of_values_and_decimals)
{
    // Eighths (halfway cases at 1 and 2 decimals), thousandths and their
    // halves (near halfway in binary), and values across the range.
    int differ = 0;
    for (int i = -4000; i <= 4000 && differ < 10; ++i) {
        const double values[] = {i / 8.0,    i / 1000.0,       i * 0.0005 + 1e-12, i * 1.37e-4,
                                 i * 2.5e-7, i * 1234.5678901, i * 1.1e9 + 0.5,    i / 3.0 * 1e-3};
        for (double value : values)
            for (int decimals = 0; decimals <= 8; ++decimals)
                if (fixed(value, decimals) != printf_fixed(value, decimals)) {
                    ADD_FAILURE() << "%." << decimals << "f of " << printf_fixed(value, 20)
                                  << ": printf " << printf_fixed(value, decimals) << ", fixed "
                                  << fixed(value, decimals);
                    ++differ;
                }
    }
}

TEST(fixed_text, says_when_the_text_does_not_fit)
{
    char line[8];
    EXPECT_EQ(put_fixed(line, line + 4, 12.5, 1), line + 4);
    EXPECT_EQ(put_fixed(line, line + 3, 12.5, 1), nullptr);
    EXPECT_EQ(put_fixed(line, line + 3, 1e20, 0), nullptr);
    // The largest double in whole digits: 309 of them.
    EXPECT_EQ(fixed(1.7976931348623157e308, 2), printf_fixed(1.7976931348623157e308, 2));
    EXPECT_EQ(fixed(1.7976931348623157e308, 2).size(), 312u);
}

TEST(significant_text, is_printfs_g)
{
    const double values[] = {154.5,   113,    -0.5, -0.0,     123456.5, 123457.5, 1e6,
                             1234567, 0.0001, 1e-5, 99999.95, 2.0 / 3,  NAN,      -INFINITY};
    for (double value : values) {
        char text[32];
        snprintf(text, sizeof text, "%.6g", value);
        EXPECT_EQ(significant(value, 6), text);
    }
    EXPECT_EQ(significant(154.5, 6), "154.5");
    EXPECT_EQ(significant(123456.5, 6), "123456"); // halfway: to the even digit
    EXPECT_EQ(significant(1234567, 6), "1.23457e+06");
    EXPECT_EQ(significant(-0.0, 6), "-0");
}

TEST(rounded_values, are_what_the_text_stands_for)
{
    struct {
        double value;
        int decimals;
        double read;
    } cases[] = {
        {0.125, 2, 0.12},
        {0.375, 2, 0.38},
        {2.5, 0, 2},
        {2008.0625, 3, 2008.062},
        {1.005, 2, 1.0},
        {0.05, 1, 0.1},
        {2.0 / 3, 6, 0.666667},
        {-0.125, 2, -0.12},
        {1e15 + 0.5, 0, 1e15},
        {0.1, 17, 0.1},
        {123.456789, 10, 123.456789},
        {1e21 + 1, 2, 1e21},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rounded(c.value, c.decimals), c.read) << printf_fixed(c.value, c.decimals);
        EXPECT_EQ(rounded(c.value, c.decimals),
                  strtod(printf_fixed(c.value, c.decimals).c_str(), nullptr));
    }
    // A negative value that shows as zero keeps printf's sign: -0.
    EXPECT_EQ(rounded(-0.0004, 3), 0.0);
    EXPECT_TRUE(signbit(rounded(-0.0004, 3)));
    EXPECT_TRUE(isnan(rounded(NAN, 3)));
    EXPECT_EQ(rounded(-INFINITY, 1), -INFINITY);
}

TEST(rounded_values, to_significant_digits_are_what_g_writes)
{
    struct {
        double value;
        double read;
    } cases[] = {
        {8, 8},
        {0.08533333333, 0.0853333},
        {-1.234567e-8, -1.23457e-8},
        {1234567, 1234570},
        {252.8, 252.8},
        {2.0000005, 2.0},   // below halfway in binary
        {1234565, 1234560}, // exactly halfway: to the even digit
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rounded_to_digits(c.value, 6), c.read) << c.value;
        char text[32];
        snprintf(text, sizeof text, "%.6g", c.value);
        EXPECT_EQ(rounded_to_digits(c.value, 6), strtod(text, nullptr)) << text;
    }
}

TEST(fitted_columns, keep_their_width_whole_numbers_by_their_digits)
{
    struct {
        double value;
        int width, decimals;
        const char *shown;
    } cases[] = {
        {42, 6, 0, "    42"},    {123456, 6, 0, "123456"}, {1234567, 6, 0, " 1235k"},
        {0.125, 6, 2, "  0.12"}, {2.5, 3, 0, "  2"},       {-0.0, 5, 1, " -0.0"},
        {1e30, 5, 0, "#####"},   {NAN, 5, 1, "  nan"},     {-7.25, 5, 1, " -7.2"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fitted(c.value, c.width, c.decimals), c.shown) << c.value;
        char line[16];
        memset(line, 'x', sizeof line);
        char *end = put_fitted(line, c.value, c.width, c.decimals);
        EXPECT_EQ(std::string(line, end), c.shown) << c.value;
    }
}

TEST(digits, of_whole_numbers_with_their_sign)
{
    char line[32];
    EXPECT_EQ(std::string(line, put_unsigned(line, 0)), "0");
    EXPECT_EQ(std::string(line, put_unsigned(line, 18446744073709551615ull)),
              "18446744073709551615");
    EXPECT_EQ(std::string(line, put_signed(line, -1)), "-1");
    EXPECT_EQ(std::string(line, put_signed(line, INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(std::string(line, put_signed(line, 4093)), "4093");
}

} // namespace
