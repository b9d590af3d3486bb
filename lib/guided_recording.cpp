/*
 * Packs a guided run's records and marks into 24-byte entries, and reads marks back. The builders
 * start from a zeroed mark and fill in one kind's fields, which the encoder lays out
 * little-endian. take_guided_mark() undoes that layout, then checks the mark's unused bytes, its
 * place in the run and its values. The caller keeps one guided_marks_seen for a run and passes the
 * marks in file order, because each accepted mark decides which may come next.
 */
#include "guided_recording.h"

#include <string.h>

#include "console_text.h"

const char guided_recording_magic[17] = "touchpanel-ses2\n";

namespace
{

// Shifting puts the lowest byte first whatever the host's byte order: 0x1234 in 2 bytes becomes 34
// 12. Bits above `bytes` are dropped.
void put_word(uint64_t value, uint8_t *out, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out[b] = (uint8_t)(value >> (8 * b));
}

// Starts from the last, highest byte: 34 12 gives 0x12, then 0x1234. The result is never
// sign-extended, so signed fields need a cast by the caller.
uint64_t get_word(const uint8_t *in, int bytes)
{
    uint64_t value = 0;
    for (int b = bytes - 1; b >= 0; --b)
        value = value << 8 | in[b];
    return value;
}

guided_mark blank_mark(int kind, long long time_us)
{
    guided_mark mark;
    // Fields that belong to the other kinds stay 0 or false, so no mark carries indeterminate
    // values.
    memset(&mark, 0, sizeof mark);
    mark.kind = kind;
    mark.time_us = time_us;
    return mark;
}

} // namespace

guided_mark guided_run_mark(long long time_us, int targets, long long target_ms,
                            double max_error_px)
{
    guided_mark mark = blank_mark(guided_mark_run, time_us);
    mark.targets = targets;
    mark.target_ms = target_ms;
    mark.max_error_px = max_error_px;
    return mark;
}

guided_mark guided_target_mark(long long time_us, int target, int x, int y)
{
    guided_mark mark = blank_mark(guided_mark_target, time_us);
    mark.target = target;
    mark.x = x;
    mark.y = y;
    return mark;
}

guided_mark guided_judged_mark(long long time_us, bool pass)
{
    guided_mark mark = blank_mark(guided_mark_judged, time_us);
    mark.pass = pass;
    return mark;
}

void encode_guided_record(long long time_us, const touch_sample &record,
                          uint8_t out[guided_entry_size])
{
    // The top bit must be clear here, or a reader would take the entry for a mark.
    put_word((uint64_t)time_us & ~guided_mark_bit, out, 8);
    encode_touch_sample(record, out + 8);
}

// A mark's 16 bytes: its kind (16 bits), then
//   run:    targets (16), target_ms (32), max_error_px (the 64 bits of the double)
//   target: target (16), x (16, signed), y (16, signed)
//   judged: 1 for pass, 0 for fail (16)
// the rest zero; every field little-endian.
static const int mark_used_bytes[4] = {0, 16, 8, 4};

void encode_guided_mark(const guided_mark &mark, uint8_t out[guided_entry_size])
{
    // Zeroed first because the kinds fill different lengths, and take_guided_mark() refuses a mark
    // whose remaining bytes are not 0.
    memset(out, 0, guided_entry_size);
    put_word(((uint64_t)mark.time_us & ~guided_mark_bit) | guided_mark_bit, out, 8);
    uint8_t *bytes = out + 8;
    put_word((uint64_t)mark.kind, bytes, 2);
    if (mark.kind == guided_mark_run) {
        put_word((uint64_t)mark.targets, bytes + 2, 2);
        put_word((uint64_t)mark.target_ms, bytes + 4, 4);
        uint64_t bits = 0;
        // Copying the double's bits keeps the limit exact, so a replay judges by the same value.
        memcpy(&bits, &mark.max_error_px, sizeof bits);
        put_word(bits, bytes + 8, 8);
    } else if (mark.kind == guided_mark_target) {
        put_word((uint64_t)mark.target, bytes + 2, 2);
        // Keeps the low 16 bits in two's complement: -1 is stored as ff ff, and the reader's
        // int16_t cast makes it -1 again.
        put_word((uint64_t)(uint16_t)(int16_t)mark.x, bytes + 4, 2);
        put_word((uint64_t)(uint16_t)(int16_t)mark.y, bytes + 6, 2);
    } else if (mark.kind == guided_mark_judged) {
        put_word(mark.pass ? 1 : 0, bytes + 2, 2);
    }
}

// What is wrong with a mark's own fields, or "".
static std::string field_fault(const guided_mark &mark, unsigned pass_field)
{
    if (mark.kind == guided_mark_run) {
        if (mark.targets != 5 && mark.targets != 9)
            return format_text("its run has %d targets, not 5 or 9", mark.targets);
        if (mark.target_ms < guided_least_target_ms || mark.target_ms > guided_most_target_ms)
            return format_text("its run gives each target %lld ms, not %lld to %lld",
                               mark.target_ms, guided_least_target_ms, guided_most_target_ms);
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused too.
        if (!(mark.max_error_px >= 0 && mark.max_error_px <= guided_most_max_error_px))
            return format_text("its run's largest error that passes is %g px, not 0 to %g",
                               mark.max_error_px, guided_most_max_error_px);
        if (mark.time_us != 0)
            return format_text("the run's mark is at %lld us, not at the start (0)", mark.time_us);
    } else if (mark.kind == guided_mark_target) {
        if (mark.x < 0 || mark.x >= 320 || mark.y < 0 || mark.y >= 240)
            return format_text("target %d is marked at (%d, %d), off the 320 x 240 screen",
                               mark.target, mark.x, mark.y);
        if (mark.target == 1 && mark.time_us != 0)
            return format_text("target 1 is marked at %lld us, not with the run's mark (0)",
                               mark.time_us);
    } else if (pass_field > 1) {
        // Looks at the raw field, since mark.pass is already false for 2 as well as for 0.
        return format_text("its verdict is %u, not 1 (pass) or 0 (fail)", pass_field);
    }
    return "";
}

