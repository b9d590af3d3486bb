// A touch panel read live through evdev, with libevdev (evdev_source.h).
#include "evdev_source.h"

#include <errno.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>

// Reads a touch panel's live events through libevdev and turns them into the panel's records, with
// one set of live_input calls that also serves inputs that are not evdev nodes. Opening collects
// the device's facts and starts the frame reader from the state the device is in. Reading then
// pulls one event at a time, passes it to take_evdev_event() and holds the one or two records a
// finished frame gives until the caller has taken them. When the kernel loses events, the frame is
// dropped and the state is read back from libevdev. A source must be opened before it is read.
// Closing gives up the grab and the libevdev handle but leaves the file descriptor to the caller.
bool is_evdev_node(int fd)
{
    int version = 0;
    // Evdev nodes answer this ioctl and other files fail it, so the node is recognised without
    // taking an event from it. The version itself is not used.
    return ioctl(fd, EVIOCGVERSION, &version) == 0;
}

static evdev_range range_of(struct libevdev *device, unsigned code)
{
    evdev_range range;
    const struct input_absinfo *info = libevdev_get_abs_info(device, code);
    // An axis the device lacks returns here, before `present` is set; callers look at that flag
    // before they use the numbers.
    if (!libevdev_has_event_code(device, EV_ABS, code) || info == nullptr)
        return range;
    range.present = true;
    range.minimum = info->minimum;
    range.maximum = info->maximum;
    range.fuzz = info->fuzz;
    range.resolution = info->resolution;
    return range;
}

static void facts_of(struct libevdev *device, evdev_facts &facts)
{
    const char *name = libevdev_get_name(device);
    facts.name = name != nullptr ? name : "";
    facts.bus = (unsigned)libevdev_get_id_bustype(device);
    facts.vendor = (unsigned)libevdev_get_id_vendor(device);
    facts.product = (unsigned)libevdev_get_id_product(device);
    facts.x = range_of(device, ABS_X);
    facts.y = range_of(device, ABS_Y);
    facts.pressure = range_of(device, ABS_PRESSURE);
    facts.mt_x = range_of(device, ABS_MT_POSITION_X);
    facts.mt_y = range_of(device, ABS_MT_POSITION_Y);
    facts.touch_button = libevdev_has_event_code(device, EV_KEY, BTN_TOUCH) != 0;
    facts.direct = libevdev_has_property(device, INPUT_PROP_DIRECT) != 0;
    facts.multi_touch = facts.mt_x.present && facts.mt_y.present;
    facts.slots =
        libevdev_has_event_code(device, EV_ABS, ABS_MT_SLOT) ? libevdev_get_num_slots(device) : 0;
    // libevdev gives -1 for a device it does not treat as having slots, even where the ABS_MT_SLOT
    // code exists. As 0, describe_facts() shows it as "no slots".
    if (facts.slots < 0)
        facts.slots = 0;
}

// BTN_TOUCH alone would also let touchpads in; INPUT_PROP_DIRECT is what marks a surface touched
// where it displays. Both axes of a pair are needed, either ABS_X with ABS_Y or the two
// multi-touch positions.
bool is_touchscreen(const evdev_facts &facts)
{
    return facts.direct && facts.touch_button &&
           ((facts.x.present && facts.y.present) || facts.multi_touch);
}

// Starts with a space so that ranges can be joined as they are: x from 0 to 4095 at 12 units a
// millimetre gives " x 0..4095 (12/mm)". A resolution of 0 means none was given and is left out.
static std::string range_text(const char *axis, const evdev_range &range)
{
    char text[96];
    snprintf(text, sizeof text, " %s %d..%d", axis, (int)range.minimum, (int)range.maximum);
    std::string shown = text;
    if (range.resolution > 0)
        shown += " (" + std::to_string(range.resolution) + "/mm)";
    return shown;
}

std::string describe_facts(const evdev_facts &facts)
{
    char id[96];
    snprintf(id, sizeof id, " (bus 0x%x vendor 0x%x product 0x%x)", facts.bus, facts.vendor,
             facts.product);
    std::string text = "\"" + escaped_name(facts.name) + "\"" + id + ",";
    const bool single = facts.x.present && facts.y.present;
    // ABS_X and ABS_Y are shown in preference to the multi-touch axes when a device has both
    // pairs, as start_frames() also reads them first.
    if (single) {
        text += range_text("x", facts.x) + range_text("y", facts.y);
    } else if (facts.multi_touch) {
        text += range_text("x", facts.mt_x) + range_text("y", facts.mt_y);
    }
    if (facts.pressure.present)
        text += range_text("pressure", facts.pressure);
    if (facts.multi_touch)
        text += facts.slots > 0 ? ", multi-touch (" + std::to_string(facts.slots) + " slots)"
                                : ", multi-touch (no slots)";
    else
        text += ", single touch";
    return text;
}

