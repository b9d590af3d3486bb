// A display module from another build of touchpanel: it says the version
// OTHER_VERSION and the interface this build's plus OTHER_INTERFACE_STEP
// (OTHER_VERSION undefined: it says nothing, as a file that is no module).
// Its plot says that it ran, which touchpanel must never let it do.
#include <stdio.h>

#include "options.h"

namespace touchpanel
{

extern "C" {
#ifdef OTHER_VERSION
extern const char touchpanel_module_version[];
const char touchpanel_module_version[] = OTHER_VERSION;
extern const int touchpanel_module_interface;
const int touchpanel_module_interface = desktop_module_interface + OTHER_INTERFACE_STEP;
#endif

int touchpanel_run_plot(const option_values &values);
int touchpanel_run_plot(const option_values &)
{
    puts("the other build's plot ran");
    return 0;
}
}

} // namespace touchpanel
