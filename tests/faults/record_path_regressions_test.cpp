// Replays the fuzz target's inputs through the same check it runs: the seed
// inputs of fuzz/corpus and every input kept in fuzz/corpus-regressions (a
// crash that the fuzzer once found, or a case made by hand). See
// record_path_check.h for what the check holds the record path to.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"
#include "record_path_check.h"

namespace
{

std::vector<std::string> inputs_in(const std::string &directory)
{
    std::vector<std::string> paths;
    if (DIR *listing = opendir(directory.c_str())) {
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name[0] != '.' && name != "README")
                paths.push_back(directory + "/" + name);
        }
        closedir(listing);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<uint8_t> contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

struct input_set {
    const char *what;
    const char *directory;
};

void PrintTo(const input_set &set, std::ostream *out)
{
    *out << set.what;
}

class record_path : public testing::TestWithParam<input_set>
{
};

TEST_P(record_path, kept_inputs_hold)
{
    std::vector<std::string> paths = inputs_in(GetParam().directory);
    ASSERT_FALSE(paths.empty()) << "no inputs found in " << GetParam().directory;
    for (const std::string &path : paths) {
        std::vector<uint8_t> input = contents(path);
        EXPECT_EQ(check_record_path(input.data(), input.size()), "") << "input " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(fuzz_inputs, record_path,
                         testing::Values(input_set{"seeds", TOUCHTEST_FUZZ_DIR "/corpus"},
                                         input_set{"regressions",
                                                   TOUCHTEST_FUZZ_DIR "/corpus-regressions"}),
                         case_name<input_set>{&input_set::what});

} // namespace