// What is wrong with a mark where it comes after `seen`, or "".
static std::string order_fault(const guided_mark &mark, const guided_marks_seen &seen)
{
    const char *kind = mark.kind == guided_mark_run      ? "the run's"
                       : mark.kind == guided_mark_target ? "a target's"
                                                         : "the judged";
    if (seen.judged)
        return format_text(
            "%s mark comes after the judged mark, after which touchtargets writes only "
            "records",
            kind);
    if (mark.kind == guided_mark_run)
        return seen.targets != 0 ? "a second run's mark" : "";
    // A count of 0 stands for no run mark yet; field_fault() lets only 5 or 9 through, so an
    // accepted run never looks like that.
    if (seen.targets == 0)
        return format_text("%s mark comes before the run's", kind);
    // Needed besides the turn check below: in a run of 5 with 5 shown, target 6 would be next in
    // turn.
    if (mark.kind == guided_mark_target && mark.target > seen.targets)
        return format_text("target %d is marked, in a run of %d targets", mark.target,
                           seen.targets);
    // With target 2 shown last, only 3 passes; 2 again is a repeat, and 1 or 4 is out of turn.
    if (mark.kind == guided_mark_target && mark.target != seen.shown + 1)
        return mark.target == seen.shown
                   ? format_text("target %d is marked twice", mark.target)
                   : format_text("target %d is marked after target %d: touchtargets shows them in "
                                 "turn, 1 to %d",
                                 mark.target, seen.shown, seen.targets);
    if (mark.kind == guided_mark_judged && seen.shown != seen.targets)
        return format_text("the judged mark comes after target %d of %d", seen.shown, seen.targets);
    return "";
}

bool take_guided_mark(const uint8_t bytes[16], long long time_us, guided_marks_seen &seen,
                      guided_mark &mark, std::string &reason)
{
    const int kind = (int)get_word(bytes, 2);
    // Must come before `kind` is used as an index into mark_used_bytes.
    if (kind < guided_mark_run || kind > guided_mark_judged) {
        reason =
            format_text("a mark of a kind (%d) this touchpanel does not know: a newer touchtargets "
                        "wrote it; judge it with a touchpanel as new",
                        kind);
        return false;
    }
    mark = blank_mark(kind, time_us);
    unsigned pass_field = 0;
    if (kind == guided_mark_run) {
        mark.targets = (int)get_word(bytes + 2, 2);
        mark.target_ms = (long long)get_word(bytes + 4, 4);
        uint64_t bits = get_word(bytes + 8, 8);
        memcpy(&mark.max_error_px, &bits, sizeof bits);
    } else if (kind == guided_mark_target) {
        mark.target = (int)get_word(bytes + 2, 2);
        mark.x = (int16_t)(uint16_t)get_word(bytes + 4, 2);
        mark.y = (int16_t)(uint16_t)get_word(bytes + 6, 2);
    } else {
        pass_field = (unsigned)get_word(bytes + 2, 2);
        mark.pass = pass_field == 1;
    }
    // For a target's mark this covers bytes 8 to 15, for a judged one 4 to 15; a run's mark fills
    // all 16, so nothing is checked.
    for (int b = mark_used_bytes[kind]; b < 16; ++b)
        if (bytes[b] != 0) {
            reason =
                format_text("byte %d of the mark is %d, where touchtargets writes 0", b, bytes[b]);
            return false;
        }
    // The place is checked before the values, so a misplaced mark is reported as such even when
    // its fields are wrong too.
    reason = order_fault(mark, seen);
    if (reason.empty())
        reason = field_fault(mark, pass_field);
    if (!reason.empty())
        return false;
    // `seen` moves on only after every check has passed, which leaves it untouched by a refused
    // mark.
    if (kind == guided_mark_run)
        seen.targets = mark.targets;
    else if (kind == guided_mark_target)
        seen.shown = mark.target;
    else
        seen.judged = true;
    return true;
}

std::string guided_mark_words(const guided_mark &mark)
{
    // Divided as a double so that part seconds show: 2500 ms reads "2.5 s".
    if (mark.kind == guided_mark_run)
        return format_text("guided test: %d targets, %g s each, at most %g px off to pass",
                           mark.targets, (double)mark.target_ms / 1000, mark.max_error_px);
    if (mark.kind == guided_mark_target)
        return format_text("target %d shown at (%d, %d)", mark.target, mark.x, mark.y);
    return format_text("every target had its turn: %s on the device", mark.pass ? "PASS" : "FAIL");
}

long long guided_run_ms(long long time_us)
{
    // Whole milliseconds only, the rest dropped: 1999 us gives 1.
    return time_us / 1000;
}
