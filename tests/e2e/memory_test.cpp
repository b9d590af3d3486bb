// Memory that grows with the passes: the heap still in use at the end of a
// run under valgrind must not depend on how many passes the run made.
#include <stdlib.h>

#include <algorithm>
#include <iostream>
#include <regex>

#include "harness.h"

namespace
{

// Runs the utility twice under valgrind, for 50 and for 2000 records, and requires both runs to
// leave the same heap behind. What libraries keep until exit is the same in both and passes;
// anything kept per pass shows up as a difference. run_passes() makes one run and reads the
// figures from valgrind's report, leaving them at -1 when there is no summary to read.
struct heap_at_exit {
    long long bytes = -1, blocks = -1;
    long long definitely_lost = -1;
    std::string report;
};

// Runs the utility under memcheck on the dummy driver for `passes` records,
// then ends it with button 8.
heap_at_exit run_passes(int passes)
{
    heap_at_exit heap;
    stand_in_devices devices;
    std::string error;
    if (!make_stand_ins(devices, error)) {
        ADD_FAILURE() << error;
        return heap;
    }
    run_options options;
    // --log-fd=2 puts valgrind's report on standard error, where standard_error() finds it; status
    // 99 makes a memory error fail the check for status 0.
    options.runner = {"valgrind", "--leak-check=full", "--log-fd=2", "--error-exitcode=99"};
    utility_run run;
    if (!start_utility(options, &devices, run, error)) {
        ADD_FAILURE() << error;
        remove_stand_ins(devices);
        return heap;
    }
    write_record(devices, 0, 0, 0, 0);
    // Starts at 1 because the pen-up above is the first record. Pressure stays within 1 to 700, so
    // none of these is another pen-up: i = 700 gives pressure 1, x 804, y 908.
    for (int i = 1; i < passes; ++i)
        write_record(devices, (uint16_t)(1 + i % 700), (uint16_t)(i * 7 % 4096),
                     (uint16_t)(i * 13 % 4096), (uint16_t)i);
    // The button must come after the drain, or the run could end with records still unread.
    EXPECT_TRUE(panel_drained(devices, 120000));
    write_button(devices, 8, true);
    EXPECT_TRUE(wait_for_exit(run, 120000)) << "the run under valgrind did not end";
    kill_utility(run);
    heap.report = standard_error(run);
    EXPECT_EQ(run.exit_status, 0) << "valgrind found errors:\n" << heap.report;
    remove_stand_ins(devices);

    std::smatch found;
    if (std::regex_search(heap.report, found,
                          std::regex("in use at exit: ([0-9,]+) bytes in ([0-9,]+) blocks"))) {
        // atoll() stops at a comma, so "1,234" would be read as 1 without this.
        auto number = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ','), text.end());
            return atoll(text.c_str());
        };
        heap.bytes = number(found[1]);
        heap.blocks = number(found[2]);
        // Valgrind prints no such line when every block was freed, hence the 0 below.
        if (std::regex_search(heap.report, found, std::regex("definitely lost: ([0-9,]+) bytes")))
            heap.definitely_lost = number(found[1]);
        else
            heap.definitely_lost = 0;
    }
    return heap;
}

TEST(memory, heap_does_not_grow_with_the_passes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer; in this build "
                    "LeakSanitizer checks every end-to-end run at its exit instead";
#endif
    if (system("valgrind --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "valgrind is not installed (sudo apt-get install valgrind)";
    heap_at_exit few = run_passes(50);
    heap_at_exit many = run_passes(2000);
    // Two failed runs would both hold -1 and compare equal, so missing figures are ruled out
    // first.
    ASSERT_GE(few.bytes, 0) << "no heap summary in:\n" << few.report;
    ASSERT_GE(many.bytes, 0) << "no heap summary in:\n" << many.report;
    std::cout << "heap at exit after 50 passes: " << few.bytes << " bytes in " << few.blocks
              << " blocks; after 2000: " << many.bytes << " bytes in " << many.blocks << "\n";
    EXPECT_EQ(many.bytes, few.bytes) << "the heap left at exit grew with the passes:\n"
                                     << many.report;
    EXPECT_EQ(many.blocks, few.blocks);
    EXPECT_EQ(many.definitely_lost, few.definitely_lost);
}

} // namespace
