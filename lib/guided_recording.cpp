#include "guided_recording.h"

#include <string.h>

#include "text_format.h"

const char guided_recording_magic[17] = "touchpanel-ses2\n";

namespace
{

void put_word(uint64_t value, uint8_t *out, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out[b] = (uint8_t)(value >> (8 * b));
}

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

guided_mark guided_target_mark(long long time_us, int target, screen_point at)
{
    guided_mark mark = blank_mark(guided_mark_target, time_us);
    mark.target = target;
    mark.at = at;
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
    put_word((uint64_t)time_us & ~guided_mark_bit, out, 8);
    encode_touch_sample(record, out + 8);
}

// A mark's 16 bytes: its kind (16 bits), then
//   run:    targets (16), target_ms (32), max_error_px (the 64 bits of the double)
//   target: target (16), x (16, signed), y (16, signed)
//   judged: 1 for pass, 0 for fail (16)
// the rest zero; every field little-endian.
void encode_guided_mark(const guided_mark &mark, uint8_t out[guided_entry_size])
{
    memset(out, 0, guided_entry_size);
    put_word(((uint64_t)mark.time_us & ~guided_mark_bit) | guided_mark_bit, out, 8);
    uint8_t *bytes = out + 8;
    put_word((uint64_t)mark.kind, bytes, 2);
    if (mark.kind == guided_mark_run) {
        put_word((uint64_t)mark.targets, bytes + 2, 2);
        put_word((uint64_t)mark.target_ms, bytes + 4, 4);
        uint64_t bits = 0;
        memcpy(&bits, &mark.max_error_px, sizeof bits);
        put_word(bits, bytes + 8, 8);
    } else if (mark.kind == guided_mark_target) {
        put_word((uint64_t)mark.target, bytes + 2, 2);
        put_word((uint64_t)(uint16_t)(int16_t)mark.at.x, bytes + 4, 2);
        put_word((uint64_t)(uint16_t)(int16_t)mark.at.y, bytes + 6, 2);
    } else if (mark.kind == guided_mark_judged) {
        put_word(mark.pass ? 1 : 0, bytes + 2, 2);
    }
}

bool decode_guided_mark(const uint8_t bytes[16], long long time_us, guided_mark &mark)
{
    int kind = (int)get_word(bytes, 2);
    mark = blank_mark(kind, time_us);
    if (kind == guided_mark_run) {
        mark.targets = (int)get_word(bytes + 2, 2);
        mark.target_ms = (long long)get_word(bytes + 4, 4);
        uint64_t bits = get_word(bytes + 8, 8);
        memcpy(&mark.max_error_px, &bits, sizeof bits);
        return true;
    }
    if (kind == guided_mark_target) {
        mark.target = (int)get_word(bytes + 2, 2);
        mark.at.x = (int16_t)(uint16_t)get_word(bytes + 4, 2);
        mark.at.y = (int16_t)(uint16_t)get_word(bytes + 6, 2);
        return true;
    }
    if (kind == guided_mark_judged) {
        mark.pass = get_word(bytes + 2, 2) != 0;
        return true;
    }
    return false;
}

std::string guided_mark_words(const guided_mark &mark)
{
    if (mark.kind == guided_mark_run)
        return format_text("guided test: %d targets, %g s each, at most %g px off to pass",
                           mark.targets, (double)mark.target_ms / 1000, mark.max_error_px);
    if (mark.kind == guided_mark_target)
        return format_text("target %d shown at (%d, %d)", mark.target, mark.at.x, mark.at.y);
    return format_text("every target had its turn: %s on the device", mark.pass ? "PASS" : "FAIL");
}

long long guided_run_ms(long long time_us)
{
    return time_us / 1000;
}

// Gives targets up, as the device's loop did when their time ran out, until
// target `next` (0-based; the count: none) is the one shown at `now_ms`.
static void catch_up(guided_replay &replay, size_t next, long long now_ms)
{
    target_run &run = replay.run;
    while (!target_run_done(run) && run.current < next)
        if (check_target_time(run, now_ms).step == step_nothing)
            break;
    if (run.current != next && replay.problem.empty())
        replay.problem =
            format_text("target %d is marked as shown at %.3f s, but the rules show target %d then",
                        (int)next + 1, (double)now_ms / 1000, (int)run.current + 1);
}

void replay_guided_mark(guided_replay &replay, const guided_mark &mark)
{
    const long long now_ms = guided_run_ms(mark.time_us);
    if (mark.kind == guided_mark_run) {
        std::vector<screen_point> targets = target_layout(mark.targets);
        if (replay.started || targets.empty()) {
            if (replay.problem.empty())
                replay.problem = replay.started ? "a second run begins in it"
                                                : format_text("its run has %d targets, not 5 or 9",
                                                              mark.targets);
            return;
        }
        replay.started = true;
        replay.max_error_px = mark.max_error_px;
        start_target_run(replay.run, targets, mark.target_ms, now_ms);
        return;
    }
    if (!replay.started) {
        if (replay.problem.empty())
            replay.problem = "a target's mark comes before the run's";
        return;
    }
    if (mark.kind == guided_mark_target) {
        catch_up(replay, (size_t)(mark.target - 1), now_ms);
        const std::vector<screen_point> &targets = replay.run.targets;
        size_t t = (size_t)(mark.target - 1);
        if (replay.problem.empty() &&
            (t >= targets.size() || targets[t].x != mark.at.x || targets[t].y != mark.at.y))
            replay.problem =
                format_text("target %d is marked at (%d, %d), not where the run has it",
                            mark.target, mark.at.x, mark.at.y);
    } else {
        catch_up(replay, replay.run.targets.size(), now_ms);
        replay.device_judged = true;
        replay.device_pass = mark.pass;
    }
}

void replay_guided_record(guided_replay &replay, long long time_us, const touch_sample &record)
{
    if (!replay.started) {
        if (replay.problem.empty())
            replay.problem = "a record comes before the run's mark";
        return;
    }
    take_target_pass(replay.run, &record, guided_run_ms(time_us));
}
