// When no record comes, record says where to look, and that depends on what
// stayed silent: a FIFO that nothing writes into, or a character device, a
// driver's node that delivers not even pen-ups.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "command_runner.h"
#include "test_files.h"
#include "touchpanel_program.h"

namespace
{

command_result record_briefly(const std::string &device, const std::string &output)
{
    return run_command({touchpanel_binary, "record", "--seconds", "0.3", device, output});
}

TEST(touchpanel_record_hint, a_silent_fifo_asks_for_a_writer)
{
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    std::string fifo = folder + "/panel";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    command_result run = record_briefly(fifo, folder + "/out.tps");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("is a writer running on it? e.g. touchpanel write"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("driver"), std::string::npos) << run.errors;
    EXPECT_FALSE(file_exists(folder + "/out.tps"));
    remove_folder(folder);
}

TEST(touchpanel_record_hint, a_silent_character_device_points_at_the_driver)
{
    // A pseudo-terminal's far end is a character device that delivers
    // nothing until its master writes, as a dead driver's node does.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string device = ptsname(master);
    std::string folder = make_scratch_folder();
    ASSERT_FALSE(folder.empty());
    command_result run = record_briefly(device, folder + "/out.tps");
    close(master);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("the driver delivers nothing, not even pen-ups: look at the driver "
                              "and the controller, not the panel"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("touchpanel write"), std::string::npos) << run.errors;
    EXPECT_FALSE(file_exists(folder + "/out.tps"));
    remove_folder(folder);
}

} // namespace
