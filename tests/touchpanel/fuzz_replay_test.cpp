// Replays the inputs kept for the fuzz targets of the recording readers, the
// script parser and import (fuzz/corpus-recording-*: seeds, what the fuzzer found,
// and any input that once broke a reader) through the same checks the
// targets run. See fuzz/recording_checks.h for what they hold the readers to.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recording_checks.h"

namespace
{

std::vector<std::string> inputs_in(const std::string &directory)
{
    std::vector<std::string> paths;
    if (DIR *listing = opendir(directory.c_str())) {
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name[0] != '.')
                paths.push_back(directory + "/" + name);
        }
        closedir(listing);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class recording_readers : public testing::TestWithParam<recording_check_kind>
{
};

TEST_P(recording_readers, kept_inputs_hold)
{
    const std::string folder =
        std::string(TOUCHPANEL_FUZZ_DIR) + "/" + recording_check_folder(GetParam());
    std::vector<std::string> paths = inputs_in(folder);
    ASSERT_FALSE(paths.empty()) << "no inputs found in " << folder;
    for (const std::string &path : paths) {
        std::string data = contents(path);
        EXPECT_EQ(check_recording_input(GetParam(), (const uint8_t *)data.data(), data.size()), "")
            << path;
    }
}

INSTANTIATE_TEST_SUITE_P(touchpanel, recording_readers,
                         testing::Values(check_any_file, check_timed_file, check_plain_file,
                                         check_text_file, check_script, check_guided_file,
                                         check_evemu_file, check_evtest_file, check_libinput_file),
                         [](const testing::TestParamInfo<recording_check_kind> &info) {
                             std::string name = recording_check_folder(info.param);
                             return name.substr(name.rfind('-') + 1);
                         });

} // namespace
