/*
 * Turns a path into a descriptor to read records from, checking what the path is before opening it
 * so that a folder or a saved recording gets advice instead of a puzzling read later.
 */
#include "device_input.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int open_device_input(const std::string &path, std::string &name, std::string &error)
{
    name = path == "-" ? "standard input" : path;
    struct stat about;
    // Standard input is handed back as it is, without O_NONBLOCK, unlike a path opened below.
    if (path == "-") {
        if (fstat(STDIN_FILENO, &about) == 0 && S_ISREG(about.st_mode)) {
            error = "standard input is a regular file, not a device: to read a recording, give "
                    "it to touchpanel dump or play";
            return -1;
        }
        return STDIN_FILENO;
    }
    if (stat(path.c_str(), &about) != 0) {
        error = "cannot open " + path + ": " + strerror(errno);
        return -1;
    }
    if (S_ISDIR(about.st_mode)) {
        error = path + " is a folder, not a device";
        return -1;
    }
    if (S_ISREG(about.st_mode)) {
        error = path + " is a regular file, not a device: give the panel's node or the " +
                "stand-in's FIFO; a recording is read by touchpanel dump, play and plot";
        return -1;
    }
    // O_NOCTTY keeps a terminal given as the device from becoming the controlling one.
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        error = "cannot open " + path + ": " + strerror(errno);
    return fd;
}
