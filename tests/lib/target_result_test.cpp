// The guided test's findings at the edges of their rules: a shift of every
// target against half the limit, the pen-up's offsets against the panel's
// own shift, a press on the cross before within the limit of it and beyond,
// and a pen held down through one turn of a target and through two. The
// results are built by hand, so that each figure sits where the row needs it.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "target_result.h"
#include "target_test.h"

namespace
{

// The five targets, each reached and shown `shift` off, and `plain` off
// without the pen-up's offsets; raw readings all alike, so that the corners
// tell no orientation and only the shift is judged.
std::vector<target_result> shifted_results(screen_point shift, screen_point plain)
{
    std::vector<target_result> results;
    for (const screen_point &target : target_layout(5)) {
        target_result r;
        r.target = target;
        r.reached = true;
        r.shown = {target.x + shift.x, target.y + shift.y};
        r.shown_without_offsets = {target.x + plain.x, target.y + plain.y};
        r.error_px = hypot(shift.x, shift.y);
        r.error_px_without_offsets = hypot(plain.x, plain.y);
        results.push_back(r);
    }
    return results;
}

const finding *finding_of(const std::vector<finding> &findings, const std::string &code)
{
    for (const finding &f : findings)
        if (f.code == code)
            return &f;
    return nullptr;
}

std::string codes_of(const std::vector<finding> &findings)
{
    std::string codes;
    for (const finding &f : findings)
        codes += f.code + " ";
    return codes;
}

TEST(shift_rules, a_shift_is_told_past_half_the_limit_and_blamed_on_the_pen_up_within_it)
{
    // The limit moves by a tenth of a pixel either side of the whole shift,
    // so that each row sits just inside or just outside its threshold.
    struct row {
        screen_point shift, plain;
        double max_error_px;
        const char *code; // "" for neither finding
        severity level;
    } rows[] = {
        {{4, 0}, {0, 0}, 8.1, "", severity_info},                    // 4 within 4.05
        {{4, 0}, {0, 0}, 7.9, "pen_up_offset", severity_marginal},   // 4 past 3.95
        {{6, 0}, {4, 0}, 8.1, "pen_up_offset", severity_marginal},   // without: 4 within 4.05
        {{6, 0}, {4, 0}, 7.9, "offset", severity_marginal},          // without: 4 past 3.95
        {{8, 0}, {8, 0}, 8.1, "offset", severity_marginal},          // 8 within the limit
        {{8, 0}, {8, 0}, 7.9, "offset", severity_fail},              // 8 past it
        {{0, -8}, {0, -1}, 8.1, "pen_up_offset", severity_marginal}, // along y alike
        {{0, -8}, {0, -1}, 7.9, "pen_up_offset", severity_fail},
    };
    for (const row &r : rows) {
        pen_up_offsets offsets;
        offsets.taken = true;
        offsets.x = r.shift.x - r.plain.x;
        offsets.y = r.shift.y - r.plain.y;
        std::vector<finding> findings =
            find_faults(shifted_results(r.shift, r.plain), offsets, r.max_error_px);
        const finding *by_pen_up = finding_of(findings, "pen_up_offset");
        const finding *by_panel = finding_of(findings, "offset");
        const std::string about =
            "shift (" + std::to_string(r.shift.x) + ", " + std::to_string(r.shift.y) +
            "), without offsets (" + std::to_string(r.plain.x) + ", " + std::to_string(r.plain.y) +
            "), limit " + std::to_string(r.max_error_px) + ": " + codes_of(findings);
        EXPECT_EQ(by_pen_up != nullptr, std::string(r.code) == "pen_up_offset") << about;
        EXPECT_EQ(by_panel != nullptr, std::string(r.code) == "offset") << about;
        const finding *told = by_pen_up != nullptr ? by_pen_up : by_panel;
        if (told != nullptr) {
            EXPECT_EQ(told->level, r.level) << about;
        }
    }
}

// Target 1 shown where it is, each after it `behind` px right of the target
// before it.
std::vector<target_result> one_cross_behind(int behind)
{
    std::vector<screen_point> targets = target_layout(5);
    std::vector<target_result> results;
    for (size_t t = 0; t < targets.size(); ++t) {
        target_result r;
        r.target = targets[t];
        r.reached = true;
        r.shown = t == 0 ? targets[0] : screen_point{targets[t - 1].x + behind, targets[t - 1].y};
        r.error_px = hypot(r.shown.x - r.target.x, r.shown.y - r.target.y);
        results.push_back(r);
    }
    return results;
}

TEST(lagging_rule, presses_within_the_limit_of_the_cross_before_are_a_run_behind)
{
    const struct {
        int behind;
        bool lagging;
    } rows[] = {{0, true}, {8, true}, {9, false}};
    for (const auto &r : rows) {
        std::vector<finding> findings = find_faults(one_cross_behind(r.behind), {}, 8);
        EXPECT_EQ(finding_of(findings, "lagging") != nullptr, r.lagging)
            << r.behind << " px from the cross before: " << codes_of(findings);
        // A run behind says nothing of how far each target is off.
        EXPECT_EQ(finding_of(findings, "too_far") == nullptr, r.lagging) << codes_of(findings);
    }
}

TEST(held_rule, a_target_is_given_up_as_held_only_past_its_one_more_turn)
{
    const struct {
        int held;
        const char *code;
    } rows[] = {{held_asks_again, "not_reached"}, {held_asks_again + 1, "held_too_long"}};
    for (const auto &r : rows) {
        std::vector<target_result> results = shifted_results({0, 0}, {0, 0});
        results[2].reached = false;
        results[2].held = r.held;
        std::vector<finding> findings = find_faults(results, {}, default_max_error_px);
        ASSERT_EQ(findings.size(), 1u) << "held " << r.held << ": " << codes_of(findings);
        EXPECT_EQ(findings[0].code, r.code) << "held " << r.held;
        EXPECT_EQ(findings[0].target, 3);
    }
}

} // namespace
