// The stand-in devices: FIFOs in a scratch folder of their own, which the
// sandbox shows to the unmodified utility where it looks for the real
// devices. Each kind is described as data (what it is called, its FIFO,
// how the sandbox is told of it, the size of what it carries); one helper
// makes any of them, and the sandbox start and the writes go by the
// description.
#ifndef TOUCHTEST_SUPPORT_STAND_INS_H
#define TOUCHTEST_SUPPORT_STAND_INS_H

#include <stddef.h>

#include <string>

#include "waits.h"

struct stand_in_kind {
    const char *name;           // in messages
    const char *fifo_name;      // its FIFO in the stand-ins' folder
    const char *sandbox_option; // the touchtest-sandbox option that hands it over
    const char *seen_as;        // where the utility finds it
    size_t event_size;          // bytes of one record or event
};

// The touch panel's driver: 16-byte records at /dev/touchscreen/wm97xx.
extern const stand_in_kind touch_panel_stand_in;
// The device's buttons: joystick events on SDL's joystick 0.
extern const stand_in_kind buttons_stand_in;

// One stand-in, held open read-write by whoever made it: opening it does
// not wait, and the utility never waits for a writer nor reads EOF until
// it is hung up.
struct stand_in {
    const stand_in_kind *kind = nullptr;
    std::string path;
    int fd = -1;
};

// The stand-ins of one run of the utility.
struct stand_in_devices {
    std::string directory;
    stand_in touch, buttons;
};

// Makes `device` of `kind` in `directory`. Returns false with `error` set.
bool make_stand_in(const stand_in_kind &kind, const std::string &directory, stand_in &device,
                   std::string &error);
// Makes both stand-ins in a fresh scratch folder.
bool make_stand_ins(stand_in_devices &devices, std::string &error);
// Closes and removes them, with the folder and what a run left in it.
void remove_stand_ins(stand_in_devices &devices);

// Writes all of `bytes`, waiting while the FIFO is full: at most
// `timeout_ms` without a byte taken, and not at all once the utility has
// ended. Returns false with `error` set.
bool write_stand_in(stand_in &device, const void *bytes, size_t count, std::string &error,
                    int timeout_ms = default_wait_ms);

// Bytes written that have not been read yet.
int queued_bytes(const stand_in &device);

// Closes the writer's end: once the queue is drained, the utility's reads
// return 0 (end of file).
void hang_up(stand_in &device);

#endif
