// touchpanel devices: which nodes are touch panels. The device's own driver
// gives /dev/touchscreen/wm97xx; every other touch panel (the same one
// under a current kernel, and the desk's) is an evdev node,
// /dev/input/eventN, among the keyboards and mice. And the choice of the
// node when none is named (watch, record).
#include "devices.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "evdev_source.h"
#include "options.h"

namespace touchpanel
{

// devices.h declares this extern and has to be included before it: a const at namespace scope is
// otherwise local to its own file, and other files could not link to it.
const char driver_node[] = "/dev/touchscreen/wm97xx";

// /dev/input/eventN in the order of N, as the kernel numbered them.
static std::vector<std::string> event_nodes()
{
    std::vector<std::pair<long, std::string>> found;
    const char *folder = "/dev/input";
    // A folder that cannot be opened gives an empty list, not an error; touch_nodes then finds at
    // most the driver's node.
    if (DIR *listing = opendir(folder)) {
        while (struct dirent *entry = readdir(listing)) {
            const char *name = entry->d_name;
            char *end = nullptr;
            if (strncmp(name, "event", 5) != 0)
                continue;
            long number = strtol(name + 5, &end, 10);
            // The rest of the name must be a number to its very end. For "event" alone strtol
            // stops where it began, and "event3x" leaves a character over; both are passed over.
            if (end == name + 5 || *end != '\0')
                continue;
            found.push_back({number, std::string(folder) + "/" + name});
        }
        closedir(listing);
    }
    // Pairs compare by their first member, so event2 comes before event10; sorted as text, the
    // paths would come the other way round.
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (const auto &each : found)
        nodes.push_back(each.second);
    return nodes;
}

// An event node is judged in one of two ways: by the facts read from it when it opens, or by what
// /sys tells when permission to open it is refused. The second knows less: it looks at one
// property bit and fills in only the name.
std::vector<touch_node> touch_nodes()
{
    std::vector<touch_node> nodes;
    struct stat about;
    // stat asks only whether the node exists, so a driver's node that the user may not read is
    // still listed, with readable false.
    if (stat(driver_node, &about) == 0) {
        touch_node driver;
        driver.path = driver_node;
        driver.driver = true;
        driver.readable = access(driver_node, R_OK) == 0;
        nodes.push_back(driver);
    }
    for (const std::string &path : event_nodes()) {
        touch_node node;
        node.path = path;
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            // Not readable: what it is shows only in /sys, readable by all.
            node.readable = false;
            node.open_error = strerror(errno);
            // Only a refusal for lack of permission is worth telling the user about. A node that
            // fails otherwise, such as one unplugged since the folder was read, is left out.
            if (errno != EACCES && errno != EPERM)
                continue;
            // "/dev/input/event3" gives "event3", whose name and properties are then read below
            // /sys/class/input/event3/device/.
            const std::string base = path.substr(path.rfind('/') + 1);
            const std::string sys = "/sys/class/input/" + base + "/device/";
            FILE *name = fopen((sys + "name").c_str(), "r");
            // Starts empty, so that a name file that does not open leaves an empty name.
            char line[256] = "";
            if (name != nullptr) {
                if (fgets(line, sizeof line, name) == nullptr)
                    line[0] = '\0';
                fclose(name);
            }
            node.facts.name = line;
            // The file's line ends in a newline, which would break node_line's one line in two.
            // The test for empty comes first because back() needs at least one character.
            if (!node.facts.name.empty() && node.facts.name.back() == '\n')
                node.facts.name.pop_back();
            FILE *properties = fopen((sys + "properties").c_str(), "r");
            unsigned long bits = 0;
            if (properties != nullptr) {
                // The file holds the property bits in hexadecimal: "2" and "3" have bit 1 set and
                // pass the test below, "1" does not. A file that is missing or does not parse
                // counts as 0, and the node is dropped.
                if (fscanf(properties, "%lx", &bits) != 1)
                    bits = 0;
                fclose(properties);
            }
            // INPUT_PROP_DIRECT: a screen's device, maybe a touchscreen.
            if (!(bits & 2))
                continue;
            nodes.push_back(node);
            continue;
        }
        node.readable = true;
        std::string error;
        // The facts are asked for only once the node is known to be evdev. Why a read failed is
        // not passed on: the node is just not listed.
        bool read = is_evdev_node(fd) && read_evdev_facts(fd, node.facts, error);
        close(fd);
        if (read && is_touchscreen(node.facts))
            nodes.push_back(node);
    }
    return nodes;
}

