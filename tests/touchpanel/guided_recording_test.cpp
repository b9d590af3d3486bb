// A guided recording (touchtargets --output) read by the recording library:
// its marks taken apart from its records and checked against what
// touchtargets writes, its run replayed by the test's rules up to the judged
// mark, and the verdict that stats gives of it.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include "guided.h"
#include "guided_recording.h"
#include "guided_runs.h"
#include "recording.h"
#include "stats.h"

using namespace touchpanel;

namespace
{

// Reads `data` to its end with a guided run following it: the status of
// the last read (0: the end, -1: refused) and `error`.
int read_through(const std::string &data, guided_run &run, std::string &error,
                 int *records = nullptr)
{
    recording_reader reader;
    if (!open_recording_data(data, "run.tps", 10000, reader, error))
        return -2;
    if (reader.guided)
        follow_guided_run(reader, run);
    timed_record record;
    int got, count = 0;
    while ((got = read_record(reader, record, error)) > 0)
        ++count;
    if (records != nullptr)
        *records = count;
    return got;
}

// The comment lines put_guided_marks writes.
std::string marks_shown(guided_run &run)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    EXPECT_TRUE(put_guided_marks(stream, run));
    fclose(stream);
    std::string shown(text, size);
    free(text);
    return shown;
}

TEST(guided_recording, is_read_as_its_records_with_its_marks_replayed)
{
    guided_run run;
    std::string error;
    int records = 0;
    ASSERT_EQ(read_through(first_target_taken(), run, error, &records), 0) << error;
    EXPECT_EQ(records, 14);
    std::vector<guided_target_shown> shown = guided_targets_shown(run);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_TRUE(shown[0].reached);
    EXPECT_EQ(shown[0].shown_x, 20);
    EXPECT_EQ(shown[0].shown_y, 20);
    EXPECT_FALSE(shown[1].reached);
    EXPECT_EQ(marks_shown(run), "# 0.000 guided test: 5 targets, 20 s each, at most 8 px off to "
                                "pass\n# 0.000 target 1 shown at (20, 20)\n"
                                "# 0.260 target 2 shown at (299, 20)\n");
    EXPECT_EQ(marks_shown(run), "") << "the marks are shown once";
    // One target of five had its turn: no verdict.
    guided_verdict verdict = judge_guided_run(run);
    EXPECT_FALSE(verdict.given);
    EXPECT_EQ(verdict.why, "the guided test ended after 1 of 5 targets, before every one had its "
                           "turn, so it has no verdict");
}

// --- what touchtargets never writes, refused with its place ---

struct refusal_case {
    const char *what;
    std::string data;
    std::string message; // what the error holds
};

void PrintTo(const refusal_case &c, std::ostream *out)
{
    *out << c.what;
}

std::string with_byte(std::string entry, size_t at, char value)
{
    entry[8 + at] = value;
    return entry;
}

const double not_a_number = nan(""), infinite = INFINITY;

