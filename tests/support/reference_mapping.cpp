#include "reference_mapping.h"

static int64_t divide_toward_zero(int64_t numerator, int64_t denominator)
{
    int64_t quotient = (numerator < 0 ? -numerator : numerator) / denominator;
    return numerator < 0 ? -quotient : quotient;
}

void reference_record_arrived(reference_mapping &mapping, const touch_sample &record)
{
    if (mapping.calibrated || record.pressure != 0)
        return;
    mapping.calibrated = true;
    mapping.offset_x = divide_toward_zero(80 * ((int64_t)record.x - 200), 3750);
    mapping.offset_y = divide_toward_zero(60 * ((int64_t)record.y - 200), 3750);
}

int64_t reference_screen_x(const reference_mapping &mapping, const touch_sample &record)
{
    return divide_toward_zero(320 * ((int64_t)record.x - 200), 3750) - mapping.offset_x;
}

int64_t reference_screen_y(const reference_mapping &mapping, const touch_sample &record)
{
    return 240 - divide_toward_zero(240 * ((int64_t)record.y - 200), 3750) - mapping.offset_y;
}

std::string reference_status_line(const reference_mapping &mapping, const touch_sample &record)
{
    if (record.pressure == 0)
        return "Touchscreen not pressed";
    return "X:" + std::to_string(reference_screen_x(mapping, record)) +
           ",Y:" + std::to_string(reference_screen_y(mapping, record)) +
           ",pressure:" + std::to_string(record.pressure) + ",pad:" + std::to_string(record.pad);
}