// The driver is tested for first, since touch_nodes fills in no facts for it. An evdev node that
// could not be opened has only its name and open_error to show; describe_facts is kept for nodes
// whose facts were read in full.
std::string node_line(const touch_node &node)
{
    if (node.driver)
        return node.path + ": the panel's driver (16-byte records)" +
               (node.readable ? "" : ", not readable by you");
    if (!node.readable)
        return node.path + ": \"" + node.facts.name + "\", on a screen, not readable by you (" +
               node.open_error + ")";
    return node.path + ": " + describe_facts(node.facts);
}

// What to do about a node the user cannot read.
static const char permission_hint[] =
    "  To read an evdev node without root: join its group (ls -l NODE names it, usually\n"
    "  input: sudo usermod -aG input $USER, then log in again), or give the panel to\n"
    "  your user with a udev rule, e.g. in /etc/udev/rules.d/70-touchpanel.rules:\n"
    "    SUBSYSTEM==\"input\", KERNEL==\"event*\", ENV{ID_INPUT_TOUCHSCREEN}==\"1\", "
    "TAG+=\"uaccess\"\n"
    "  (then: sudo udevadm control --reload && sudo udevadm trigger)\n";

// Neither the driver's node nor an evdev touchscreen; `first` is what to
// try before the rest.
static std::string no_touch_device(const char *first)
{
    // `first` runs straight on into "check that", so it must be empty or end in a joining word and
    // a space, as "name a device, or " does.
    return std::string("no touch device found: neither ") + driver_node +
           " nor a touchscreen among /dev/input/event*: " + first +
           "check that the panel's driver is loaded (dmesg and /proc/bus/input/devices tell what "
           "the kernel found)";
}

// Status 1 means that no device was found. Nodes that are there but cannot be read still give 0,
// with the hint printed once below the whole list.
static int run_devices(const option_values &)
{
    std::vector<touch_node> nodes = touch_nodes();
    if (nodes.empty()) {
        report(no_touch_device(""));
        return 1;
    }
    bool unreadable = false;
    for (const touch_node &node : nodes) {
        printf("%s\n", node_line(node).c_str());
        unreadable = unreadable || !node.readable;
    }
    if (unreadable)
        fputs(permission_hint, stdout);
    return 0;
}

// Either returns a path or ends the process with a message, so a caller has no failure to handle.
std::string chosen_device(const char *command_name)
{
    struct stat about;
    // The driver's node wins before any event node is opened, and whether it can be read is not
    // asked here.
    if (stat(driver_node, &about) == 0)
        return driver_node;
    std::vector<touch_node> nodes = touch_nodes();
    if (nodes.size() == 1 && nodes[0].readable)
        return nodes[0].path;
    if (nodes.empty()) {
        report(no_touch_device("name a device, or "));
        exit(1);
    }
    std::string list;
    for (const touch_node &node : nodes)
        list += "\n  " + node_line(node);
    // A single node that reaches this point is one that cannot be read: a readable one was
    // returned above.
    if (nodes.size() == 1) {
        report("the only touchscreen cannot be read by you:" + list +
               "\n  (touchpanel devices says what to do)");
        exit(1);
    }
    // No return follows, so this relies on usage_error ending the process.
    usage_error("more than one touch device: name the one to " + std::string(command_name) + ":" +
                list);
}

const command devices_command = {
    "devices",
    "",
    0,
    0,
    "give no arguments",
    "list the touch devices",
    "Lists the touch devices of this machine: the panel's driver's node\n"
    "(/dev/touchscreen/wm97xx) when it is there, and each evdev node\n"
    "(/dev/input/eventN) that is a touchscreen (on a screen: INPUT_PROP_DIRECT; a\n"
    "position, ABS_X and ABS_Y or ABS_MT_POSITION_X and _Y; and BTN_TOUCH), with\n"
    "its name, ID, ranges and resolution, whether it is multi-touch, and whether\n"
    "you can read it (and what to do when not). Any of them can be given to watch\n"
    "and record, and to touchtargets --device. Status 1 when there is none.",
    {},
    run_devices,
};

} // namespace touchpanel
