// The panel window's faults: for each, the records the window asks to send
// (a press, held, then the pen lifted) and the records the faulty panel
// writes into the FIFO instead; and the readout's place beside the
// crosshair.
#include <gtest/gtest.h>

#include "case_name.h"
#include "recording.h"
#include "window.h"

using namespace touchpanel;

namespace
{

struct sent {
    uint16_t pressure, x, y;
};

bool operator==(const sent &a, const sent &b)
{
    return a.pressure == b.pressure && a.x == b.x && a.y == b.y;
}

void PrintTo(const sent &record, std::ostream *out)
{
    *out << "{" << record.pressure << ", " << record.x << ", " << record.y << "}";
}

// A press at raw (1000, 3000), a move to (1100, 2900), two pen-ups at 0,0.
const std::vector<sent> asked = {
    {400, 1000, 3000}, {400, 1100, 2900}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

struct fault_case {
    const char *name;
    const char *fault;
    std::vector<sent> written;
};

void PrintTo(const fault_case &c, std::ostream *out)
{
    *out << c.name;
}

const fault_case fault_cases[] = {
    {"bounce",
     "bounce",
     {{400, 1000, 3000}, {400, 1100, 2900}, {0, 0, 0}, {400, 1100, 2900}, {0, 0, 0}}},
    {"release_jump",
     "release-jump",
     {{400, 1000, 3000}, {400, 1100, 2900}, {100, 1500, 2500}, {0, 0, 0}, {0, 0, 0}}},
    // random_value 0: every reading moves by -N on both axes.
    {"jitter", "jitter=5", {{400, 995, 2995}, {400, 1095, 2895}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"jitter_with_a_space",
     "jitter 5",
     {{400, 995, 2995}, {400, 1095, 2895}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    // Raw (1000, 3000) is pixel (68, 61); (1100, 2900) is (76, 68).
    {"dead_zone",
     "dead-zone=60,55,10,10",
     {{0, 1000, 3000}, {400, 1100, 2900}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"swap_xy", "swap-xy", {{400, 3000, 1000}, {400, 2900, 1100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"invert_x",
     "invert-x",
     {{400, 3150, 3000}, {400, 3050, 2900}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"invert_y",
     "invert-y",
     {{400, 1000, 1150}, {400, 1100, 1250}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"pen_up_at",
     "pen-up-at=200,200",
     {{400, 1000, 3000}, {400, 1100, 2900}, {0, 200, 200}, {0, 200, 200}, {0, 200, 200}}},
};

class touchpanel_fault : public testing::TestWithParam<fault_case>
{
};

TEST_P(touchpanel_fault, writes_the_faulty_panels_records)
{
    const fault_case &c = GetParam();
    panel_fault fault;
    std::string error;
    ASSERT_TRUE(parse_fault(c.fault, fault, error)) << error;
    std::vector<sent> written;
    for (sent record : asked) {
        apply_fault(fault, record.pressure, record.x, record.y, 0);
        written.push_back(record);
    }
    EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(touchpanel_window, touchpanel_fault, testing::ValuesIn(fault_cases),
                         case_name<fault_case>{&fault_case::name});

TEST(touchpanel_fault, a_fault_that_is_not_or_a_wrong_value_is_refused)
{
    for (const char *text : {"", "bouncy", "bounce=2", "jitter", "jitter=x", "dead-zone=1,2,3",
                             "pen-up-at=1", "pen-up-at=1,2,3", "invert-x=1"}) {
        panel_fault fault;
        std::string error;
        EXPECT_FALSE(parse_fault(text, fault, error)) << text;
        EXPECT_NE(error.find("bad --fault '" + std::string(text) + "'"), std::string::npos)
            << error;
        EXPECT_EQ(fault.kind, fault_none);
    }
}

// The crosshair's lines run through (column, row) across the screen, with
// a 7-pixel square on it: no line and no square may cross the readout.
TEST(touchpanel_readout, keeps_clear_of_the_crosshair)
{
    for (int column = 0; column < panel_width; column += 7)
        for (int row = 0; row < panel_height - 48; row += 5) {
            int x, y;
            readout_place(true, column, row, x, y);
            EXPECT_TRUE(x >= 0 && x + readout_width <= panel_width) << column << "," << row;
            EXPECT_TRUE(y >= 0 && y + readout_height <= panel_height) << column << "," << row;
            bool column_clear = column + 3 < x || column - 3 >= x + readout_width;
            bool row_clear = row + 3 < y || row - 3 >= y + readout_height;
            EXPECT_TRUE(column_clear || row_clear) << "the square at " << column << "," << row;
            EXPECT_TRUE(row_clear)
                << "the horizontal line at row " << row << " (readout at " << x << "," << y << ")";
        }
    int x, y;
    readout_place(false, 0, 0, x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 40);
}

} // namespace
