/*
 * Names foreign content by comparing fixed signatures with the head of the data, and tells text
 * from a record stream by looking for control bytes.
 */
#include "file_kind.h"

#include <string.h>

static bool starts_with(const std::string &data, const char *prefix, size_t length)
{
    return data.size() >= length && memcmp(data.data(), prefix, length) == 0;
}

std::string describe_foreign_content(const std::string &head, const std::string &name,
                                     std::string &advice)
{
    advice.clear();
    // The literal is split because the E would otherwise be read as another hex digit of the
    // escape.
    if (starts_with(head,
                    "\x7f"
                    "ELF",
                    4))
        return "an ELF program";
    if (starts_with(head, "\x1f\x8b", 2))
        return "gzip-compressed data (unpack it first: zcat " + name + " | touchpanel ...)";
    if (starts_with(head,
                    "\xfd"
                    "7zXZ",
                    5))
        return "xz-compressed data (unpack it first: xzcat " + name + " | touchpanel ...)";
    if (starts_with(head, "PK\x03\x04", 4))
        return "a zip archive";
    if (starts_with(head, "\x89PNG\r\n", 6))
        return "a PNG picture";
    // The tar mark lies 257 bytes in, so a shorter head never matches.
    if (head.size() > 262 && memcmp(head.data() + 257, "ustar", 5) == 0)
        return "a tar archive";
    return "";
}

bool looks_like_text(const std::string &data)
{
    // Unsigned, so that bytes from 0x80 up, as in UTF-8, pass; empty data passes too.
    for (unsigned char c : data)
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
            return false;
    return true;
}
