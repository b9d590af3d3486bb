// The result's JSON object read back as a script reads it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "panel_model.h"
#include "target_report.h"

namespace
{

TEST(reports, the_json_object_carries_every_target_finding_and_the_fit)
{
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
    EXPECT_NEAR(first["error_px"].get<double>(), result.targets[0].error_px, 0.05);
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

} // namespace