bool read_evdev_facts(int fd, evdev_facts &facts, std::string &error)
{
    struct libevdev *device = nullptr;
    int failed = libevdev_new_from_fd(fd, &device);
    if (failed < 0) {
        // libevdev returns a negated errno, so the sign is turned back for strerror().
        error = std::string("libevdev cannot read the device: ") + strerror(-failed);
        return false;
    }
    // Reset after the handle is open: a failure leaves the caller's facts as they were, and a
    // success keeps nothing of an earlier device.
    facts = evdev_facts();
    facts_of(device, facts);
    libevdev_free(device);
    return true;
}

// import's description of a device, from what libevdev holds: the ranges
// (with their fuzz and resolution, which a recording keeps) and the values
// now, as evtest's header gives them (its Value lines), so that a live
// recording starts from the same state as an import of evtest's view.
static evdev_device device_of(struct libevdev *device)
{
    evdev_device described;
    for (int code : {ABS_X, ABS_Y, ABS_PRESSURE, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y,
                     ABS_MT_TRACKING_ID, ABS_MT_PRESSURE}) {
        evdev_axis *axis = evdev_axis_of(described, code);
        const struct input_absinfo *info = libevdev_get_abs_info(device, (unsigned)code);
        // A skipped axis stays undeclared. If it is one that the frame reader takes as x or y,
        // start_frames() then refuses the device for want of a range.
        if (axis == nullptr || info == nullptr ||
            !libevdev_has_event_code(device, EV_ABS, (unsigned)code))
            continue;
        axis->declared = true;
        axis->minimum = info->minimum;
        axis->maximum = info->maximum;
        axis->fuzz = info->fuzz;
        axis->resolution = info->resolution;
        axis->has_value = true;
        axis->value = info->value;
    }
    // The button's present state is not passed on, so touch_known stays false. The declaration
    // alone is enough for rule_of() to judge touches by BTN_TOUCH where slots with tracking ids do
    // not decide it.
    described.declares_touch = libevdev_has_event_code(device, EV_KEY, BTN_TOUCH) != 0;
    return described;
}

// `source` must not be open already, because the reset below forgets its device pointer without
// freeing it. Each failure leaves the device pointer null, so closing the source afterwards does
// nothing.
bool open_evdev_source(int fd, const std::string &name, bool grab, evdev_source &source,
                       std::string &error)
{
    source = evdev_source();
    source.fd = fd;
    source.name = name;
    int failed = libevdev_new_from_fd(fd, &source.device);
    if (failed < 0) {
        source.device = nullptr;
        error = name + ": libevdev cannot read the device: " + strerror(-failed);
        return false;
    }
    facts_of(source.device, source.facts);
    // The defaults leave keep_raw off: readings are scaled onto the panel's range, which is why a
    // device without a usable range is refused here. Pen-ups are recorded at 200, 200.
    frame_settings settings;
    if (!start_frames(device_of(source.device), settings, source.frames, error)) {
        error = name + " (" + describe_facts(source.facts) + "): " + error;
        close_evdev_source(source);
        return false;
    }
    // The kernel sends ABS_MT_SLOT only when the slot changes, so the first events may belong to a
    // slot chosen before the opening. Starting from 0 regardless could credit them to the wrong
    // contact.
    source.slot = libevdev_has_event_code(source.device, EV_ABS, ABS_MT_SLOT)
                      ? libevdev_get_current_slot(source.device)
                      : 0;
    if (grab) {
        failed = libevdev_grab(source.device, LIBEVDEV_GRAB);
        if (failed < 0) {
            error = name +
                    ": cannot take the device for this run (EVIOCGRAB): " + strerror(-failed) +
                    "; another program holds it (a second touchpanel?)";
            close_evdev_source(source);
            return false;
        }
        // Set only once the grab has succeeded, so that close_evdev_source() does not release a
        // grab it never had.
        source.grabbed = true;
    }
    return true;
}

