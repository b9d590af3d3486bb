// touchpanel stats and check as a user runs them: the JSON object field by
// field, the table by the lines that tell what the figures mean, standard
// input, the verdicts and exit statuses of check, and the commands' errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>

#include "command_runner.h"
#include "device_events.h"
#include "fault_recordings.h"
#include "recording.h"
#include "scratch_folder_test.h"
#include "stats.h"
#include "test_records.h"
#include "touchpanel_program.h"

using namespace touchpanel;

namespace
{

using nlohmann::json;

// The report of a recording whose bytes are `data`, as stats writes it.
std::string report_of_data(const std::string &data, const std::string &name, bool json_wanted,
                           double outlier_px = 10)
{
    // Google Test's ASSERT macros return from a void function, so a helper that returns a string
    // must use EXPECT and run on after a failure. The error text is put into the message for that
    // reason.
    recording_reader reader;
    std::string error;
    EXPECT_TRUE(open_recording_data(data, name, 10000, reader, error)) << error;
    char *text = nullptr;
    size_t size = 0;
    // The report goes to a stream in memory, so that what write_stats prints to a FILE can be
    // compared as a string. open_memstream allocates the buffer itself and brings text and size up
    // to date when the stream is flushed or closed.
    FILE *out = open_memstream(&text, &size);
    figure_settings settings;
    settings.outlier_px = outlier_px;
    EXPECT_TRUE(write_stats(reader, settings, json_wanted, name, out, error)) << error;
    // The stream is closed before text and size are read, as neither is sure to be current until
    // then. The reader must stay open until write_stats has returned, since the report is made
    // from it.
    fclose(out);
    close_recording(reader);
    // Taking the size along keeps a zero byte in the report from cutting the string short. The
    // buffer outlives fclose and belongs to the caller, so it is freed once the copy is made.
    std::string result(text, size);
    free(text);
    return result;
}

// The path also serves as the recording's name, so the result can be compared byte for byte with
// what the program prints when it is given the same path.
std::string report_of(const std::string &path, bool json_wanted, double outlier_px = 10)
{
    return report_of_data(read_whole_file(path), path, json_wanted, outlier_px);
}

// Encodes records held in memory first, so that one set of records can be reported both as a plain
// copy and as a timed recording. The name is a label for the report: no file of that name is
// written here.
std::string report_of(const recording &played, recording_format format, const std::string &name,
                      bool json_wanted, double outlier_px = 10)
{
    return report_of_data(encode_recording(played.records, format), name, json_wanted, outlier_px);
}

// With the third argument false, bad JSON gives a discarded value instead of an exception, so the
// failure can show the text that did not parse.
json parsed(const std::string &text)
{
    json object = json::parse(text, nullptr, false);
    EXPECT_FALSE(object.is_discarded()) << "not JSON:\n" << text;
    return object;
}

// The fixture has 13 records 10 ms apart: a pen-up as record 0, hold 1 in records 1 to 7, and a
// second hold with the other 3 of the 10 pressed records. Twelve intervals make 0.12 s, and 12 /
// 0.12 is the rate of 100. Hold 1 ends in the ghost that many of the expectations turn on.
TEST(stats_json, carries_every_figure_under_its_name)
{
    json stats = parsed(report_of(fixtures + "/low_pressure_jump.txt", true));
    EXPECT_EQ(stats["version"], 1);
    EXPECT_EQ(stats["records"], 13);
    EXPECT_EQ(stats["pressed_records"], 10);
    EXPECT_DOUBLE_EQ(stats["duration_s"].get<double>(), 0.12);
    EXPECT_DOUBLE_EQ(stats["rate_hz"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(stats["rate_median_hz"].get<double>(), 100);
    EXPECT_EQ(stats["backlog_records"], 0);
    EXPECT_DOUBLE_EQ(stats["longest_gap_ms"].get<double>(), 10);
    EXPECT_EQ(stats["calibration"], json::parse(R"({"record": 0, "raw_x": 0, "raw_y": 0,
                                                    "offset_x": -4, "offset_y": -3})"));
    // The extent takes in the ghost, whose x of 2310 is x_max, though the edges below leave it
    // out. The pen-up at raw 0,0 does not count, or x_min and y_min would be 0.
    EXPECT_EQ(stats["raw_extent"],
              json::parse(R"({"x_min": 1958, "x_max": 2310, "y_min": 2232, "y_max": 2232})"));
    // The ghost at (184,113) is no reach: the presses lie at (154,113) as
    // shown, at (150,110) by their raw readings, without the offsets -4,-3.
    EXPECT_EQ(stats["edges"],
              json::parse(R"({"left_px": 150, "right_px": 169, "top_px": 110, "bottom_px": 129})"));
    // The screen is 320 by 240 px, so opposite edges add up to one less than its size: 154 + 165 =
    // 319 and 113 + 126 = 239. Offsets are subtracted from a position: 150 - (-4) = 154 and 110 -
    // (-3) = 113.
    EXPECT_EQ(stats["shown_edges"],
              json::parse(R"({"left_px": 154, "right_px": 165, "top_px": 113, "bottom_px": 126})"));
    EXPECT_EQ(stats["coverage"]["cell_px"], 40);
    // Cells of 40 px make 8 columns and 6 rows. A press at (154,113) falls in column 154 / 40 = 3
    // and row 113 / 40 = 2, counted from 0. The ghost at x 184 would mark column 4, which stays a
    // dot.
    EXPECT_EQ(stats["coverage"]["rows"], json::parse(R"(["........", "........", "...#....",
                                                        "........", "........", "........"])"));
    ASSERT_TRUE(stats["holds"].is_array());
    // The size is asserted before the holds are indexed: operator[] past the end of a non-const
    // array fills it up with nulls, and the checks below would then fail on those and not on the
    // missing hold.
    ASSERT_EQ(stats["holds"].size(), 2u);
    const json &ghost = stats["holds"][0];
    EXPECT_EQ(ghost["first_record"], 1);
    EXPECT_EQ(ghost["records"], 7);
    // Seven records have six intervals of 10 ms between them: a hold lasts from its first pressed
    // record to its last, not to the pen-up after it.
    EXPECT_DOUBLE_EQ(ghost["duration_s"].get<double>(), 0.06);
    EXPECT_EQ(ghost["pressure_min"], 40);
    EXPECT_EQ(ghost["pressure_max"], 420);
    EXPECT_DOUBLE_EQ(ghost["raw_x_mean"].get<double>(), 2008.286); // 14058 / 7
    EXPECT_DOUBLE_EQ(ghost["raw_y_mean"].get<double>(), 2232);
    // Six readings of 1958 lie 50.286 below the mean and one of 2310 lies 301.714 above it. The
    // squares add up to about 106203, and the root of that over 7 is 123.174. The division is by
    // the number of records, not by one less.
    EXPECT_DOUBLE_EQ(ghost["raw_x_sd"].get<double>(), 123.174);
    EXPECT_DOUBLE_EQ(ghost["raw_y_sd"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(ghost["screen_x_median"].get<double>(), 154);
    EXPECT_DOUBLE_EQ(ghost["screen_y_median"].get<double>(), 113);
    // This is the ghost's distance from the median position, 184 - 154 px. One stray record among
    // seven does not shift the median, whereas it does pull the mean.
    EXPECT_DOUBLE_EQ(ghost["spread_px"].get<double>(), 30);
    EXPECT_EQ(ghost["outliers"], 1);
    EXPECT_EQ(ghost["low_pressure_outliers"], 1);
    // The leap to the ghost is the hold's last step. It counts as an outlier and a release ghost,
    // but neither as a jump nor as a move of the pen.
    EXPECT_EQ(ghost["jumps"], 0);
    EXPECT_EQ(ghost["release_ghost"], true);
    EXPECT_EQ(ghost["moved"], false);
    // The ghost is left out here too: the other six records lie at one place, which gives 0. A
    // hold that stayed has a jitter and no line, and a stroke has a line and no jitter.
    EXPECT_DOUBLE_EQ(ghost["jitter_px"].get<double>(), 0);
    EXPECT_TRUE(ghost["line"].is_null());
    EXPECT_EQ(stats["holds"][1]["outliers"], 0);

    // Two contacts 20 ms apart at one place: a bounce, which fails; the
    // ghost is marginal.
    EXPECT_EQ(stats["verdict"], "fail");
    // Findings are looked up by their code, so their order in the array does not matter to the
    // checks below. If a code came twice, the later entry would be kept.
    std::map<std::string, json> findings;
    for (const json &each : stats["findings"])
        findings[each["code"]] = each;
    ASSERT_EQ(findings.count("bounce"), 1u) << stats["findings"];
    EXPECT_EQ(findings["bounce"]["severity"], "fail");
    // Findings number holds from 1 and records from 0, so hold 1 is the element holds[0]. The
    // bounce points at the hold's first record, while the release ghost points at the ghost
    // itself, the last of records 1 to 7.
    EXPECT_EQ(findings["bounce"]["hold"], 1);
    EXPECT_EQ(findings["bounce"]["first_record"], 1);
    ASSERT_EQ(findings.count("release_ghost"), 1u);
    EXPECT_EQ(findings["release_ghost"]["severity"], "marginal");
    EXPECT_EQ(findings["release_ghost"]["first_record"], 7);
    EXPECT_TRUE(findings["calibration"]["hold"].is_null());
    EXPECT_EQ(findings["calibration"]["severity"], "info");
    EXPECT_NE(findings["calibration"]["message"].get<std::string>().find("4 px right"),
              std::string::npos);
}

// What cannot be known is null and not 0. The recording of one record shows the difference: its
// duration is a real 0, but its rate is null, as a rate needs at least one interval.
TEST(stats_json, has_a_line_for_a_stroke_and_null_for_what_the_recording_cannot_tell)
{
    // A plain copy has no timing.
    json plain =
        parsed(report_of(load(fixtures + "/still_hold.txt"), recording_plain, "copy.raw", true));
    EXPECT_EQ(plain["format"], "plain");
    EXPECT_TRUE(plain["duration_s"].is_null());
    EXPECT_TRUE(plain["rate_hz"].is_null());
    EXPECT_TRUE(plain["rate_median_hz"].is_null());
    EXPECT_TRUE(plain["backlog_records"].is_null());
    EXPECT_TRUE(plain["longest_gap_ms"].is_null());
    ASSERT_EQ(plain["holds"].size(), 1u);
    EXPECT_TRUE(plain["holds"][0]["duration_s"].is_null());
    // The spread is the largest distance from the median position and needs no timing: (103,104)
    // lies sqrt(9 + 16) = 5 px from (100,100).
    EXPECT_DOUBLE_EQ(plain["holds"][0]["spread_px"].get<double>(), 5);
    // Two of five positions 5 px off, (103,104) third and (97,96) last: the
    // drift that fits them is x = 100 - 0.6 (k - 2), y = 100 - 0.8 (k - 2),
    // and the squares about it add up to 14.4 + 25.6: sqrt(40 / 5).
    EXPECT_DOUBLE_EQ(plain["holds"][0]["jitter_px"].get<double>(), 2.828);
    EXPECT_EQ(plain["verdict"], "fail");

    // One record: no rate, no gap; no pen-up: no calibration.
    json one = parsed(report_of(fixtures + "/one_record.txt", true));
    EXPECT_DOUBLE_EQ(one["duration_s"].get<double>(), 0);
    EXPECT_TRUE(one["rate_hz"].is_null());
    EXPECT_TRUE(one["rate_median_hz"].is_null());
    EXPECT_TRUE(one["longest_gap_ms"].is_null());
    EXPECT_TRUE(one["calibration"].is_null());
    EXPECT_DOUBLE_EQ(one["holds"][0]["duration_s"].get<double>(), 0);

    // Nothing at all: no records, which fails.
    json none = parsed(report_of(recording(), recording_timed, "none.tps", true));
    EXPECT_EQ(none["records"], 0);
    EXPECT_TRUE(none["duration_s"].is_null());
    EXPECT_TRUE(none["raw_extent"].is_null());
    EXPECT_TRUE(none["edges"].is_null());
    EXPECT_TRUE(none["calibration"].is_null());
    // Without records the holds are an empty array and not null, so a program reading the JSON can
    // loop over them as usual. The report itself still succeeds, and the trouble is told by the
    // verdict and its finding.
    EXPECT_EQ(none["holds"], json::array());
    EXPECT_EQ(none["verdict"], "fail");
    EXPECT_EQ(none["findings"][0]["code"], "no_records");

    // A stroke: moved, with its line and no jitter.
    recording stroke;
    stroke.records.push_back(record_of(0, 0, 200, 200));
    // Each step is 150 raw units, or 12.8 px where 3750 units span 320 px. That is more than the
    // default outlier distance of 10 px, yet the hold must read as a stroke. From raw 400 to 3250
    // are 2850 units, 243.2 px, so the length below is 243 with one pixel of leeway.
    for (int i = 0; i < 20; ++i)
        stroke.records.push_back(record_of((i + 1) * 10000, 400, (uint16_t)(400 + 150 * i), 2075));
    stroke.records.push_back(record_of(210000, 0, 200, 200));
    json drawn = parsed(report_of(stroke, recording_timed, "stroke.tps", true));
    const json &hold = drawn["holds"][0];
    EXPECT_EQ(hold["moved"], true);
    EXPECT_TRUE(hold["jitter_px"].is_null());
    ASSERT_TRUE(hold["line"].is_object());
    EXPECT_NEAR(hold["line"]["length_px"].get<double>(), 243, 1);
    // The raw y is the same in all 20 records, so no point strays from the fitted line or from the
    // chord between the ends.
    EXPECT_DOUBLE_EQ(hold["line"]["max_px"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(hold["line"]["chord_max_px"].get<double>(), 0);
    EXPECT_EQ(hold["graded"], false);
}

// ordered_json keeps the members as they were parsed. The plain json type would sort them by name,
// and a change of order in the report would go unseen.
std::vector<std::string> keys_of(const nlohmann::ordered_json &object)
{
    std::vector<std::string> keys;
    for (const auto &member : object.items())
        keys.push_back(member.key());
    return keys;
}

// One hold of 16 records, 15 at one raw x and one a unit right of it, and
// one of them 3 units lower: means of 2008.0625 and 2232.1875, each halfway
// between two thousandths.
recording halfway_hold()
{
    recording played;
    played.records.push_back(record_of(0, 0, 200, 200));
    // Sixteen records make exact ties possible: 1/16 = 0.0625 and 3/16 = 0.1875 have exact binary
    // forms, so the rounding rule alone decides the third decimal. Another count of records would
    // mostly give means that are not halfway.
    for (int i = 0; i < 16; ++i)
        played.records.push_back(record_of((i + 1) * 10000, 400, (uint16_t)(i == 7 ? 2009 : 2008),
                                           (uint16_t)(i == 11 ? 2235 : 2232)));
    played.records.push_back(record_of(170000, 0, 200, 200));
    return played;
}

// Comparing whole lists of keys also catches a member that was dropped. An is_null() check does
// not, because operator[] on a non-const object makes a null for an absent key.
TEST(stats_json, has_the_documented_keys_in_their_order_a_member_a_line)
{
    const std::string text = report_of(fixtures + "/low_pressure_jump.txt", true);
    nlohmann::ordered_json stats = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(keys_of(stats), (std::vector<std::string>{"version",
                                                        "format",
                                                        "records",
                                                        "pressed_records",
                                                        "duration_s",
                                                        "rate_hz",
                                                        "rate_median_hz",
                                                        "backlog_records",
                                                        "longest_gap_ms",
                                                        "longest_gap_record",
                                                        "interval_median_ms",
                                                        "long_gaps",
                                                        "calibration",
                                                        "raw_extent",
                                                        "edges",
                                                        "shown_edges",
                                                        "graded_holds",
                                                        "rail_records",
                                                        "coverage",
                                                        "outlier_px",
                                                        "ruler",
                                                        "verdict",
                                                        "judged_by",
                                                        "panel_verdict",
                                                        "findings",
                                                        "holds"}));
    ASSERT_EQ(stats["holds"].size(), 2u);
    EXPECT_EQ(keys_of(stats["holds"][0]), (std::vector<std::string>{"first_record",
                                                                    "records",
                                                                    "duration_s",
                                                                    "pressure_min",
                                                                    "pressure_max",
                                                                    "pressure_median",
                                                                    "raw_x_mean",
                                                                    "raw_y_mean",
                                                                    "raw_x_sd",
                                                                    "raw_y_sd",
                                                                    "screen_x_median",
                                                                    "screen_y_median",
                                                                    "spread_px",
                                                                    "outliers",
                                                                    "low_pressure_outliers",
                                                                    "jumps",
                                                                    "low_pressure_jumps",
                                                                    "release_ghost",
                                                                    "first_sample_off",
                                                                    "moved",
                                                                    "jitter_px",
                                                                    "graded",
                                                                    "line"}));
    // With no findings at all, the loop would pass without having compared anything.
    ASSERT_FALSE(stats["findings"].empty());
    for (const auto &found : stats["findings"])
        EXPECT_EQ(keys_of(found), (std::vector<std::string>{"code", "severity", "hold",
                                                            "first_record", "summary", "message"}));
    EXPECT_EQ(keys_of(stats["calibration"]),
              (std::vector<std::string>{"record", "raw_x", "raw_y", "offset_x", "offset_y"}));
    EXPECT_EQ(keys_of(stats["coverage"]), (std::vector<std::string>{"cell_px", "rows"}));

    // A member a line, and a finding or a hold a line, for line tools.
    const std::string opening = "{\n  \"version\": 1,\n  \"format\": \"text\",\n";
    EXPECT_EQ(text.substr(0, opening.size()), opening);
    const std::string first_hold = "\n  \"holds\": [\n    {\"first_record\":1,";
    const size_t holds = text.find(first_hold);
    ASSERT_NE(holds, std::string::npos) << text;
    const size_t second = text.find(",\n    {\"first_record\":", holds);
    ASSERT_NE(second, std::string::npos) << text;
    // The search starts past the line breaks in the pattern itself. The next newline must be the
    // one after the comma that ends the first hold, at second + 1; a newline within the hold's
    // object would be met sooner.
    EXPECT_EQ(text.find('\n', holds + first_hold.size()), second + 1)
        << "the first hold is not one line";
    const std::string ending = "}\n  ]\n}\n";
    // The sizes are unsigned, so for a text shorter than the ending the subtraction below would
    // wrap round and substr would throw.
    ASSERT_GT(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    EXPECT_NE(text.find("\n  \"findings\": [\n    {\"code\":"), std::string::npos) << text;
}

TEST(stats_json, rounds_figures_as_the_table_does_and_writes_whole_ones_without_a_point)
{
    const std::string text = report_of(halfway_hold(), recording_timed, "halves.tps", true);
    json stats = parsed(text);
    ASSERT_EQ(stats["holds"].size(), 1u);
    const json &hold = stats["holds"][0];
    // Halfway to three decimals: printf goes to the even digit, down for
    // 2008.0625 and up for 2232.1875.
    EXPECT_EQ(hold["raw_x_mean"].get<double>(), 2008.062);
    EXPECT_EQ(hold["raw_y_mean"].get<double>(), 2232.188);
    // Parsed numbers do not show how they were written, since 2008.062 and 2008.0620 give the same
    // value. The text is therefore searched as well.
    EXPECT_NE(text.find("\"raw_x_mean\":2008.062,\"raw_y_mean\":2232.188,"), std::string::npos)
        << text;
    // Whole figures as integers: 100, not 100.0; durations to 6 decimals.
    EXPECT_TRUE(stats["rate_hz"].is_number_integer()) << stats["rate_hz"];
    EXPECT_EQ(stats["rate_hz"], 100);
    EXPECT_TRUE(hold["pressure_median"].is_number_integer()) << hold["pressure_median"];
    EXPECT_EQ(hold["pressure_median"], 400);
    // From the first pen-up to the last are 17 intervals of 10 ms, 0.17 s, and the hold's 16
    // records have 15 between them, 0.15 s.
    EXPECT_TRUE(stats["duration_s"].is_number_float()) << stats["duration_s"];
    EXPECT_EQ(stats["duration_s"].get<double>(), 0.17);
    EXPECT_EQ(hold["duration_s"].get<double>(), 0.15);
}

// A recording and the phrases that its table must hold. With as_plain_copy the file is loaded and
// encoded again without its times, so the same records show what the table says where timing is
// unknown.
struct table_case {
    const char *name;
    const char *file;
    bool as_plain_copy;
    std::vector<std::string> lines; // each must be in the table
};

// Google Test finds this function through the type of its argument, so it must stay in the
// namespace of table_case. Without it, a failing case would be printed as raw bytes.
void PrintTo(const table_case &c, std::ostream *out)
{
    *out << c.name;
}

// The cases come from INSTANTIATE_TEST_SUITE_P below, which has to name this class.
class stats_table_says : public testing::TestWithParam<table_case>
{
};

// The table's text with its notes unwrapped, so that a phrase is found
// wherever the line broke.
std::string unwrapped(const std::string &table)
{
    const std::string heading = "What it means for the panel\n";
    // The part above the heading keeps its line breaks, because the cases match its layout. There
    // a newline and four spaces begin a row, such as the coverage map's "    ..#.....", and not
    // the rest of a sentence. A table without the heading is returned unchanged.
    size_t notes = table.find(heading);
    if (notes == std::string::npos)
        return table;
    std::string text = table.substr(0, notes + heading.size());
    for (size_t i = text.size(); i < table.size(); ++i) {
        // A note's continuation lines are indented by four spaces, while a new note starts with a
        // dash and keeps its line break. At a newline that ends the table, compare starts at the
        // very end of the string, which is allowed and matches nothing.
        if (table[i] == '\n' && table.compare(i + 1, 4, "    ") == 0) {
            text += ' ';
            // This moves to the last of the four spaces, and the loop's own ++i then steps past
            // it.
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
    std::string path = fixtures + "/" + c.file;
    // The name handed over is the bare file name and not the path, so the table's first line is
    // the same wherever the fixtures lie.
    std::string table = c.as_plain_copy ? report_of(load(path), recording_plain, c.file, false)
                                        : report_of_data(read_whole_file(path), c.file, false);
    std::string text = unwrapped(table);
    // Each missing phrase is reported by itself, next to the table as printed and not the
    // unwrapped text that was searched.
    for (const std::string &line : c.lines)
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n" << table;
}

// The still hold shows how the figures hang together. Its x runs from 97 to 103 and its y from 96
// to 104, so the right edge is 319 - 103 = 216 px away and the bottom 239 - 104 = 135. Raw x 1337
// to 1408 is 71 of 3750 units, about 2 %, and five records span four intervals, 0.040 s. In the
// ghost's case, the limit of 41 is one above the ghost's pressure of 40. The lambda makes test
// names, for which Google Test takes letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    recordings, stats_table_says,
    testing::Values(
        table_case{"a_still_hold",
                   "still_hold.txt",
                   false,
                   {"still_hold.txt: a recording as text\n"
                    "  verdict          FAIL: jitter 2.8 px in hold 1\n"
                    "  records          7, 5 pressed, in 1 hold\n",
                    "  rate             100.0 records a second, the median interval 10.0 ms\n"
                    "  effective rate   100.0 records a second over the recording\n",
                    "  calibration      record 0, a pen-up at raw 200,200: offsets 0,0\n",
                    "  raw x, pressed   1337 to 1408, 2 % of the assumed span 200 to 3950\n",
                    "  edges            left 97 px, right 216 px, top 96 px, bottom 135 px away\n",
                    "  hold   first records  time_s    pressure       screen at spread outliers "
                    "jumps\n"
                    "     1       1       5   0.040     300-340         100,100    5.0        0"
                    "     0\n",
                    "  hold    raw x   x sd    raw y   y sd  still or moved\n"
                    "     1   1372.2   22.5   2387.8   39.5  jitter 2.8 px\n",
                    "    ..#.....\n",
                    "- FAIL (jitter): hold 1 (records 1 to 5): the pen stayed, and its positions "
                    "wander 2.8 px (RMS) about their drift: too much for a 16 px button",
                    "shows every press right where it is pressed.",
                    "Records come at a steady rate"}},
        table_case{"a_plain_copy",
                   "still_hold.txt",
                   true,
                   {"still_hold.txt: a plain copy of the node\n",
                    "  timing           none: a plain copy of the node\n",
                    "A plain copy has no timing: record with 'touchpanel record'"}},
        table_case{"a_release_ghost_and_a_bounce",
                   "low_pressure_jump.txt",
                   false,
                   {"offsets -4,-3: the utility shows every press 4 px right and 3 px down of "
                    "where it is pressed.",
                    "- MARGINAL (release_ghost): The last record of 1 hold (the first: hold 1 "
                    "(records 1 to 7)) is pressed lightly (40, against a median of 400) and lies "
                    "30.0 px from the rest: a ghost as the pen lifts",
                    "Dropping a hold's last record pressed below 41 would remove it.",
                    "- FAIL (bounce): 1 press breaks into several contacts at one place",
                    "A debounce of 20 ms would join them"}},
        table_case{"a_gap_in_a_hold",
                   "gap.txt",
                   false,
                   {"  verdict          MARGINAL: 1 gap in the rate\n",
                    "  longest gap      500.0 ms, before record 5; 1 over 3 times the median\n",
                    "Gaps in the rate: 1 interval is over 3 times the usual 10.0 ms. The longest, "
                    "500.0 ms before record 5, came while the pen was down"}},
        table_case{"no_pen_up",
                   "no_pen_up.txt",
                   false,
                   {"  calibration      none: no record has pressure 0\n",
                    "- MARGINAL (no_calibration): No record has pressure 0, so the utility never "
                    "calibrates"}},
        table_case{"readings_far_off",
                   "far_off.txt",
                   false,
                   // 65535 in 16 bits is -1 sent as unsigned.
                   {"FAIL (out_of_span): x readings reach 65535 (-1 as a signed reading), far "
                    "beyond the assumed span 200 to 3950",
                    "y readings reach 65535 (-1 as a signed reading), far beyond",
                    // Every step leaps: a hold that leaps throughout is noise.
                    "FAIL (noise): hold 1 (records 1 to 5): its positions leap back and forth "
                    "throughout: 4 of its 5 records step more than 10 px"}}),
    [](const testing::TestParamInfo<table_case> &info) { return std::string(info.param.name); });

// A plain TEST can share the name stats_table_says with the TEST_P above: the parameterised tests
// are registered under recordings/stats_table_says, which is a separate suite, so their fixture
// classes do not clash.
TEST(stats_table_says, a_large_offset_a_slow_drag_and_a_tap_test_for_what_they_are)
{
    recording played = load(fixtures + "/still_hold.txt");
    encode_record(0, 2075, 2075, 0, played.records[0].bytes); // offsets 40,30
    std::string text = unwrapped(report_of(played, recording_timed, "s", false));
    // The two offsets combine to sqrt(40 * 40 + 30 * 30) = 50.0 px, and that distance is held
    // against the bound of 8. Positive offsets shift what is shown to the left and up, where the
    // -4,-3 of the ghost's fixture shift it right and down.
    EXPECT_NE(text.find("FAIL (large_offset): A large offset: the first pen-up record (record 0) "
                        "reads raw 2075,2075, so the utility shows every press 40 px left and 30 "
                        "px up of where it is pressed (50.0 px, over 8)."),
              std::string::npos)
        << text;
    // A tap test reaches no edge: nothing is said of the range.
    EXPECT_EQ(text.find("near the edges"), std::string::npos) << text;
    EXPECT_EQ(text.find("readings cover"), std::string::npos) << text;

    // A slow drag moved: no jumps, and its line instead of jitter.
    for (const fault_case &c : fault_cases) {
        if (std::string(c.fault) != "a_slow_drag_20_px_and_back")
            continue;
        recording drag;
        drag.records = c.make();
        text = unwrapped(report_of(drag, recording_timed, "drag", false));
        EXPECT_NE(text.find("  verdict          PASS\n"), std::string::npos) << text;
        EXPECT_NE(text.find("  moved, line 20 px, off "), std::string::npos) << text;
        // The first "jump" in the text must be the column heading of the hold table, so neither
        // the verdict nor another line above that table speaks of one.
        EXPECT_EQ(text.find("jump"), text.find("jumps\n")) << text;
    }
}

// An evdev recording whose device declares its resolution: the offsets,
// edges and jitter are given in mm too, each px figure times the mm a px
// spans (the range over the resolution, over the screen's 320 or 240 px).
TEST(touchpanel_stats_report, gives_mm_where_an_evdev_device_declares_its_resolution)
{
    recording_device device;
    device.evdev = true;
    device.name = "Bench Panel";
    device.x = {true, 200, 3950, 0, 10}; // 375 mm over 320 px: 1.171875 mm a px
    device.y = {true, 200, 3950, 0, 20}; // 187.5 mm over 240 px: 0.78125 mm a px
    const double x_mm = 1.171875, y_mm = 0.78125;
    std::vector<timed_record> records;
    for (const fault_case &c : fault_cases)
        if (std::string(c.fault) == "a_pen_that_wavers_2_px")
            records = c.make();
    // records stays empty if no fault case has that name, and records[0] below needs at least one.
    ASSERT_FALSE(records.empty());
    // A first pen-up off the corner: offsets that are not 0.
    encode_record(0, 2075, 2075, 0, records[0].bytes);
    // Puts the header of a given device before the same records, so that the two recordings made
    // below differ in nothing but the y resolution. The records are captured by reference and
    // already have the new pen-up.
    auto data_of = [&records](const recording_device &described) {
        std::string data = timed_recording_header(described);
        for (const timed_record &record : records)
            data += encode_timed_record(record, recording_timed);
        return data;
    };
    const json head = parsed(report_of_data(data_of(device), "e.tps", true));
    ASSERT_TRUE(head["mm"].is_object()) << head.dump();
    EXPECT_EQ(head["device"]["name"], "Bench Panel");
    EXPECT_EQ(head["device"]["x"]["resolution"], 10);
    EXPECT_EQ(head["device"]["drops_unchanged"], true);
    const json &mm = head["mm"];
    EXPECT_NEAR(mm["x_mm_per_px"].get<double>(), x_mm, 1e-4);
    EXPECT_NEAR(mm["y_mm_per_px"].get<double>(), y_mm, 1e-4);
    EXPECT_NEAR(mm["offset_x_mm"].get<double>(), head["calibration"]["offset_x"].get<int>() * x_mm,
                1e-3);
    // Were the offset 0, the check before this one would hold for any scale.
    EXPECT_NE(head["calibration"]["offset_x"].get<int>(), 0);
    EXPECT_NEAR(mm["offset_y_mm"].get<double>(), head["calibration"]["offset_y"].get<int>() * y_mm,
                1e-3);
    EXPECT_NEAR(mm["left_mm"].get<double>(), head["edges"]["left_px"].get<int>() * x_mm, 1e-3);
    EXPECT_NEAR(mm["bottom_mm"].get<double>(), head["edges"]["bottom_px"].get<int>() * y_mm, 1e-3);
    double worst_px = 0;
    for (const json &hold : head["holds"]) {
        // hold is const here, and operator[] on a const object requires the key to be there, so
        // its presence is asserted before it is read.
        ASSERT_TRUE(hold.contains("jitter_mm"));
        if (hold["jitter_px"].is_number()) {
            // The wander has no single direction, so its scale is the mean of the two axes:
            // (1.171875 + 0.78125) / 2 = 0.9765625 mm a px, which makes 1.4 px some 1.37 mm.
            // jitter_px has already been rounded when it is read back, so the tolerance is wider
            // than for the whole-pixel figures above.
            EXPECT_NEAR(hold["jitter_mm"].get<double>(),
                        hold["jitter_px"].get<double>() * (x_mm + y_mm) / 2, 2e-3);
            // The worst jitter in mm is taken from graded holds, so the px figure it is compared
            // with has to be gathered in the same way.
            if (hold["graded"].get<bool>())
                worst_px = std::max(worst_px, hold["jitter_px"].get<double>());
        }
    }
    // A worst jitter of 0 would match in mm whatever the scale, and the next line would prove
    // nothing.
    ASSERT_GT(worst_px, 0);
    EXPECT_NEAR(mm["worst_jitter_mm"].get<double>(), worst_px * (x_mm + y_mm) / 2, 2e-3);
    const std::string text = report_of_data(data_of(device), "e.tps", false);
    EXPECT_NE(text.find("  device           Bench Panel, evdev: sends only what changed\n"),
              std::string::npos)
        << text;
    char edges[160];
    // The expected text is built from the JSON's own figures, so the table has to agree with the
    // JSON on the edges as well as on the scale.
    snprintf(edges, sizeof edges, "left %d px (%.1f mm), right %d px (%.1f mm)",
             head["edges"]["left_px"].get<int>(), head["edges"]["left_px"].get<int>() * x_mm,
             head["edges"]["right_px"].get<int>(), head["edges"]["right_px"].get<int>() * x_mm);
    EXPECT_NE(text.find(edges), std::string::npos) << edges << "\n" << text;
    EXPECT_NE(text.find("  worst jitter     "), std::string::npos) << text;
    // No resolution on y: px alone, as for the driver's node.
    recording_device half = device;
    // One axis without a resolution is enough to drop the mm of both. The mm object is then null,
    // jitter_mm is absent from the holds and not null, and the table holds no " mm" anywhere.
    half.y.resolution = 0;
    const json without = parsed(report_of_data(data_of(half), "e.tps", true));
    EXPECT_TRUE(without["mm"].is_null());
    EXPECT_FALSE(without["holds"][0].contains("jitter_mm"));
    const std::string plain_text = report_of_data(data_of(half), "e.tps", false);
    EXPECT_EQ(plain_text.find(" mm"), std::string::npos) << plain_text;
}

using stats_command = scratch_folder_test;

// A write script reads as text too, but its delays are its writer's: stats
// says so, while a dump (whose first line names it) passes without a word.
TEST_F(stats_command, warns_that_a_write_script_is_no_recording_and_not_of_a_dump)
{
    const std::string script = folder + "/script.txt", dumped = folder + "/dumped.txt";
    write_whole_file(script, "0 0 200 200 0\n10 400 2000 2000 0\n500 400 2000 2000 0\n");
    command_result of_script = run_command({touchpanel_binary, "stats", script});
    // The warning goes to standard error and does not change the status: the figures are still
    // printed, as the comparison at the end of the test needs.
    EXPECT_EQ(of_script.status, 0) << of_script.errors;
    EXPECT_NE(of_script.errors.find("is text that touchpanel dump did not write"),
              std::string::npos)
        << of_script.errors;
    command_result dump = run_command({touchpanel_binary, "dump", script, dumped});
    ASSERT_EQ(dump.status, 0) << dump.errors;
    command_result of_dump = run_command({touchpanel_binary, "stats", dumped});
    EXPECT_EQ(of_dump.status, 0) << of_dump.errors;
    EXPECT_EQ(of_dump.errors, "");
    // The first line of a table names its file, which differs between the two, so the comparison
    // starts at the first line break.
    EXPECT_EQ(of_dump.output.substr(of_dump.output.find('\n')),
              of_script.output.substr(of_script.output.find('\n')))
        << "the same records give the same figures";
}

TEST_F(stats_command, prints_the_json_of_a_file_and_of_standard_input_alike)
{
    std::string path = fixtures + "/gap.txt";
    // The expected text is made in this process by write_stats. The command has to print the same
    // bytes, so text of its own on standard output would fail the test.
    std::string expected = report_of(path, true);
    command_result from_file = run_command({touchpanel_binary, "stats", "--json", path});
    ASSERT_EQ(from_file.status, 0) << from_file.errors;
    EXPECT_EQ(from_file.output, expected);
    EXPECT_EQ(from_file.errors, "");

    // A timed recording through a pipe, as from ssh: the same figures.
    recording played = load(path);
    std::string timed = folder + "/gap.tps";
    write_whole_file(timed, encode_recording(played.records, recording_timed));
    // The paths reach the shell as $0 and $1 and not as part of its script, so it does not
    // interpret spaces or quotes in them. exec replaces the shell, which makes the status the
    // program's own.
    command_result piped =
        run_command({"sh", "-c", "exec \"$0\" stats --json - < \"$1\"", touchpanel_binary, timed});
    ASSERT_EQ(piped.status, 0) << piped.errors;
    json from_pipe = parsed(piped.output), from_text = parsed(expected);
    // The format is the one member in which the two recordings differ. Once it is made equal, the
    // objects must match in full, timing included.
    from_text["format"] = "timed";
    EXPECT_EQ(from_pipe, from_text);

    // A name with a backslash and a quote in it: the same object.
    std::string odd_name = folder + "/back\\slash \"quoted\".tps";
    write_whole_file(odd_name, encode_recording(played.records, recording_timed));
    command_result odd = run_command({touchpanel_binary, "stats", "--json", odd_name});
    ASSERT_EQ(odd.status, 0) << odd.errors;
    // The object has no member for the file's name, so it equals the one read from the pipe.
    EXPECT_EQ(parsed(odd.output), from_pipe);

    command_result table = run_command({touchpanel_binary, "stats", path});
    ASSERT_EQ(table.status, 0) << table.errors;
    EXPECT_EQ(table.output, report_of(path, false));

    // The option accepts a fraction of a pixel. At 0.5 px, records that are slightly off their
    // hold's median count as outliers, which shows that the value reaches the figures.
    command_result closer = run_command(
        {touchpanel_binary, "stats", "--json", "--outlier-px", "0.5", fixtures + "/no_pen_up.txt"});
    ASSERT_EQ(closer.status, 0) << closer.errors;
    EXPECT_EQ(parsed(closer.output)["holds"][0]["outliers"], 2);
}

// A figure exactly halfway between two of its last digits is rounded to the
// even one, as printf rounds: a hold's raw x mean of 2000.0625 (15 records
// at 2000, one at 2001) is 2000.062, one of 2000.1875 (13 and 3) 2000.188.
TEST_F(stats_command, rounds_a_figure_halfway_between_two_to_the_even_one)
{
    recording played;
    played.records.push_back(record_of(0, 0, 200, 200));
    int64_t now = 0;
    // The number of records at 2001 sets the part after the point, 1/16 or 3/16. The times run on
    // through both holds by way of now, and the pen-up after each keeps them from being read as
    // one.
    for (int at_2001 : {1, 3}) {
        for (int i = 0; i < 16; ++i)
            played.records.push_back(
                record_of(now += 10000, 400, (uint16_t)(i < at_2001 ? 2001 : 2000), 2000));
        played.records.push_back(record_of(now += 10000, 0, 200, 200));
    }
    std::string path = folder + "/halves.tps";
    write_whole_file(path, encode_recording(played.records, recording_timed));
    command_result result = run_command({touchpanel_binary, "stats", "--json", path});
    ASSERT_EQ(result.status, 0) << result.errors;
    json stats = parsed(result.output);
    ASSERT_EQ(stats["holds"].size(), 2u) << result.output;
    EXPECT_EQ(stats["holds"][0]["raw_x_mean"].get<double>(), 2000.062) << result.output;
    EXPECT_EQ(stats["holds"][1]["raw_x_mean"].get<double>(), 2000.188) << result.output;
}

TEST_F(stats_command, says_what_is_wrong_with_its_command_line_or_its_recording)
{
    // Status 2 stands for a command line that is wrong and 1 for a recording that cannot be read,
    // a folder included. The message is compared as a prefix, so a case may give just its
    // beginning.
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
        std::vector<std::string> words = {touchpanel_binary};
        words.insert(words.end(), c.words.begin(), c.words.end());
        command_result result = run_command(words);
        EXPECT_EQ(result.status, c.status) << c.words[c.words.size() - 1] << ": " << result.errors;
        EXPECT_EQ(result.errors.compare(0, c.message.size(), c.message), 0) << result.errors;
        // A failed command leaves standard output empty, so a program that reads it cannot mistake
        // part of a message for a report.
        EXPECT_EQ(result.output, "");
    }
}

// Past 8 MB of rows the holds wait in a temporary file in TMPDIR: made
// there, or refused in words naming the folder, and read back whole and in
// order. 50 000 holds of one record each write some 11 MB of JSON rows.
TEST_F(stats_command, keeps_the_rows_past_its_memory_bound_in_tmpdir)
{
    const size_t holds = 50000;
    std::vector<timed_record> records;
    // Hold i, counted from 0, is the one pressed record 2i, with a pen-up 10 ms after it that ends
    // the hold. The x readings cycle through 1000 to 2999, which keeps them well within 16 bits.
    for (size_t i = 0; i < holds; ++i) {
        const int64_t at = (int64_t)i * 20000;
        records.push_back(record_of(at, 400, (uint16_t)(1000 + i % 2000), 2000));
        records.push_back(record_of(at + 10000, 0, 200, 200));
    }
    const std::string path = folder + "/many.tps";
    write_whole_file(path, encode_recording(records, recording_timed));
    // The temporary folder is separate from the recording's, so that whatever the program leaves
    // behind shows up as an entry in it.
    const std::string spool = folder + "/spool";
    ASSERT_EQ(mkdir(spool.c_str(), 0700), 0);

    command_result kept =
        run_command({touchpanel_binary, "stats", "--json", path}, 60000, {"TMPDIR=" + spool});
    ASSERT_EQ(kept.status, 0) << kept.errors;
    // Each hold's line, in order (read as text: parsing 11 MB of JSON is
    // most of this test's time in the Debug and sanitizer builds).
    const std::string holds_start = "\"holds\": [\n";
    size_t at = kept.output.find(holds_start), seen = 0;
    ASSERT_NE(at, std::string::npos) << kept.output.substr(0, 2000);
    at += holds_start.size();
    const std::string line_start = "    {\"first_record\":";
    // The loop goes on while a hold's row begins at the current place, and so ends at the array's
    // closing bracket. If a row had no newline, npos + 1 would wrap round to 0, where the report's
    // opening brace does not match either.
    while (kept.output.compare(at, line_start.size(), line_start) == 0) {
        const size_t first = strtoul(kept.output.c_str() + at + line_start.size(), nullptr, 10);
        // The third hold, for example, must start at record 4. ASSERT stops at the first row out
        // of place, where EXPECT could print tens of thousands of failures.
        ASSERT_EQ(first, 2 * seen) << "hold " << seen + 1 << " out of place";
        ++seen;
        at = kept.output.find('\n', at) + 1;
    }
    EXPECT_EQ(seen, holds);
    // The comparison runs to the end of the output, so nothing may stand between the last row and
    // the closing brackets, or after them.
    EXPECT_EQ(kept.output.compare(at, std::string::npos, "  ]\n}\n"), 0)
        << kept.output.substr(at, 200);
    EXPECT_EQ(folder_entries(spool).size(), 0u) << "the temporary file is left behind";

    // This folder is never made, so creating a file in it fails. The whole message is compared,
    // since it has to name both the folder and the way out.
    const std::string missing = folder + "/no such folder";
    command_result refused =
        run_command({touchpanel_binary, "stats", "--json", path}, 60000, {"TMPDIR=" + missing});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "touchpanel stats: cannot make a temporary file for the holds in " +
                                  missing +
                                  ": No such file or directory (set TMPDIR to a folder that can "
                                  "be written)\n");
}

// stats_command is another name for scratch_folder_test, which provides the folder. A derived
// class gives the check tests a suite and a helper of their own, as Google Test wants one fixture
// class for the tests of a suite.
class check_command : public stats_command
{
  protected:
    // Writes the recording of the fault `fault` (from the table) to a file.
    std::string fault_file(const char *fault)
    {
        for (const fault_case &c : fault_cases)
            if (std::string(c.fault) == fault) {
                // Naming the file after the fault lets one test hold several of them side by side,
                // and the name then shows in the verdict lines.
                std::string path = folder + "/" + fault + ".tps";
                write_whole_file(path, encode_recording(c.make(), recording_timed));
                return path;
            }
        // FAIL() returns without a value and so cannot be used in a function that returns a
        // string. ADD_FAILURE marks the test as failed and lets it go on with an empty path.
        ADD_FAILURE() << "no fault " << fault;
        return "";
    }
};

TEST_F(check_command, prints_a_verdict_a_recording_and_exits_by_the_worst)
{
    std::string good = fault_file("taps_in_the_four_corners"),
                marginal = fault_file("a_pen_that_wavers_2_px"),
                bouncing = fault_file("bouncing_contacts_and_release_ghosts"),
                bowed = fault_file("a_bowed_stroke_along_a_ruler");
    // Verdicts are printed a line each, in the order of the arguments, and the status follows the
    // worst: 3 for FAIL, 0 for PASS and MARGINAL. With --strict a MARGINAL also exits with 3,
    // though its line stays the same. The bowed stroke passes until --ruler asks for straight
    // strokes, and then its 4.0 % fails it.
    struct checked {
        std::vector<std::string> words;
        int status;
        std::string output;
    } cases[] = {
        {{kept_recording}, 0, kept_recording + ": PASS\n"},
        {{good, marginal},
         0,
         good + ": PASS\n" + marginal + ": MARGINAL: jitter 1.4 px in hold 1\n"},
        {{"--strict", good, marginal},
         3,
         good + ": PASS\n" + marginal + ": MARGINAL: jitter 1.4 px in hold 1\n"},
        {{bouncing, good}, 3, bouncing + ": FAIL: bounce in 5 presses\n" + good + ": PASS\n"},
        {{bowed}, 0, bowed + ": PASS\n"},
        {{"--ruler", bowed}, 3, bowed + ": FAIL: hold 1 not straight (4.0 %)\n"},
    };
    for (const checked &c : cases) {
        std::vector<std::string> words = {touchpanel_binary, "check"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        command_result result = run_command(words);
        EXPECT_EQ(result.status, c.status) << result.output << result.errors;
        EXPECT_EQ(result.output, c.output);
        // Even a FAIL leaves standard error empty: a verdict is a result and belongs on standard
        // output.
        EXPECT_EQ(result.errors, "");
    }
}

TEST_F(check_command, exits_1_for_a_recording_it_cannot_read_and_2_for_a_bad_command_line)
{
    std::string missing = folder + "/missing.tps";
    command_result result = run_command({touchpanel_binary, "check", kept_recording, missing});
    // One recording that cannot be read decides the status, but the one before it still gets its
    // verdict on standard output.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, kept_recording + ": PASS\n");
    // rfind with position 0 can match nowhere but at the start, so this checks how the message
    // begins and leaves the rest open.
    EXPECT_EQ(
        result.errors.rfind("touchpanel check: " + missing + ": cannot open the recording", 0), 0u)
        << result.errors;
    result = run_command({touchpanel_binary, "check"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors.rfind("touchpanel check: too few arguments", 0), 0u) << result.errors;
    result = run_command({touchpanel_binary, "check", "--figures", kept_recording});
    EXPECT_EQ(result.status, 2) << result.errors;
    // --json is a guided run's: a panel's recording cannot give its object.
    result = run_command({touchpanel_binary, "check", "--json", kept_recording});
    EXPECT_EQ(result.status, 1) << result.errors;
}

} // namespace
