// A test with a scratch folder of its own: made fresh before each test, and
// removed with all it holds afterwards, also when a check stopped the test
// part of the way. A fixture that adds to SetUp calls this one's first, in
// ASSERT_NO_FATAL_FAILURE, so that nothing is written where no folder is.
#ifndef TOUCHTEST_SUPPORT_SCRATCH_FOLDER_TEST_H
#define TOUCHTEST_SUPPORT_SCRATCH_FOLDER_TEST_H

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

class scratch_folder_test : public testing::Test
{
  protected:
    std::string folder;

    void SetUp() override
    {
        std::string error;
        folder = make_scratch_folder("test", &error);
        ASSERT_FALSE(folder.empty()) << error;
    }
    void TearDown() override
    {
        remove_folder(folder);
    }
};

#endif
