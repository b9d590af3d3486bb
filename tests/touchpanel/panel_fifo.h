// touchpanel's commands on a stand-in panel of their own: a scratch folder
// with the panel's FIFO in it (named "panel", as the tests' command lines
// say), made with the kit's stand-ins. The test holds the FIFO open
// read-write from the start, so that what it feeds waits there for a reader
// and no reader sees the stream end; a test of the end of the stream, or of
// a FIFO nobody holds, lets go of it first.
#ifndef TOUCHPANEL_TESTS_PANEL_FIFO_H
#define TOUCHPANEL_TESTS_PANEL_FIFO_H

#include <gtest/gtest.h>

#include <string>

#include "scratch_folder_test.h"
#include "stand_ins.h"
#include "touch_sample.h"

class panel_fifo_test : public scratch_folder_test
{
  protected:
    std::string fifo; // the FIFO in the scratch folder
    stand_in panel;   // the test's own end of the FIFO (fd -1 once let go)

    void SetUp() override;
    void TearDown() override;

    // Closes the test's end of the FIFO.
    void let_go();

    // Feeds `records` records into the FIFO, the i-th of them record(i).
    void feed(int records, touch_sample (*record)(int i));

    // Waits until a reader has taken everything fed out of the FIFO.
    testing::AssertionResult all_read();

    // `text` (a test's words or messages) with {dir} and {fifo} standing
    // for the folder and the FIFO.
    std::string filled_in(std::string text) const;
};

// Records that can each be told apart: y counts up from 300, and every
// third is a pen-up. For feed().
touch_sample counted(int i);

#endif
