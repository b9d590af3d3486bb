/*
 * Works out, in whole numbers, the screen position and the status line to expect for a touch
 * record. reference_record_arrived sets the offsets once; the position functions only read them,
 * and the status text is built from those positions. All state is in the caller's
 * reference_mapping, so a record that should calibrate must be passed in before its successors are
 * asked about.
 */
#include "reference_mapping.h"

#include <string.h>

// Divides the magnitude and then puts the sign back; the denominator must be positive. Raw x 0
// gives 80 * -200 = -16000, and 16000 / 3750 is 4, so the result is -4.
static int64_t divide_toward_zero(int64_t numerator, int64_t denominator)
{
    int64_t quotient = (numerator < 0 ? -numerator : numerator) / denominator;
    return numerator < 0 ? -quotient : quotient;
}

// Decimal digits written out by hand, so that the model does not lean on the
// printf that the utility's line is made with. Every value here is far from
// the ends of int64_t, so its negation cannot overflow.
static char *append_number(char *at, int64_t value)
{
    if (value < 0) {
        *at++ = '-';
        value = -value;
    }
    // The digits come out lowest first, so they are held here and copied backwards. The loop runs
    // at least once, so 0 is written as "0".
    char digits[20];
    int count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

// Adds no terminator; reference_status_text ends the line once, after the last piece.
static char *append_text(char *at, const char *text)
{
    size_t length = strlen(text);
    memcpy(at, text, length);
    return at + length;
}

void reference_record_arrived(reference_mapping &mapping, const touch_sample &record)
{
    if (mapping.calibrated || record.pressure != 0)
        return;
    mapping.calibrated = true;
    // A calibrating record at x 2075, y 2075 gives offsets 80 * 1875 / 3750 = 40 and 60 * 1875 /
    // 3750 = 30. The same point then lands at x 160 - 40 = 120 and y 240 - 120 - 30 = 90.
    mapping.offset_x = divide_toward_zero(80 * ((int64_t)record.x - 200), 3750);
    mapping.offset_y = divide_toward_zero(60 * ((int64_t)record.y - 200), 3750);
}

int64_t reference_screen_x(const reference_mapping &mapping, const touch_sample &record)
{
    return divide_toward_zero(320 * ((int64_t)record.x - 200), 3750) - mapping.offset_x;
}

int64_t reference_screen_y(const reference_mapping &mapping, const touch_sample &record)
{
    // Raw y grows upwards and screen rows downwards, hence the subtraction from 240: before the
    // offset, raw 200 gives 240 and raw 3950 gives 0.
    return 240 - divide_toward_zero(240 * ((int64_t)record.y - 200), 3750) - mapping.offset_y;
}

size_t reference_status_text(const reference_mapping &mapping, const touch_sample &record,
                             char (&line)[reference_line_room])
{
    char *at = line;
    if (record.pressure == 0) {
        at = append_text(at, "Touchscreen not pressed");
    } else {
        at = append_text(at, "X:");
        at = append_number(at, reference_screen_x(mapping, record));
        at = append_text(at, ",Y:");
        at = append_number(at, reference_screen_y(mapping, record));
        at = append_text(at, ",pressure:");
        at = append_number(at, record.pressure);
        at = append_text(at, ",pad:");
        at = append_number(at, record.pad);
    }
    *at = '\0';
    return (size_t)(at - line);
}

std::string reference_status_line(const reference_mapping &mapping, const touch_sample &record)
{
    char line[reference_line_room];
    size_t length = reference_status_text(mapping, record, line);
    return std::string(line, length);
}