// After a resync, the frame reader starts again from the state libevdev now
// holds: the events lost may have moved, pressed or lifted the pen.
static void take_synced_state(evdev_source &source)
{
    frame_reader &frames = source.frames;
    struct libevdev *device = source.device;
    // The contact followed is slot 0. On a device with slots its values are asked for by slot,
    // since the plain query answers for the current slot, which may be another finger's.
    const bool slots = frames.multi_touch_only && frames.device.mt_slot.declared;
    auto value = [&](unsigned code, int &into) {
        if (!libevdev_has_event_code(device, EV_ABS, code))
            return false;
        into = slots ? libevdev_get_slot_value(device, 0, code)
                     : libevdev_get_event_value(device, EV_ABS, code);
        return true;
    };
    int x = 0, y = 0, pressure = 0, tracking = -1;
    const unsigned x_code = frames.multi_touch_only ? ABS_MT_POSITION_X : ABS_X;
    const unsigned y_code = frames.multi_touch_only ? ABS_MT_POSITION_Y : ABS_Y;
    if (value(x_code, x)) {
        frames.x = x;
        frames.x_known = true;
    }
    if (value(y_code, y)) {
        frames.y = y;
        frames.y_known = true;
    }
    if (value(frames.multi_touch_only && frames.device.mt_pressure.declared ? ABS_MT_PRESSURE
                                                                            : ABS_PRESSURE,
              pressure))
        frames.pressure = pressure;
    // A tracking id of -1 means slot 0 was lifted, perhaps among the lost events; without this the
    // contact could stay down until the next touch.
    if (frames.multi_touch_only && value(ABS_MT_TRACKING_ID, tracking))
        frames.tracking_id = tracking;
    if (frames.device.declares_touch)
        frames.touch = libevdev_get_event_value(device, EV_KEY, BTN_TOUCH) != 0;
    // take_value() ignores contact values while the slot is not 0. With a stale slot, a second
    // finger's positions could be recorded as the first's.
    if (slots)
        frames.slot = libevdev_get_current_slot(device);
}

// Counts the contacts a multi-touch panel reports beside the first.
static void note_contacts(evdev_source &source, const struct input_event &event)
{
    if (event.type != EV_ABS)
        return;
    if (event.code == ABS_MT_SLOT) {
        // The slot is remembered because later tracking ids come without it. An id of 0 or more
        // starts a contact and -1 ends one: in slot 2, id 57 adds one contact and sets bit 2 of
        // the mask, and the -1 that follows adds nothing.
        source.slot = event.value;
    } else if (event.code == ABS_MT_TRACKING_ID && event.value >= 0 && source.slot > 0) {
        ++source.other_contacts;
        // A shift by 64 or more is undefined, so a contact in a higher slot is counted but has no
        // bit in the mask.
        if (source.slot < 64)
            source.other_slots |= (uint64_t)1 << source.slot;
    }
}

// One event into the frames; the records of a frame it ends wait in the
// source. -1 with `error`.
static int take_event(evdev_source &source, const struct input_event &event, std::string &error)
{
    note_contacts(source, event);
    evdev_event taken;
    // Widened before the multiplication, so that a 32-bit seconds field cannot overflow: 12 s and
    // 345 us become 12000345.
    taken.time_us = (int64_t)event.input_event_sec * 1000000 + (int64_t)event.input_event_usec;
    taken.type = event.type;
    taken.code = event.code;
    taken.value = event.value;
    int made = take_evdev_event(source.frames, taken, source.waiting, error);
    if (made < 0) {
        error = source.name + ": " + error;
        return -1;
    }
    // This overwrites the waiting records, which loses none while reading on: read_evdev_record()
    // hands out all that wait before it takes another event.
    source.waiting_count = made;
    source.waiting_next = 0;
    return made;
}

