// What touchpanel's readers of untrusted files must give, for any bytes:
// the recording readers (timed, plain, text, guided, and the telling apart
// of the forms and of foreign files), the write script's parser, and import
// of the evdev recordings (evemu-record, evtest, libinput record).
//
//   - a file that is accepted reads back the same through dump: its text
//     is accepted by the text reader and gives the same records, byte for
//     byte, at the same times rounded to the millisecond; a timed or plain
//     file is also what the encoder writes for its records (an evdev
//     recording's entries after its header);
//   - a file that is refused is refused with a message that names it, and
//     gives no record;
//   - a guided recording read record by record gives the records its bytes
//     hold, in order, each at the time its entry says: its marks are never
//     taken for records nor a record for a mark; read to its end it has
//     given every record entry and holds whole entries only, in time
//     order; refused, the message names the file and the byte or record
//     where it went wrong (guided_checks.cpp);
//   - import ends with 0 or 1; with 0 its output is a timed recording that
//     every other command reads to its end, of at most two records for each
//     line of the input; with 1 it says why on standard error, naming the
//     input; its messages hold no control byte of the input, whatever the
//     input held (import_checks.cpp);
//   - a script that is accepted, written out again line by line, is accepted
//     as the same records, and the text reader takes the same records from it.
//
// The fuzz targets (fuzz/) run these under libFuzzer, and the test suite
// replays the inputs kept in fuzz/corpus-recording-* through them.
#ifndef TOUCHPANEL_FUZZ_RECORDING_CHECKS_H
#define TOUCHPANEL_FUZZ_RECORDING_CHECKS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// What each target feeds the readers: the bytes as a file (any form),
// behind a timed header, behind a plain record, behind a text line, as a
// script, behind a guided recording's header, or to import behind the
// first line of an evemu-record file, of evtest's output or of a libinput
// record file.
enum recording_check_kind {
    check_any_file,
    check_timed_file,
    check_plain_file,
    check_text_file,
    check_script,
    check_guided_file,
    check_evemu_file,
    check_evtest_file,
    check_libinput_file,
    recording_check_kinds
};

// The name of each kind's corpus folder under fuzz/ ("corpus-recording-any").
const char *recording_check_folder(recording_check_kind kind);

// "" when the readers hold to the model above for `data`, else what broke.
std::string check_recording_input(recording_check_kind kind, const uint8_t *data, size_t size);

// The checks of the guided reader and of import, over the whole file.
std::string check_guided_recording(const std::string &file);
enum import_form { import_evemu, import_evtest, import_libinput };
// What goes before the fuzzed bytes so that import takes them as `form`.
const char *import_form_opening(import_form form);
std::string check_import(const std::string &file);

#endif
