// screenshot: saves what an X display shows as a PNG file.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "rgb_image.h"
#include "x11_capture.h"

// Returns 2 for a command line or environment it cannot use, and 1 when the capture or the write
// fails.
int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[1]) == "--display")) {
        fputs("usage: screenshot [--display :N] OUTPUT.png\n"
              "Saves the whole screen of the X display ($DISPLAY by default) as PNG.\n",
              stderr);
        return 2;
    }
    const char *display = argc == 4 ? argv[2] : getenv("DISPLAY");
    const char *output = argv[argc - 1];
    // An empty DISPLAY counts as none, the same as an unset one.
    if (display == nullptr || *display == '\0') {
        fputs("screenshot: no display: set DISPLAY or give --display :N\n", stderr);
        return 2;
    }
    rgb_image image;
    std::string error;
    // The order matters: when the capture fails, write_png is not called, so a picture already at
    // the output path stays.
    if (!capture_display(display, image, error) || !write_png(output, image, error)) {
        fprintf(stderr, "screenshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