// Returns 1 with a record, 0 at the device's end, 2 when a signal interrupted the read, -1 with
// `error`, or else what wait_for_input() gave. The descriptor should be non-blocking, or the read
// itself could outlast wait_ms. That limit holds for each wait, not for the whole call: events
// that complete no record start another round.
int read_evdev_record(evdev_source &source, int wait_ms, timed_record &record, std::string &error)
{
    for (;;) {
        if (source.waiting_next < source.waiting_count) {
            record = source.waiting[source.waiting_next++];
            return 1;
        }
        if (source.at_end)
            return 0;
        struct input_event event;
        int status = libevdev_next_event(source.device, LIBEVDEV_READ_FLAG_NORMAL, &event);
        if (status == LIBEVDEV_READ_STATUS_SYNC) {
            // The kernel's buffer overflowed: the frame is left out (as
            // import leaves a SYN_DROPPED frame out), and libevdev brings the
            // state up to date, as its documentation asks, before reading on.
            ++source.resyncs;
            if (take_event(source, event, error) < 0)
                return -1;
            // These events are the differences libevdev found. They are used just to count
            // contacts, because the frame reader takes the resulting state as a whole below.
            while ((status = libevdev_next_event(source.device, LIBEVDEV_READ_FLAG_SYNC, &event)) ==
                   LIBEVDEV_READ_STATUS_SYNC)
                note_contacts(source, event);
            // A made-up SYN_REPORT ends the frame marked as dropped. It bears the time of that
            // frame's last event, so it neither opens a time gap nor goes back in time, and
            // close_frame() counts the frame without making a record.
            evdev_event report = {source.frames.frame.last_us, EV_SYN, SYN_REPORT, 0};
            if (take_evdev_event(source.frames, report, source.waiting, error) < 0) {
                error = source.name + ": " + error;
                return -1;
            }
            source.waiting_count = 0;
            take_synced_state(source);
            continue;
        }
        if (status == LIBEVDEV_READ_STATUS_SUCCESS) {
            if (take_event(source, event, error) < 0)
                return -1;
            continue;
        }
        if (status == -ENODEV) { // unplugged
            source.at_end = true;
            return 0;
        }
        if (status != -EAGAIN && status != -EINTR) {
            error = "cannot read " + source.name + ": " + strerror(-status);
            return -1;
        }
        // Returned to the caller instead of retried, so that it can act on the signal.
        if (status == -EINTR)
            return 2;
        short revents;
        // Waiting comes after libevdev has reported -EAGAIN. It reads ahead into a queue of its
        // own, which poll() cannot see, so waiting sooner could sleep while events are at hand.
        const int waited = wait_for_input(source.fd, source.name, wait_ms, revents, error);
        if (waited != 1)
            return waited;
        // A hang-up with input still to read goes round again, and the end is declared once
        // nothing is readable.
        if ((revents & (POLLHUP | POLLERR)) && !(revents & POLLIN)) {
            source.at_end = true;
            return 0;
        }
    }
}

std::string evdev_source_notes(const evdev_source &source)
{
    std::string notes;
    if (source.resyncs > 0)
        notes += source.name + ": the kernel's buffer overflowed " +
                 std::to_string(source.resyncs) + (source.resyncs == 1 ? " time" : " times") +
                 " (SYN_DROPPED): the records of the frames it lost are missing, and the "
                 "recording goes on from the state libevdev read back\n";
    if (source.frames.unplaced > 0)
        notes += source.name + ": " + std::to_string(source.frames.unplaced) +
                 " frames before the first position were left out\n";
    if (source.other_contacts > 0) {
        std::string slots;
        // Bit 0 is never set, as slot 0 is the contact recorded. A mask of 6 gives "1, 2", and the
        // comma in it selects the plural "slots" below.
        for (int slot = 1; slot < 64; ++slot)
            if (source.other_slots & ((uint64_t)1 << slot))
                slots += (slots.empty() ? "" : ", ") + std::to_string(slot);
        const bool one = source.other_contacts == 1;
        notes += source.name + ": " + std::to_string(source.other_contacts) +
                 (one ? " contact" : " contacts") + " beside the first (" +
                 (slots.find(',') == std::string::npos ? "slot " : "slots ") + slots + ") " +
                 (one ? "was" : "were") +
                 " left out: the recording follows the first contact (slot 0)\n";
    }
    // Each note ends in a newline; the last one is taken off, and with nothing to tell the result
    // is empty.
    if (!notes.empty())
        notes.pop_back();
    return notes;
}

void close_evdev_source(evdev_source &source)
{
    // Makes a second close, or one after a failed opening, do nothing.
    if (source.device == nullptr)
        return;
    if (source.grabbed)
        libevdev_grab(source.device, LIBEVDEV_UNGRAB);
    source.grabbed = false;
    libevdev_free(source.device);
    source.device = nullptr;
}

bool open_live_input(int fd, const std::string &name, bool grab, live_input &input,
                     std::string &error)
{
    // Kept in `input`, as it decides which reader the later read and close calls use.
    input.evdev = is_evdev_node(fd);
    if (input.evdev)
        return open_evdev_source(fd, name, grab, input.source, error);
    if (grab) {
        error = name + " is no evdev device, so --grab cannot take it (it serves only an evdev "
                       "node, /dev/input/eventN)";
        return false;
    }
    open_live_recording(fd, name, input.reader);
    return true;
}

int read_live_input(live_input &input, int wait_ms, timed_record &record, std::string &error)
{
    return input.evdev ? read_evdev_record(input.source, wait_ms, record, error)
                       : read_live_record(input.reader, wait_ms, record, error);
}

// An input read through the recording reader has nothing released here.
void close_live_input(live_input &input)
{
    if (input.evdev)
        close_evdev_source(input.source);
}
