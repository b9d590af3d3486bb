// What a file holds, told from its first bytes: a recording's form, text,
// another tool's recording of evdev events, or something else given by
// mistake, named for the message that refuses it.
#ifndef TOUCHTEST_FILE_KIND_H
#define TOUCHTEST_FILE_KIND_H

#include <string>

// What a file holds, told from its first bytes, for the message that refuses
// a file that is not what the command reads: a program, a compressed file or
// a picture given by mistake is named as such.
// "an ELF program", "gzip-compressed data (unpack it first: ...)", ... or ""
// when `head` starts as none of the kinds known here.
std::string describe_foreign_content(const std::string &head, const std::string &name);

// Recordings of evdev events that other tools make, which `touchpanel
// import` converts: evemu-record's files, libinput record's (YAML) and
// evtest's output. Told from the first lines of `head`.
enum evdev_form { evdev_none, evdev_evemu, evdev_libinput, evdev_evtest };
// Such a file pasted with quoting marks before every line is one too, and
// `pasted_prefix` is given the marks (evdev_paste_prefix()).
evdev_form evdev_form_of(const std::string &head, std::string *pasted_prefix = nullptr);
// Text pasted into an issue or a forum post with quoting marks before every
// line ('#', '> ', '######'): the marks common to all the whole lines of
// `head` ("#", ">", "######"), or "" when they have none in common.
std::string evdev_paste_prefix(const std::string &head);
// Takes `prefix`'s marks (spaces between them, and one after) off `line`;
// false when the line does not start with them (a line of the marks alone
// is made empty, true).
bool strip_paste_prefix(std::string &line, const std::string &prefix);
// "an evemu recording", "a libinput record file", "evtest output".
const char *evdev_form_name(evdev_form form);

// The UTF-8 byte-order mark that some editors put at the start of a text.
extern const char text_byte_order_mark[4];

// Text is what a person writes: lines of printable characters and tabs (a
// stray control byte, copied from a terminal, still leaves it text).
bool looks_like_text(const std::string &data);

#endif
