// A picture saved as a file, by the screenshot tool and the tests.
#include <string>

#include "output_file.h"
#include "rgb_image.h"

bool write_png(const std::string &path, const rgb_image &image, std::string &error)
{
    // Through the shared output files (output_file.h), which keep a half-written picture
    // from ever standing under the wanted name. A picture that is there is
    // replaced: a test run or a screenshot makes it again each time.
    output_file output;
    if (!open_output(path, {}, true, output_binary, output, error))
        return false;
    std::string why;
    if (!write_png_to(output.stream, image, why)) {
        abandon_output(output);
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return finish_output(output, error);
}