const refusal_case refusal_cases[] = {
    // What a reader of the timed form alone says of this form, as this one
    // says of a later form.
    {"a_later_kind_of_timed_recording",
     std::string("touchpanel-ses4\n") + entry_of_record(0, 0, 200, 200),
     "run.tps starts with the header of another kind of timed recording ('touchpanel-ses4'), "
     "which this touchpanel does not read"},
    {"a_mark_of_a_later_kind",
     guided_header + with_byte(entry_of_mark(guided_judged_mark(0, true)), 0, 9),
     "run.tps: the mark at byte 16 (entry 1): a mark of a kind (9) this touchpanel does not know"},
    {"a_mark_that_goes_back_in_time",
     first_target_taken() + entry_of_mark(guided_target_mark(100000, 3, 299, 219)),
     "run.tps: the mark at byte 424 (entry 18) has a time before the entry ahead of it"},
    {"a_record_that_goes_back_before_a_mark",
     run_start() + entry_of_record(9000, 0, 200, 200) + entry_of_record(8000, 0, 200, 200),
     "run.tps: record 2 (at byte 88) has a time before the entry ahead of it"},
    {"a_cut_entry", first_target_taken().substr(0, 16 + 24 + 10),
     "is cut short: 10 of its 24 bytes are there"},
    // The run's mark: each field just outside what touchtargets lets a run be.
    {"a_largest_error_that_is_not_a_number", run_start(5, 20000, not_a_number),
     "run.tps: the mark at byte 16 (entry 1): its run's largest error that passes is nan px, not "
     "0 to 400"},
    {"an_infinite_largest_error", run_start(5, 20000, infinite),
     "run.tps: the mark at byte 16 (entry 1): its run's largest error that passes is inf px"},
    {"a_largest_error_of_1e300", run_start(5, 20000, 1e300),
     "its run's largest error that passes is 1e+300 px, not 0 to 400"},
    {"a_largest_error_just_over_400", run_start(5, 20000, 400.001),
     "its run's largest error that passes is 400.001 px, not 0 to 400"},
    {"a_negative_largest_error", run_start(5, 20000, -0.5),
     "its run's largest error that passes is -0.5 px, not 0 to 400"},
    {"a_count_of_targets_neither_5_nor_9", run_start(7), "its run has 7 targets, not 5 or 9"},
    {"no_targets", run_start(0), "its run has 0 targets, not 5 or 9"},
    {"a_target_time_just_under_a_tenth_of_a_second", run_start(5, 99),
     "its run gives each target 99 ms, not 100 to 3600000"},
    {"a_target_time_just_over_an_hour", run_start(5, 3600001),
     "its run gives each target 3600001 ms, not 100 to 3600000"},
    {"a_run_mark_after_the_start",
     guided_header + entry_of_mark(guided_run_mark(1000, 5, 20000, 8)),
     "the run's mark is at 1000 us, not at the start (0)"},
    {"a_spare_byte_that_is_not_zero",
     guided_header + with_byte(entry_of_mark(guided_target_mark(0, 1, 20, 20)), 12, 1),
     "run.tps: the mark at byte 16 (entry 1): byte 12 of the mark is 1, where touchtargets "
     "writes 0"},
    {"a_verdict_neither_pass_nor_fail",
     whole_run(0, true).substr(0, whole_run(0, true).size() - guided_entry_size) +
         with_byte(entry_of_mark(guided_judged_mark(960000, true)), 2, 2),
     "its verdict is 2, not 1 (pass) or 0 (fail)"},
    // Marks out of the order touchtargets writes them in.
    {"a_record_before_the_marks", guided_header + entry_of_record(0, 0, 200, 200),
     "run.tps: record 1 (at byte 16): a record comes before the marks of the run and its first "
     "target"},
    {"a_target_mark_before_the_run_mark",
     guided_header + entry_of_mark(guided_target_mark(0, 1, 20, 20)),
     "run.tps: the mark at byte 16 (entry 1): a target's mark comes before the run's"},
    {"a_second_run", run_start() + entry_of_mark(guided_run_mark(0, 5, 20000, 8)),
     "run.tps: the mark at byte 64 (entry 3): a second run's mark"},
    // The first repeat of a mark is refused, so that 10 million of them are
    // not kept.
    {"a_target_marked_twice", run_start() + entry_of_mark(guided_target_mark(0, 1, 20, 20)),
     "run.tps: the mark at byte 64 (entry 3): target 1 is marked twice"},
    {"a_target_skipped", run_start() + entry_of_mark(guided_target_mark(0, 3, 299, 219)),
     "target 3 is marked after target 1: touchtargets shows them in turn, 1 to 5"},
    {"a_target_past_the_count",
     run_start() + entry_of_mark(guided_target_mark(0, 2, 299, 20)) +
         entry_of_mark(guided_target_mark(0, 3, 299, 219)) +
         entry_of_mark(guided_target_mark(0, 4, 20, 219)) +
         entry_of_mark(guided_target_mark(0, 5, 160, 120)) +
         entry_of_mark(guided_target_mark(0, 6, 160, 120)),
     "run.tps: the mark at byte 160 (entry 7): target 6 is marked, in a run of 5 targets"},
    {"a_target_off_the_screen", run_start() + entry_of_mark(guided_target_mark(0, 2, 320, 20)),
     "target 2 is marked at (320, 20), off the 320 x 240 screen"},
    {"the_first_target_shown_late",
     guided_header + entry_of_mark(guided_run_mark(0, 5, 20000, 8)) +
         entry_of_mark(guided_target_mark(5, 1, 20, 20)),
     "target 1 is marked at 5 us, not with the run's mark (0)"},
    {"a_judged_mark_before_the_last_target",
     first_target_taken() + entry_of_mark(guided_judged_mark(300000, false)),
     "run.tps: the mark at byte 424 (entry 18): the judged mark comes after target 2 of 5"},
    {"a_mark_after_the_judged_mark",
     whole_run(0, true) + entry_of_mark(guided_target_mark(2000000, 5, 160, 120)),
     "a target's mark comes after the judged mark, after which touchtargets writes only "
     "records"},
    {"a_second_judged_mark", whole_run(0, true) + entry_of_mark(guided_judged_mark(2000000, true)),
     "the judged mark comes after the judged mark"},
};

