// What touchpanel's readers of untrusted files must give, for any bytes:
// the recording readers (timed, plain, text, and the telling apart of the
// forms and of foreign files) and the write script's parser.
//
//   - a file that is accepted reads back the same through dump: its text
//     is accepted by the text reader and gives the same records, byte for
//     byte, at the same times rounded to the millisecond; a timed or plain
//     file is also what the encoder writes for its records;
//   - a file that is refused is refused with a message, and gives no record;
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
// behind a timed header, behind a plain record, behind a text line, or as
// a script.
enum recording_check_kind {
    check_any_file,
    check_timed_file,
    check_plain_file,
    check_text_file,
    check_script,
    recording_check_kinds
};

// The name of each kind's corpus folder under fuzz/ ("corpus-recording-any").
const char *recording_check_folder(recording_check_kind kind);

// "" when the readers hold to the model above for `data`, else what broke.
std::string check_recording_input(recording_check_kind kind, const uint8_t *data, size_t size);

#endif
