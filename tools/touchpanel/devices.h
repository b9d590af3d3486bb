// The touch devices of this machine (touchpanel devices), and the one a
// command reads when none is named.
#ifndef TOUCHPANEL_DEVICES_H
#define TOUCHPANEL_DEVICES_H

#include <string>
#include <vector>

#include "evdev_source.h"

namespace touchpanel
{

extern const char driver_node[]; // /dev/touchscreen/wm97xx

struct touch_node {
    std::string path;
    bool driver = false; // the panel's driver's node, not evdev
    bool readable = false;
    std::string open_error; // why it cannot be read
    evdev_facts facts;      // an evdev node's (of one not readable: its name only)
};

// The driver's node when it is there, then each evdev touchscreen.
std::vector<touch_node> touch_nodes();

// One line about a node, as devices lists it.
std::string node_line(const touch_node &node);

// The node to read when the command line names none: the driver's node
// when it is there, else the only touchscreen. None, or one that cannot be
// read: a message and status 1; several: they are listed, status 2.
std::string chosen_device(const char *command_name);

} // namespace touchpanel

#endif
