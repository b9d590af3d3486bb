// The files touchpanel writes: an existing one replaced only when asked, an
// input never, a folder never; written whole or not at all, with nothing
// left beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "command_runner.h"
#include "output_file.h"
#include "scratch_folder_test.h"

namespace
{

// Its helper takes one output from opening to finishing and hands back the first error as text, so
// that a test can check success or the refusal's wording in one line.
class touchpanel_output : public scratch_folder_test
{
  protected:
    // Opens `path`, writes `data` and finishes; the error, or "" when done.
    std::string write(const std::string &path, const std::string &data, bool force,
                      const std::vector<file_identity> &inputs = {})
    {
        output_file output;
        std::string error;
        if (!open_output(path, inputs, force, output_text, output, error))
            return error;
        fputs(data.c_str(), output.stream);
        if (!finish_output(output, error))
            return error;
        return "";
    }
};

TEST_F(touchpanel_output, a_new_file_appears_whole_with_nothing_beside_it)
{
    std::string path = folder + "/s.txt";
    EXPECT_EQ(write(path, "records\n", false), "");
    EXPECT_EQ(read_whole_file(path), "records\n");
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"s.txt"});
    struct stat about;
    ASSERT_EQ(stat(path.c_str(), &about), 0);
    // umask() tells the mask only by setting another, so it is set to 0 and put back at once. With
    // a mask of 022 the expected mode is 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(about.st_mode & 0777, 0666 & ~mask) << "a new file gets the usual mode";
}

TEST_F(touchpanel_output, an_existing_file_is_replaced_only_with_force_and_keeps_its_mode)
{
    std::string path = folder + "/s.txt";
    write_whole_file(path, "the only copy");
    // 0640 is not what a new file gets under the common mask 022 (0644), so a replacement that
    // took the usual mode instead of the old file's would show there.
    chmod(path.c_str(), 0640);
    std::string refused = write(path, "new", false);
    EXPECT_NE(refused.find(path + " exists: give --force"), std::string::npos) << refused;
    EXPECT_EQ(read_whole_file(path), "the only copy");

    EXPECT_EQ(write(path, "new", true), "");
    EXPECT_EQ(read_whole_file(path), "new");
    struct stat about;
    ASSERT_EQ(stat(path.c_str(), &about), 0);
    EXPECT_EQ(about.st_mode & 0777, 0640u);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"s.txt"});
}

// A hard link gives the same file a second name, so comparing paths would not find the clash; the
// identity taken from the input's path must match the file behind the other name.
TEST_F(touchpanel_output, an_input_is_never_the_output_even_with_force)
{
    std::string path = folder + "/s.tps";
    write_whole_file(path, "the only copy");
    // Through another name for the same file, too.
    ASSERT_EQ(link(path.c_str(), (folder + "/other").c_str()), 0);
    std::vector<file_identity> inputs(1);
    ASSERT_TRUE(identify_path(path, inputs[0]));
    std::string refused = write(folder + "/other", "new", true, inputs);
    // The message gives both names: the one asked for as the output and the one the input was
    // identified by.
    EXPECT_NE(refused.find("will not write " + folder +
                           "/other: it is the same file as the input " + path),
              std::string::npos)
        << refused;
    EXPECT_EQ(read_whole_file(path), "the only copy");
}

TEST_F(touchpanel_output, a_folder_is_refused_and_a_missing_one_is_named)
{
    // With force given, the refusal cannot be the one for a file that merely exists.
    std::string refused = write(folder, "new", true);
    EXPECT_NE(refused.find(folder + " is a folder"), std::string::npos) << refused;
    refused = write(folder + "/nowhere/s.tps", "new", false);
    EXPECT_NE(refused.find("cannot write " + folder + "/nowhere/s.tps"), std::string::npos)
        << refused;
    EXPECT_TRUE(folder_entries(folder).empty());
}

TEST_F(touchpanel_output, an_abandoned_output_leaves_the_target_as_it_was)
{
    std::string path = folder + "/s.txt";
    write_whole_file(path, "the only copy");
    output_file output;
    std::string error;
    ASSERT_TRUE(open_output(path, {}, true, output_text, output, error)) << error;
    fputs("half of it", output.stream);
    EXPECT_EQ(folder_entries(folder).size(), 2u) << "the new text goes into a file beside it";
    // This stands in place of finish_output: the temporary goes, and s.txt is never replaced
    // although force was given.
    abandon_output(output);
    EXPECT_EQ(read_whole_file(path), "the only copy");
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"s.txt"});
}

TEST_F(touchpanel_output, a_fifo_is_written_in_place)
{
    std::string fifo = folder + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader comes first: O_NONBLOCK lets a read-only open return with no writer there, and
    // once a reader exists, opening the FIFO for writing need not wait for one.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The FIFO exists and force is false, yet this succeeds: the rule about existing files does
    // not hold for a FIFO, as nothing in it is replaced.
    EXPECT_EQ(write(fifo, "through", false), "");
    // "through" is 7 bytes, so the zeroed rest of the 16 ends the string for the comparison below.
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"pipe"});
}

} // namespace
