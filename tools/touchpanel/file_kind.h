// What a file holds, told from its first bytes, for the message that refuses
// a file that is not what the command reads: a program, a compressed file or
// a picture given by mistake is named as such.
#ifndef TOUCHPANEL_FILE_KIND_H
#define TOUCHPANEL_FILE_KIND_H

#include <string>

// "an ELF program", "gzip-compressed data", ... or "" when `head` starts as
// none of the kinds known here. `advice` is set to what to do, if anything
// helps (unpacking), else emptied.
std::string describe_foreign_content(const std::string &head, const std::string &name,
                                     std::string &advice);

// Text is what a person writes: printable characters, tabs and line ends.
// A record stream always has bytes below 0x20 in it (the high bytes of the
// readings, the zero padding).
bool looks_like_text(const std::string &data);

#endif
