// The desktop module's table: the commands that need a display (SDL, X11)
// or libpng, which touchpanel loads only when one of them is asked for.
#include "options.h"

namespace touchpanel
{

extern "C" {
extern const command *const touchpanel_desktop_commands[];
const command *const touchpanel_desktop_commands[] = {
#ifdef TOUCHPANEL_WINDOW_COMMAND
    &window_command,
#endif
#ifdef TOUCHPANEL_PLOT_COMMAND
    &plot_command,
#endif
    nullptr};
}

} // namespace touchpanel
