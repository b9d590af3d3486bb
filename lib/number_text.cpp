#include "number_text.h"

#include <math.h>
#include <string.h>

#include <charconv>

char *put_unsigned(char *at, uint64_t value)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char *put_signed(char *at, int64_t value)
{
    if (value < 0) {
        *at++ = '-';
        return put_unsigned(at, (uint64_t)0 - (uint64_t)value);
    }
    return put_unsigned(at, (uint64_t)value);
}

// Most figures (a time to the millisecond, a distance to a tenth of a pixel)
// are worked out by hand, at half the cost of std::to_chars: watch writes
// a line a record. For `decimals` from 0 to 6 and a magnitude whose scaled
// value stays below 10^15, the units of 10^-decimals that printf shows,
// exactly: the product is rounded, and fma gives exactly what the rounding
// lost, so which side of the halfway point the exact value lies on is known
// (below 10^15 the subtractions are exact, or far from 0). False for the
// rest, which std::to_chars writes.
static bool fixed_units(double magnitude, int decimals, uint64_t &units, uint64_t &per_one)
{
    static const double scales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (decimals < 0 || decimals > 6 || !(magnitude >= 0))
        return false;
    const double scale = scales[decimals];
    const double scaled = magnitude * scale;
    if (!(scaled < 1e15))
        return false;
    const double lost = fma(magnitude, scale, -scaled);
    const double whole = floor(scaled), beyond_half = (scaled - whole - 0.5) + lost;
    units = (uint64_t)whole;
    if (beyond_half > 0 || (beyond_half == 0 && units % 2 != 0))
        ++units; // halfway to the even one, as printf
    per_one = (uint64_t)scale;
    return true;
}

// The text of `units` of 10^-decimals, with a minus sign when `negative`:
// at most a sign, 15 digits, the point and 6 decimals.
static const size_t units_room = 24;
static char *put_units(char *at, bool negative, uint64_t units, uint64_t per_one, int decimals)
{
    if (negative) // "-0.0" too, as printf
        *at++ = '-';
    at = put_unsigned(at, units / per_one);
    if (decimals > 0) {
        *at++ = '.';
        for (uint64_t digit = per_one / 10, rest = units % per_one; digit > 0; digit /= 10) {
            *at++ = (char)('0' + rest / digit);
            rest %= digit;
        }
    }
    return at;
}

char *put_fixed(char *at, char *end, double value, int decimals)
{
    uint64_t units, per_one;
    if (fixed_units(fabs(value), decimals, units, per_one)) {
        const bool negative = signbit(value);
        // Straight into a line with room to spare (nearly always).
        if ((size_t)(end - at) >= units_room)
            return put_units(at, negative, units, per_one, decimals);
        char text[units_room];
        const size_t length = (size_t)(put_units(text, negative, units, per_one, decimals) - text);
        if ((size_t)(end - at) < length)
            return nullptr;
        memcpy(at, text, length);
        return at + length;
    }
    std::to_chars_result written =
        std::to_chars(at, end, value, std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? written.ptr : nullptr;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    if (char *end = put_fixed(text, text + sizeof text, value, decimals))
        return std::string(text, end);
    // Past 10^40 or so: the largest double has 309 digits before the point.
    std::string longer(312 + (size_t)(decimals > 0 ? decimals : 0), '\0');
    char *end = put_fixed(&longer[0], &longer[0] + longer.size(), value, decimals);
    longer.resize(end != nullptr ? (size_t)(end - &longer[0]) : 0);
    return longer;
}

// `text` right-aligned in `width` characters at `at`.
static char *put_padded(char *at, const char *text, size_t length, size_t width)
{
    memset(at, ' ', width - length);
    memcpy(at + (width - length), text, length);
    return at + width;
}

char *put_fitted(char *at, double value, int width, int decimals)
{
    static const char units[] = "kMGTPE";
    char text[64];
    if (width <= 0)
        return at;
    const size_t room = (size_t)width;
    // A whole number without decimals (the counts in a column) by its digits.
    if (decimals == 0 && value >= 0 && value < 1e15 && value == floor(value)) {
        size_t length = (size_t)(put_unsigned(text, (uint64_t)value) - text);
        if (length <= room)
            return put_padded(at, text, length, room);
    }
    for (int d = decimals; d >= 0; --d) {
        char *end = put_fixed(text, text + sizeof text, value, d);
        if (end != nullptr && (size_t)(end - text) <= room)
            return put_padded(at, text, (size_t)(end - text), room);
    }
    double scaled = value;
    for (const char *unit = units; *unit != '\0'; ++unit) {
        scaled /= 1000;
        for (int d = 1; d >= 0; --d) {
            char *end = put_fixed(text, text + sizeof text, scaled, d);
            if (end != nullptr && (size_t)(end - text) < room) {
                at = put_padded(at, text, (size_t)(end - text), room - 1);
                *at++ = *unit;
                return at;
            }
        }
    }
    memset(at, '#', room);
    return at + room;
}

std::string fitted(double value, int width, int decimals)
{
    if (width <= 0)
        return std::string();
    char text[64];
    if (width <= (int)sizeof text)
        return std::string(text, put_fitted(text, value, width, decimals));
    std::string wide((size_t)width, ' ');
    put_fitted(&wide[0], value, width, decimals);
    return wide;
}

std::string significant(double value, int digits)
{
    char text[64];
    std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    // 64 characters hold any double's "%g" ("-1.79769e+308").
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string();
}

// `value` written in `format` with `precision`, read back.
static double read_back(double value, std::chars_format format, int precision)
{
    if (!isfinite(value))
        return value;
    char text[400];
    std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, format, precision);
    double back = value;
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, back, format);
    return back;
}

double rounded(double value, int decimals)
{
    uint64_t units, per_one;
    if (fixed_units(fabs(value), decimals, units, per_one)) {
        // Both below 2^53, so the quotient is the double nearest the text.
        const double shown = (double)units / (double)per_one;
        return signbit(value) ? -shown : shown;
    }
    return read_back(value, std::chars_format::fixed, decimals);
}

double rounded_to_digits(double value, int digits)
{
    return read_back(value, std::chars_format::general, digits);
}
