#include <errno.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "rgb_image.h"

void rgb_from_565(uint16_t pixel, uint8_t out[3])
{
    unsigned r = (pixel >> 11) & 0x1f, g = (pixel >> 5) & 0x3f, b = pixel & 0x1f;
    out[0] = (uint8_t)((r << 3) | (r >> 2));
    out[1] = (uint8_t)((g << 2) | (g >> 4));
    out[2] = (uint8_t)((b << 3) | (b >> 2));
}

// libpng reports an error by calling this and expects it never to return:
// the message is kept and the write abandoned by a jump back.
struct png_failure {
    jmp_buf back;
    char message[200];
};

static void png_failed(png_structp png, png_const_charp message)
{
    png_failure *failure = (png_failure *)png_get_error_ptr(png);
    snprintf(failure->message, sizeof failure->message, "%s", message);
    longjmp(failure->back, 1);
}

static void png_warned(png_structp, png_const_charp) {}

// The pictures written here (screens, plots) are mostly large flat areas
// with a few lines and words. Unfiltered, a flat run of RGB triples repeats
// every three bytes, which zlib's fast levels find at once; on such pictures
// level 3 without filters makes smaller files than libpng's default (its
// filter heuristic trying all five filters a row, and level 6) at a small
// part of its cost, which was most of a plot's. (The SUB filter and zlib's
// run-length strategy were tried: files three times the size.) What is left
// is zlib's own pass over the picture's bytes, about 14 instructions a byte.
bool write_png_to(FILE *stream, const rgb_image &image, std::string &error)
{
    png_failure failure;
    failure.message[0] = '\0';
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_failed, png_warned);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(failure.back) != 0) {
        png_destroy_write_struct(&png, &info);
        error = failure.message;
        return false;
    }
    png_init_io(png, stream);
    png_set_IHDR(png, info, (png_uint_32)image.width, (png_uint_32)image.height, 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_set_compression_mem_level(png, 4); // a smaller hash: as small a file, less work
    png_write_info(png, info);
    const size_t stride = (size_t)image.width * 3;
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rgb.data() + stride * (size_t)y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (fflush(stream) != 0) {
        error = strerror(errno);
        return false;
    }
    return true;
}

bool read_png(const std::string &path, rgb_image &image, std::string &error)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = (int)png.width;
    image.height = (int)png.height;
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        error = "cannot decode " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