class guided_refusals : public testing::TestWithParam<refusal_case>
{
};

TEST_P(guided_refusals, say_what_and_where)
{
    const refusal_case &c = GetParam();
    guided_run run;
    std::string error;
    EXPECT_LT(read_through(c.data, run, error), 0);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(cases, guided_refusals, testing::ValuesIn(refusal_cases),
                         [](const testing::TestParamInfo<refusal_case> &info) {
                             return std::string(info.param.what);
                         });

// Each field of the run's mark at the ends of what touchtargets lets it be
// is read, and the run judged by it.
struct limit_case {
    const char *what;
    int targets;
    long long target_ms;
    double max_error_px;
};

class guided_limits : public testing::TestWithParam<limit_case>
{
};

TEST_P(guided_limits, are_read)
{
    const limit_case &c = GetParam();
    guided_run run;
    std::string error;
    EXPECT_EQ(read_through(run_start(c.targets, c.target_ms, c.max_error_px), run, error), 0)
        << error;
}

const limit_case limit_cases[] = {
    {"nine_targets", 9, 20000, 8},      {"no_error_at_all", 5, 20000, 0},
    {"an_error_of_400", 5, 20000, 400}, {"a_tenth_of_a_second", 5, 100, 8},
    {"an_hour", 5, 3600000, 8},
};

INSTANTIATE_TEST_SUITE_P(cases, guided_limits, testing::ValuesIn(limit_cases),
                         [](const testing::TestParamInfo<limit_case> &info) {
                             return std::string(info.param.what);
                         });

// --- the replay, judged at the judged mark ---

TEST(guided_recording, is_judged_at_its_judged_mark_and_not_by_the_tap_after_it)
{
    // Every target's time runs out with no press and no pen-up: the utility
    // takes no offsets. The tap that leaves the result screen comes after
    // the judged mark, with a pen-up far from raw (200, 200): replayed, it
    // would make offsets the run never had.
    std::string run_alone = run_start(5, 1000, 8);
    for (int t = 2; t <= 5; ++t)
        run_alone += entry_of_mark(guided_target_mark(
            (t - 1) * 1000000LL, t, five_targets[t - 1][0], five_targets[t - 1][1]));
    run_alone += entry_of_mark(guided_judged_mark(5000000, false));
    std::string tapped = run_alone;
    for (int r = 0; r < 12; ++r)
        tapped += entry_of_record(5100000 + r * 10000, 400, 2000, 2000);
    tapped += entry_of_record(5300000, 0, 1500, 1500);

    guided_run alone, with_tap;
    std::string error;
    int records = 0;
    ASSERT_EQ(read_through(run_alone, alone, error), 0) << error;
    ASSERT_EQ(read_through(tapped, with_tap, error, &records), 0) << error;
    EXPECT_EQ(records, 13) << "the tap's records are records of the recording";
    guided_verdict judged_alone = judge_guided_run(alone), judged = judge_guided_run(with_tap);
    ASSERT_TRUE(judged.given) << judged.why;
    EXPECT_FALSE(judged.pass);
    // Not one record in the run: the driver or the cable, one finding.
    EXPECT_EQ(judged.reasons, "no_records");
    EXPECT_EQ(judged.reasons, judged_alone.reasons);
}

// Every target's time (20 s) runs out in turn, the judged mark at `judged_s`.
std::string timed_out_run(long long judged_us)
{
    std::string data = run_start();
    for (int t = 2; t <= 5; ++t)
        data += entry_of_mark(guided_target_mark((t - 1) * 20000000LL, t, five_targets[t - 1][0],
                                                 five_targets[t - 1][1]));
    return data + entry_of_mark(guided_judged_mark(judged_us, false));
}

TEST(guided_recording, a_mark_the_rules_do_not_bear_out_leaves_the_run_without_a_verdict)
{
    struct {
        std::string data, why;
    } cases[] = {
        // Target 2 marked as shown at 0.1 s, while the rules still wait for
        // a press on target 1 for 20 s.
        {run_start() + entry_of_mark(guided_target_mark(100000, 2, 299, 20)),
         "the mark at byte 64: target 2 is marked as shown at 0.100 s, but the rules show "
         "target 1 then"},
        // Judged at 99.999 s, while target 5 waits until 100 s.
        {timed_out_run(99999000), "the mark at byte 160: the run is marked as judged at 99.999 s, "
                                  "but the rules show target 5 then"},
        {timed_out_run(100000000), ""},
    };
    for (const auto &c : cases) {
        guided_run run;
        std::string error;
        ASSERT_EQ(read_through(c.data, run, error), 0) << error;
        guided_verdict verdict = judge_guided_run(run);
        EXPECT_EQ(verdict.given, c.why.empty()) << verdict.why;
        EXPECT_EQ(verdict.why,
                  c.why.empty() ? ""
                                : "it is not a guided run as touchtargets records one: " + c.why);
    }
}

// --- the verdict stats gives ---

// stats of `data` as text or JSON.
std::string stats_of(const std::string &data, bool json)
{
    recording_reader reader;
    std::string error;
    EXPECT_TRUE(open_recording_data(data, "run.tps", 10000, reader, error)) << error;
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    figure_settings settings;
    EXPECT_TRUE(write_stats(reader, settings, json, "run.tps", out, error)) << error;
    fclose(out);
    std::string report(text, size);
    free(text);
    return report;
}

struct verdict_case {
    const char *what;
    std::string data;
    std::vector<std::string> text; // lines the table holds
    std::vector<std::string> json; // fields the object holds
};

void PrintTo(const verdict_case &c, std::ostream *out)
{
    *out << c.what;
}

class guided_stats : public testing::TestWithParam<verdict_case>
{
};

TEST_P(guided_stats, give_the_guided_verdict_and_say_so)
{
    const verdict_case &c = GetParam();
    const std::string text = stats_of(c.data, false), json = stats_of(c.data, true);
    for (const std::string &line : c.text)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string &field : c.json)
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
}

const verdict_case verdict_cases[] = {
    {"a_run_on_target",
     whole_run(0, true),
     {"run.tps: a guided run (touchtargets --output)\n",
      "  verdict          PASS by the guided test's rules\n", "  panel verdict    PASS\n"},
     {"\"verdict\": \"pass\",", "\"judged_by\": \"the guided test\","}},
    // Steady presses 20 px right of every target: nothing wrong with the
    // records as a panel's, but every target is too far off.
    {"a_run_off_target",
     whole_run(20, false),
     {"  verdict          FAIL by the guided test's rules: offset; too_far (target 1);",
      "  panel verdict    PASS\n"},
     {"\"verdict\": \"fail\",", "\"judged_by\": \"the guided test\",",
      "\"panel_verdict\": \"pass\","}},
    {"a_run_without_a_verdict",
     first_target_taken(),
     {"  guided test      the guided test ended after 1 of 5 targets"},
     {"\"judged_by\": \"the panel\","}},
};

INSTANTIATE_TEST_SUITE_P(cases, guided_stats, testing::ValuesIn(verdict_cases),
                         [](const testing::TestParamInfo<verdict_case> &info) {
                             return std::string(info.param.what);
                         });

} // namespace
