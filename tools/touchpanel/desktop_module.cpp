// The desktop module, touchpanel-desktop.so: found beside the binary in a
// build tree, under the library folder once installed, and loaded the first
// time one of its functions is asked for, so that a command that needs no
// display never loads SDL, X11 or libpng. Its functions are the table of the
// desktop commands and what a portable command draws with (compare --plot).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "options.h"

namespace touchpanel
{

static const char desktop_module_name[] = "touchpanel-desktop.so";
static const char *const desktop_module_folders[] = {".", TOUCHPANEL_MODULE_FOLDER};

static void *desktop_module = nullptr;
static std::string desktop_module_error;

// Loads the module once; false (with desktop_module_error) when this build
// or this installation has none.
static bool load_desktop_module()
{
    static bool tried = false;
    if (tried)
        return desktop_module != nullptr;
    tried = true;
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = ".";
    if (length > 0) {
        self[length] = '\0';
        folder = self;
        folder = folder.substr(0, folder.rfind('/'));
    }
    for (const char *under : desktop_module_folders) {
        std::string path = folder + "/" + under + "/" + desktop_module_name;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        desktop_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (desktop_module == nullptr)
            desktop_module_error = dlerror();
        return desktop_module != nullptr;
    }
    desktop_module_error = "no " + std::string(desktop_module_name) + " beside this touchpanel";
    return false;
}

void *desktop_function(const char *name, std::string &error)
{
    if (!load_desktop_module()) {
        error = desktop_module_error;
        return nullptr;
    }
    void *found = dlsym(desktop_module, name);
    if (found == nullptr)
        error = std::string("the desktop module has no ") + name;
    return found;
}

} // namespace touchpanel
