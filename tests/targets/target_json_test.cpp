// The result's JSON object read back as a script reads it: every target,
// finding and the fit under the documented names in the documented order,
// distances with the table's one decimal, and any text kept whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "panel_model.h"
#include "target_report.h"

namespace
{

using nlohmann::ordered_json;

// ordered_json keeps the members in the order they were parsed, so this is the text's own key
// order; plain nlohmann::json would hand the keys back sorted and hide a wrong order.
std::vector<std::string> keys_of(const ordered_json &object)
{
    std::vector<std::string> keys;
    for (const auto &member : object.items())
        keys.push_back(member.key());
    return keys;
}

// A run of two targets, the first reached and the second not, with the
// given text in its one finding.
test_result two_target_result(const std::string &code, const std::string &message)
{
    // The figures are set by hand to exercise the formatting and need not agree: (22, 21) lies
    // 2.236 px from (20, 20), not 2.25, and the fit claims three targets where one was reached. Do
    // not check one figure against another here.
    test_result result;
    target_result reached;
    reached.target = {20, 20};
    reached.reached = true;
    reached.raw = {424, 3729};
    reached.shown = {22, 21};
    reached.shown_without_offsets = {26, 24};
    reached.error_px = 2.25;                 // halfway: to the even tenth, 2.2
    reached.error_px_without_offsets = 7.25; // halfway: 7.2
    reached.records = 12;
    // Just the target and the refused presses are filled in, so the rest shows what an unreached
    // target's defaults become: null for readings and distances, 0 for records.
    target_result missed;
    missed.target = {299, 219};
    missed.presses_refused = 2;
    result.targets = {reached, missed};
    result.offsets.taken = true;
    result.offsets.raw = {248, 3901};
    result.offsets.x = -4;
    result.offsets.y = -3;
    result.max_error_px = 8;
    finding found;
    found.code = code;
    found.level = severity_fail;
    // Findings count targets from 1, so this is the missed one at index 1.
    found.target = 2;
    found.message = message;
    result.findings = {found};
    result.fit.found = true;
    result.fit.x[0] = 0.08533333333;
    result.fit.x[1] = -1.234567e-8;
    result.fit.x[2] = -17.0666666;
    result.fit.y[0] = 1.0 / 3;
    result.fit.y[1] = -0.064;
    result.fit.y[2] = 252.8;
    result.fit.targets = 3;
    result.fit.largest_residual_px = 0.05; // just above 0.05: 0.1
    return result;
}

TEST(reports, the_json_object_carries_every_target_finding_and_the_fit)
{
    // The bottom right corner alone is dead: index 2 here, target 3 in its finding. The other four
    // are reached, so the fit rests on four targets, and the first pen-up at raw (0, 0) gives the
    // offset_x of -4 checked below.
    test_result result = judge_run(pressed_run(dead_corner, 5, {0, 0}), 8);
    nlohmann::json object = nlohmann::json::parse(result_json(result));
    EXPECT_EQ(object["version"], 1);
    EXPECT_EQ(object["verdict"], "fail");
    ASSERT_EQ(object["targets"].size(), 5u);
    const nlohmann::json &first = object["targets"][0], &dead = object["targets"][2];
    EXPECT_EQ(first["x"], 20);
    EXPECT_EQ(first["reached"], true);
    EXPECT_EQ(first["raw_x"], result.targets[0].raw.x);
    EXPECT_EQ(first["shown_x"], result.targets[0].shown.x);
    // The object holds the distance rounded to one decimal, so it may differ from the full figure
    // by up to half a tenth.
    EXPECT_NEAR(first["error_px"].get<double>(), result.targets[0].error_px, 0.05);
    // The 14 pressed records; the pen-up that ends the press is not counted.
    EXPECT_EQ(first["records"], 14);
    EXPECT_EQ(dead["reached"], false);
    EXPECT_TRUE(dead["error_px"].is_null());
    ASSERT_EQ(object["findings"].size(), result.findings.size());
    EXPECT_EQ(object["findings"].back()["code"], "not_reached");
    EXPECT_EQ(object["findings"].back()["target"], 3);
    EXPECT_EQ(object["calibration"]["offset_x"], -4);
    EXPECT_EQ(object["fit"]["targets"], 4);
    EXPECT_EQ(object["fit"]["x"].size(), 3u);
}

TEST(reports, the_json_object_has_the_documented_keys_in_their_order_on_one_line)
{
    const std::string text = result_json(two_target_result("not_reached", "target 2: no press"));
    // On an empty string find gives npos and size() - 1 wraps round to the same value, so the next
    // check would pass; this one stops the test first.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line, ending in a line end: " << text;
    ordered_json object = ordered_json::parse(text);
    EXPECT_EQ(keys_of(object),
              (std::vector<std::string>{"version", "verdict", "max_error_px", "targets", "findings",
                                        "calibration", "fit"}));
    const std::vector<std::string> target_keys = {"x",
                                                  "y",
                                                  "reached",
                                                  "raw_x",
                                                  "raw_y",
                                                  "shown_x",
                                                  "shown_y",
                                                  "error_px",
                                                  "shown_x_without_offsets",
                                                  "shown_y_without_offsets",
                                                  "error_px_without_offsets",
                                                  "records",
                                                  "presses_refused"};
    ASSERT_EQ(object["targets"].size(), 2u);
    EXPECT_EQ(keys_of(object["targets"][0]), target_keys);
    EXPECT_EQ(keys_of(object["targets"][1]), target_keys);
    EXPECT_EQ(keys_of(object["findings"][0]),
              (std::vector<std::string>{"code", "severity", "target", "message"}));
    EXPECT_EQ(keys_of(object["calibration"]),
              (std::vector<std::string>{"pen_up_raw_x", "pen_up_raw_y", "offset_x", "offset_y"}));
    EXPECT_EQ(keys_of(object["fit"]),
              (std::vector<std::string>{"x", "y", "targets", "largest_residual_px"}));

    // `missed` is const, and operator[] on a const object needs the key to be there, which the
    // comparison of the key lists above has checked.
    const ordered_json &missed = object["targets"][1];
    for (const char *key :
         {"raw_x", "raw_y", "shown_x", "shown_y", "error_px", "shown_x_without_offsets",
          "shown_y_without_offsets", "error_px_without_offsets"})
        EXPECT_TRUE(missed[key].is_null()) << key;
    EXPECT_EQ(missed["records"], 0);
    EXPECT_EQ(missed["presses_refused"], 2);
    EXPECT_EQ(object["findings"][0]["target"], 2);
    EXPECT_EQ(object["calibration"]["pen_up_raw_y"], 3901);
    EXPECT_EQ(object["calibration"]["offset_y"], -3);

    // No pen-up, no fit: null.
    test_result bare = two_target_result("not_reached", "");
    // The figures of the offsets and the fit stay filled in, so a null shows that the two flags
    // decide and not the values.
    bare.offsets.taken = false;
    bare.fit.found = false;
    ordered_json without = ordered_json::parse(result_json(bare));
    EXPECT_TRUE(without["calibration"].is_null());
    EXPECT_TRUE(without["fit"].is_null());
}

TEST(reports, json_distances_keep_the_tables_decimal_and_the_fit_six_digits)
{
    const test_result result = two_target_result("not_reached", "");
    ordered_json object = ordered_json::parse(result_json(result));
    const ordered_json &reached = object["targets"][0];
    // Rounded as the table's "%.1f": 2.25 and 7.25 lie halfway, and go to the
    // even tenth; 0.05 lies just above it in binary.
    EXPECT_EQ(reached["error_px"].get<double>(), 2.2);
    EXPECT_EQ(reached["error_px_without_offsets"].get<double>(), 7.2);
    EXPECT_EQ(object["fit"]["largest_residual_px"].get<double>(), 0.1);
    const std::string table = result_table(result);
    EXPECT_NE(table.find("   2.2  (  26,  24)    7.2"), std::string::npos) << table;
    // A distance keeps its one decimal when it is whole, as in the table.
    test_result whole = result;
    whole.targets[0].error_px = 3;
    // Looked for in the text, since a parsed 3 and a parsed 3.0 compare equal as numbers.
    EXPECT_NE(result_json(whole).find("\"error_px\":3.0,"), std::string::npos);

    EXPECT_EQ(object["max_error_px"].get<double>(), 8);
    const ordered_json &fit = object["fit"];
    // Six significant digits, not six decimals: 0.08533333333 comes back as 0.0853333, and
    // -1.234567e-8 keeps its size as -1.23457e-8 instead of turning into 0.
    EXPECT_EQ(fit["x"][0].get<double>(), 0.0853333);
    EXPECT_EQ(fit["x"][1].get<double>(), -1.23457e-8);
    EXPECT_EQ(fit["x"][2].get<double>(), -17.0667);
    EXPECT_EQ(fit["y"][0].get<double>(), 0.333333);
    EXPECT_EQ(fit["y"][1].get<double>(), -0.064);
    EXPECT_EQ(fit["y"][2].get<double>(), 252.8);
}

TEST(reports, json_text_keeps_quotes_backslashes_and_control_bytes)
{
    // A finding's words are text: every byte of it comes back as it was, and
    // a byte that is not UTF-8 as U+FFFD, in an object that still parses.
    const std::string hostile = "a \"quoted\" C:\\panel\\ name\n\ttab \x01\x1f\x7f end \\";
    // A code has to survive just as a message does: this one holds a backslash, a quote and a
    // carriage return.
    const std::string code = "code\\\"\r";
    ordered_json object = ordered_json::parse(result_json(two_target_result(code, hostile)));
    EXPECT_EQ(object["findings"][0]["message"], hostile);
    EXPECT_EQ(object["findings"][0]["code"], code);

    // \xc3\xa9 is one valid UTF-8 character and stays; \xff and \xfe cannot occur in UTF-8, and
    // each becomes a U+FFFD of its own. The space before `end` is needed in the literal: a hex
    // escape takes in every hex digit that follows, and e is one.
    ordered_json broken =
        ordered_json::parse(result_json(two_target_result("x", "caf\xc3\xa9 \xff\xfe end")));
    EXPECT_EQ(broken["findings"][0]["message"], "caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd end");
}

} // namespace
