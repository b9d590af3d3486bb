#include "options.h"

// One line an option: its long name, short form, kind, the name of its
// value, and the range of its value. A limit of 0 (--records, --seconds,
// --stall-timeout) means no limit, wherever the option is taken.
const option_spec option_table[option_count] = {
    {"help", 'h', option_flag, nullptr, 0, 0},
    {"version", 'V', option_flag, nullptr, 0, 0},
    {"force", 'f', option_flag, nullptr, 0, 0},
    {"quiet", 'q', option_flag, nullptr, 0, 0},
    {"make-fifo", 0, option_flag, nullptr, 0, 0},
    {"rate", 0, option_whole, "HZ", 0, 100000},
    {"pen-up", 0, option_point, "X,Y", 0, 65535},
    {"hold", 0, option_flag, nullptr, 0, 0},
    {"loop", 0, option_flag, nullptr, 0, 0},
    {"once", 0, option_flag, nullptr, 0, 0},
    {"stall-timeout", 0, option_whole, "S", 0, 86400},
    {"plain", 0, option_flag, nullptr, 0, 0},
    {"seconds", 0, option_decimal, "S", 0, 86400 * 366},
    {"records", 0, option_whole, "N", 0, 1000000000},
    {"speed", 0, option_decimal, "F", 0.001, 1000},
    {"scale", 0, option_whole, "N", 1, 8},
    {"font", 0, option_text, "FILE", 0, 0},
    {"buttons", 0, option_text, "FIFO", 0, 0},
    {"pressure", 0, option_whole, "P", 1, 65535},
    {"jitter", 0, option_whole, "N", 0, 1000},
    {"demo", 0, option_text, "RECORDING", 0, 0},
    {"json", 0, option_flag, nullptr, 0, 0},
    {"outlier-px", 0, option_decimal, "PX", 0, 100000},
    {"ruler", 0, option_flag, nullptr, 0, 0},
    {"strict", 0, option_flag, nullptr, 0, 0},
};
