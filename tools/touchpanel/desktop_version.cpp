// What the desktop module says of itself, so that touchpanel uses it only
// when both come from one build: the version of the build that made it and
// the number of what passes between them (options.h).
#include "options.h"

namespace touchpanel
{

extern "C" {
extern const char touchpanel_module_version[];
const char touchpanel_module_version[] = TOUCHPANEL_VERSION;
extern const int touchpanel_module_interface;
const int touchpanel_module_interface = desktop_module_interface;
}

} // namespace touchpanel
