// A picture as 8-bit RGB triples, row after row: what a screenshot, an
// expected screen or a plot is.
#ifndef TOUCHTEST_RGB_IMAGE_H
#define TOUCHTEST_RGB_IMAGE_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes

    const uint8_t *at(int x, int y) const
    {
        return &rgb[((size_t)y * (size_t)width + (size_t)x) * 3];
    }
};

// Expands a 16-bit 5-6-5 pixel to 8 bits a channel, the same way whatever
// produced it (so a capture and an expected picture compare exactly).
void rgb_from_565(uint16_t pixel, uint8_t out[3]);

// Writes `image` to `path` as PNG. Returns false with `error` set on failure;
// nothing is left at `path` then.
bool write_png(const std::string &path, const rgb_image &image, std::string &error);

// Writes `image` as PNG into an open stream. Returns false with `error` set
// to libpng's reason on failure.
bool write_png_to(FILE *stream, const rgb_image &image, std::string &error);

// Reads an 8-bit RGB or RGBA PNG into `image` (alpha is dropped).
bool read_png(const std::string &path, rgb_image &image, std::string &error);

#endif
