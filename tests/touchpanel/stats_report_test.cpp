// touchpanel stats as a user runs it: the JSON object field by field, the
// table by the lines that tell what the figures mean, standard input, and
// the command's errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "command_runner.h"
#include "recording.h"
#include "stats.h"
#include "stats_json.h"
#include "stats_table.h"
#include "test_records.h"
#include "touchpanel_program.h"

namespace
{

using nlohmann::json;

json parsed(const std::string &text)
{
    json object = json::parse(text, nullptr, false);
    EXPECT_FALSE(object.is_discarded()) << "not JSON:\n" << text;
    return object;
}

TEST(stats_json, carries_every_figure_under_its_name)
{
    json stats = parsed(stats_json(compute_stats(load(fixtures + "/low_pressure_jump.txt"), 10)));
    EXPECT_EQ(stats["records"], 13);
    EXPECT_EQ(stats["pressed_records"], 10);
    EXPECT_DOUBLE_EQ(stats["duration_s"].get<double>(), 0.12);
    EXPECT_DOUBLE_EQ(stats["rate_hz"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(stats["longest_gap_ms"].get<double>(), 10);
    EXPECT_EQ(stats["calibration"], json::parse(R"({"record": 0, "raw_x": 0, "raw_y": 0,
                                                    "offset_x": -4, "offset_y": -3})"));
    EXPECT_EQ(stats["raw_extent"],
              json::parse(R"({"x_min": 1958, "x_max": 2310, "y_min": 2232, "y_max": 2232})"));
    ASSERT_TRUE(stats["holds"].is_array());
    ASSERT_EQ(stats["holds"].size(), 2u);
    const json &jump = stats["holds"][0];
    EXPECT_EQ(jump["first_record"], 1);
    EXPECT_EQ(jump["records"], 7);
    EXPECT_DOUBLE_EQ(jump["duration_s"].get<double>(), 0.06);
    EXPECT_EQ(jump["pressure_min"], 40);
    EXPECT_EQ(jump["pressure_max"], 420);
    EXPECT_DOUBLE_EQ(jump["raw_x_mean"].get<double>(), 2008.286); // 14058 / 7
    EXPECT_DOUBLE_EQ(jump["raw_y_mean"].get<double>(), 2232);
    EXPECT_DOUBLE_EQ(jump["raw_x_sd"].get<double>(), 123.174);
    EXPECT_DOUBLE_EQ(jump["raw_y_sd"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(jump["screen_x_median"].get<double>(), 154);
    EXPECT_DOUBLE_EQ(jump["screen_y_median"].get<double>(), 113);
    EXPECT_DOUBLE_EQ(jump["spread_px"].get<double>(), 30);
    EXPECT_EQ(jump["outliers"], 1);
    EXPECT_EQ(jump["low_pressure_outliers"], 1);
    EXPECT_EQ(stats["holds"][1]["outliers"], 0);
}

TEST(stats_json, has_null_for_what_the_recording_cannot_tell)
{
    // A plain copy has no timing.
    recording copy = load(fixtures + "/still_hold.txt");
    copy.format = recording_plain;
    json plain = parsed(stats_json(compute_stats(copy, 10)));
    EXPECT_EQ(plain["format"], "plain");
    EXPECT_TRUE(plain["duration_s"].is_null());
    EXPECT_TRUE(plain["rate_hz"].is_null());
    EXPECT_TRUE(plain["longest_gap_ms"].is_null());
    ASSERT_EQ(plain["holds"].size(), 1u);
    EXPECT_TRUE(plain["holds"][0]["duration_s"].is_null());
    EXPECT_DOUBLE_EQ(plain["holds"][0]["spread_px"].get<double>(), 5);

    // One record: no rate, no gap; no pen-up: no calibration.
    json one = parsed(stats_json(compute_stats(load(fixtures + "/one_record.txt"), 10)));
    EXPECT_DOUBLE_EQ(one["duration_s"].get<double>(), 0);
    EXPECT_TRUE(one["rate_hz"].is_null());
    EXPECT_TRUE(one["longest_gap_ms"].is_null());
    EXPECT_TRUE(one["calibration"].is_null());
    EXPECT_DOUBLE_EQ(one["holds"][0]["duration_s"].get<double>(), 0);

    // Nothing at all.
    json none = parsed(stats_json(compute_stats(recording(), 10)));
    EXPECT_EQ(none["records"], 0);
    EXPECT_TRUE(none["duration_s"].is_null());
    EXPECT_TRUE(none["raw_extent"].is_null());
    EXPECT_TRUE(none["calibration"].is_null());
    EXPECT_EQ(none["holds"], json::array());
}

struct table_case {
    const char *name;
    const char *file;
    bool as_plain_copy;
    std::vector<std::string> lines; // each must be in the table
};

void PrintTo(const table_case &c, std::ostream *out)
{
    *out << c.name;
}

class stats_table_says : public testing::TestWithParam<table_case>
{
};

// The table's text with its notes unwrapped, so that a phrase is found
// wherever the line broke.
std::string unwrapped(const std::string &table)
{
    const std::string heading = "What it means for the panel\n";
    size_t notes = table.find(heading);
    if (notes == std::string::npos)
        return table;
    std::string text = table.substr(0, notes + heading.size());
    for (size_t i = text.size(); i < table.size(); ++i) {
        if (table[i] == '\n' && table.compare(i + 1, 4, "    ") == 0) {
            text += ' ';
            i += 4;
        } else {
            text += table[i];
        }
    }
    return text;
}

TEST_P(stats_table_says, what_the_figures_mean)
{
    const table_case &c = GetParam();
    recording played = load(fixtures + "/" + c.file);
    if (c.as_plain_copy)
        played.format = recording_plain;
    std::string table = stats_table(compute_stats(played, 10), c.file);
    std::string text = unwrapped(table);
    for (const std::string &line : c.lines)
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n" << table;
}

INSTANTIATE_TEST_SUITE_P(
    recordings, stats_table_says,
    testing::Values(
        table_case{"a_still_hold",
                   "still_hold.txt",
                   false,
                   {"still_hold.txt: a recording as text\n",
                    "  records          7, 5 pressed, in 1 hold\n",
                    "  rate             100.0 records a second, the median interval 10.0 ms\n",
                    "  calibration      record 0, a pen-up at raw 200,200: offsets 0,0\n",
                    "  raw x, pressed   1337 to 1408, 2 % of the assumed span 200 to 3950\n",
                    "     1      1        5    0.040    300-340   1372.2  22.5   2387.8  39.5"
                    "     100,100        5.0         0\n",
                    "- x readings cover 2 % of the assumed span: a tap test, or a panel whose "
                    "range differs.",
                    "shows every press right where it is pressed.", "Records come at a steady rate",
                    "No position of a hold lies more than 10 px from its median",
                    "(the largest spread is 5.0 px, in hold 1)"}},
        table_case{"a_plain_copy",
                   "still_hold.txt",
                   true,
                   {"still_hold.txt: a plain copy of the node\n",
                    "  timing           none: a plain copy of the node\n",
                    "A plain copy has no timing: record with 'touchpanel record'"}},
        table_case{"a_low_pressure_jump",
                   "low_pressure_jump.txt",
                   false,
                   {"offsets -4,-3: the utility shows every press 4 px right and 3 px down of "
                    "where it is pressed.",
                    "hold 1 (records 1 to 7): 1 of its 7 positions jump more than 10 px from the "
                    "rest (spread 30.0 px), all of them pressed lightly (down to 40, against a "
                    "median of 400): the position leaps as the pressure drops"}},
        table_case{"a_gap_in_a_hold",
                   "gap.txt",
                   false,
                   {"  longest gap      500.0 ms, before record 5; 1 over 3 times the median\n",
                    "Gaps in the rate: 1 interval is over 3 times the usual 10.0 ms. The longest, "
                    "500.0 ms before record 5, came while the pen was down"}},
        table_case{"no_pen_up",
                   "no_pen_up.txt",
                   false,
                   {"  calibration      none: no record has pressure 0\n",
                    "the utility never calibrates: its offsets stay 0,0"}},
        table_case{"readings_far_off",
                   "far_off.txt",
                   false,
                   {"x readings reach 65535, far beyond the assumed span 200 to 3950",
                    "y readings reach 65535, far beyond",
                    "hold 1 (records 1 to 5): 2 of its 5 positions jump more than 10 px"}}),
    [](const testing::TestParamInfo<table_case> &info) { return std::string(info.param.name); });

TEST(stats_table_says, a_large_offset_and_a_stroke_for_what_they_are)
{
    recording played = load(fixtures + "/still_hold.txt");
    encode_record(0, 2075, 2075, 0, played.records[0].bytes); // offsets 40,30
    std::string text = unwrapped(stats_table(compute_stats(played, 10), "s"));
    EXPECT_NE(text.find("A large offset: the first pen-up record (record 0) reads raw 2075,2075, "
                        "so the utility shows every press 40 px left and 30 px up of where it is "
                        "pressed."),
              std::string::npos)
        << text;
    // With a distance of 1 px, two of the five positions are outliers,
    // pressed no lighter than the rest: jumps, but not from the pressure.
    text = unwrapped(stats_table(compute_stats(played, 1), "s"));
    EXPECT_NE(text.find("2 of its 5 positions jump more than 1 px from the rest (spread 5.0 px), "
                        "not all of them at low pressure"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("pen moved"), std::string::npos) << "2 of 5 is not most of them";
    // Most of them: the pen moved.
    text = unwrapped(stats_table(compute_stats(load(fixtures + "/no_pen_up.txt"), 0.5), "s"));
    EXPECT_NE(text.find("the pen moved (a stroke or a drag)"), std::string::npos) << text;
}

class stats_command : public testing::Test
{
  protected:
    void SetUp() override
    {
        folder = make_scratch_folder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        remove_folder(folder);
    }
    std::string folder;
};

TEST_F(stats_command, prints_the_json_of_a_file_and_of_standard_input_alike)
{
    std::string path = fixtures + "/gap.txt";
    std::string expected = stats_json(compute_stats(load(path), 10));
    command_result from_file = run_command({touchpanel, "stats", "--json", path});
    ASSERT_EQ(from_file.status, 0) << from_file.errors;
    EXPECT_EQ(from_file.output, expected);
    EXPECT_EQ(from_file.errors, "");

    // A timed recording through a pipe, as from ssh: the same figures.
    recording played = load(path);
    std::string timed = folder + "/gap.tps";
    write_whole_file(timed, encode_recording(played.records, recording_timed));
    command_result piped =
        run_command({"sh", "-c", "exec \"$0\" stats --json - < \"$1\"", touchpanel, timed});
    ASSERT_EQ(piped.status, 0) << piped.errors;
    json from_pipe = parsed(piped.output), from_text = parsed(expected);
    from_text["format"] = "timed";
    EXPECT_EQ(from_pipe, from_text);

    command_result table = run_command({touchpanel, "stats", path});
    ASSERT_EQ(table.status, 0) << table.errors;
    EXPECT_EQ(table.output, stats_table(compute_stats(played, 10), path));

    command_result closer = run_command(
        {touchpanel, "stats", "--json", "--outlier-px", "0.5", fixtures + "/no_pen_up.txt"});
    ASSERT_EQ(closer.status, 0) << closer.errors;
    EXPECT_EQ(parsed(closer.output)["holds"][0]["outliers"], 2);
}

TEST_F(stats_command, says_what_is_wrong_with_its_command_line_or_its_recording)
{
    struct failing {
        std::vector<std::string> words;
        int status;
        std::string message; // the start of standard error
    } cases[] = {
        {{"stats"},
         2,
         "touchpanel stats: too few arguments: give one recording (or - for standard input); "
         "try 'touchpanel stats --help'\n"},
        {{"stats", "a", "b"}, 2, "touchpanel stats: too many arguments"},
        {{"stats", "--outlier-px", "-1", "x"}, 2, "touchpanel stats: bad --outlier-px '-1'"},
        {{"stats", "--plain", "x"}, 2, "touchpanel stats: stats takes no --plain"},
        {{"stats", folder + "/missing.tps"},
         1,
         "touchpanel stats: " + folder + "/missing.tps: cannot open the recording"},
        {{"stats", folder}, 1, "touchpanel stats: " + folder + " is a folder, not a recording"},
    };
    for (const failing &c : cases) {
        std::vector<std::string> words = {touchpanel};
        words.insert(words.end(), c.words.begin(), c.words.end());
        command_result result = run_command(words);
        EXPECT_EQ(result.status, c.status) << c.words[c.words.size() - 1] << ": " << result.errors;
        EXPECT_EQ(result.errors.compare(0, c.message.size(), c.message), 0) << result.errors;
        EXPECT_EQ(result.output, "");
    }
}

} // namespace
