#include "panel_geometry.h"

static int clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

uint16_t raw_x_of_column(int column)
{
    column = clamp(column, 0, panel_width - 1);
    // The lowest raw x of the column: the mapping truncates (x - 200) * 320
    // / 3750, so rounding up lands inside the column.
    return (uint16_t)(panel_raw_low + (column * panel_raw_span + panel_width - 1) / panel_width);
}

uint16_t raw_y_of_row(int row)
{
    row = clamp(row, 0, panel_height - 1);
    // Rows count down from raw 3950; the mapping shows 240 - trunc((y -
    // 200) * 240 / 3750), so the highest raw y of the row rounds the right way.
    return (uint16_t)(panel_raw_high - row * panel_raw_span / panel_height);
}

// Division that rounds toward minus infinity, for readings off the panel.
static int floor_div(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int column_of_raw_x(int raw_x)
{
    return floor_div((raw_x - panel_raw_low) * panel_width, panel_raw_span);
}

int row_of_raw_y(int raw_y)
{
    return floor_div((panel_raw_high - raw_y) * panel_height + panel_raw_span - 1, panel_raw_span);
}

uint16_t jittered(uint16_t raw, int jitter, int random_value)
{
    if (jitter <= 0)
        return raw;
    int moved = raw + random_value % (2 * jitter + 1) - jitter;
    return (uint16_t)clamp(moved, 0, 65535);
}
