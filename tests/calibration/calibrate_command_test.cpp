// touchpanel calibrate and touchtargets --calibration as a user runs them:
// what they write and where, what they refuse and how they end, and tslib
// itself (Debian's libts-bin) reading the measured presses through the
// pointercal written, with its waveshare raw module and linear filter.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "calibration.h"
#include "calibration_runs.h"
#include "command_runner.h"
#include "targets_run.h"

namespace
{

const std::string touchpanel = TOUCHPANEL_BINARY;

class calibrate_command : public testing::Test
{
  protected:
    std::string folder;
    void SetUp() override
    {
        folder = make_scratch_folder("calibrate");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        remove_folder(folder);
    }
    // Keeps the guided run of `fault` as touchtargets --output keeps it.
    std::string kept_run(panel_fault fault, int pressed = 5, const std::string &name = "run.tps")
    {
        const std::string path = folder + "/" + name;
        write_whole_file(path, guided_recording(fault, 8, pressed));
        return path;
    }
};

TEST_F(calibrate_command, writes_each_form_to_standard_output_and_the_check_to_standard_error)
{
    const panel_fault faults[] = {healthy, swapped, x_reversed, y_reversed, shifted, narrow};
    for (panel_fault fault : faults)
        for (int f = 0; f < calibration_format_count; ++f) {
            SCOPED_TRACE(std::string(calibration_format_names[f]) + ", fault " +
                         std::to_string((int)fault));
            const std::string run = kept_run(fault);
            command_result done = run_command(
                {touchpanel, "calibrate", run, "--format", calibration_format_names[f]});
            ASSERT_EQ(done.status, 0) << done.errors;
            calibration expected =
                make_calibration((calibration_format)f, recorded_results(fault), device_range(), 8);
            EXPECT_EQ(done.output, expected.text);
            EXPECT_EQ(done.errors.find("touchpanel calibrate: " + run + ": the calibration for " +
                                       calibration_format_names[f] +
                                       " is written to standard output\n"),
                      0u)
                << done.errors;
            EXPECT_NE(done.errors.find(calibration_check_text(expected)), std::string::npos)
                << done.errors;
        }
}

TEST_F(calibrate_command, takes_the_device_range_for_the_forms_that_normalise)
{
    const std::string run = kept_run(healthy);
    command_result done = run_command({touchpanel, "calibrate", run, "--format", "libinput",
                                       "--device-range", "100:4000,150:3999"});
    ASSERT_EQ(done.status, 0) << done.errors;
    device_range range{100, 4000, 150, 3999};
    EXPECT_EQ(done.output,
              make_calibration(calibration_libinput, recorded_results(healthy), range, 8).text);
    EXPECT_NE(
        done.output,
        make_calibration(calibration_libinput, recorded_results(healthy), device_range(), 8).text);
}

TEST_F(calibrate_command, never_replaces_a_file_unless_forced)
{
    const std::string run = kept_run(swapped), target = folder + "/pointercal";
    write_whole_file(target, "kept\n");
    command_result refused =
        run_command({touchpanel, "calibrate", run, "--format", "tslib", "--output", target});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("--force"), std::string::npos) << refused.errors;
    EXPECT_EQ(read_whole_file(target), "kept\n");

    command_result forced = run_command(
        {touchpanel, "calibrate", run, "--format", "tslib", "--output", target, "--force"});
    ASSERT_EQ(forced.status, 0) << forced.errors;
    calibration expected =
        make_calibration(calibration_tslib, recorded_results(swapped), device_range(), 8);
    EXPECT_EQ(read_whole_file(target), expected.text);
    // The calibration went to the file: the check goes to standard output.
    EXPECT_EQ(forced.output, run + ": the calibration for tslib is saved in " + target + "\n" +
                                 calibration_check_text(expected));
    EXPECT_EQ(forced.errors, "");
    std::vector<std::string> entries = folder_entries(folder);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"pointercal", "run.tps"}));
}

TEST_F(calibrate_command, refuses_what_it_cannot_trust_and_writes_nothing)
{
    const std::string target = folder + "/out";
    // Three targets reached of five.
    command_result few = run_command({touchpanel, "calibrate", kept_run(healthy, 3), "--format",
                                      "libinput", "--output", target});
    EXPECT_EQ(few.status, 1);
    EXPECT_NE(few.errors.find("no calibration for libinput: only 3 of the 5 targets were reached"),
              std::string::npos)
        << few.errors;
    EXPECT_FALSE(file_exists(target));

    // A limit the evdev driver's whole numbers cannot keep.
    calibration tight =
        make_calibration(calibration_xorg, recorded_results(narrow), device_range(), 0.05);
    ASSERT_EQ(tight.status, calibration_too_far) << "the fixture no longer leaves an error";
    command_result far = run_command({touchpanel, "calibrate", kept_run(narrow), "--format", "xorg",
                                      "--max-error-px", "0.05", "--output", target});
    EXPECT_EQ(far.status, 3);
    EXPECT_NE(far.errors.find("more than the limit of 0.05 px"), std::string::npos) << far.errors;
    EXPECT_NE(far.errors.find("applied back by the X evdev driver"), std::string::npos);
    EXPECT_FALSE(file_exists(target));
}

TEST_F(calibrate_command, speaks_the_usual_conventions)
{
    const std::string run = kept_run(healthy);
    struct {
        std::vector<std::string> words;
        int status;
        std::string says;
    } rows[] = {
        {{"--format", "weston"}, 2, "no calibration format 'weston': give tslib, libinput, xorg, "},
        {{}, 2, "give the form to write with --format"},
        {{"--format", "xorg", "--device-range", "0:4095"}, 2, "bad --device-range '0:4095'"},
        {{"--format", "xorg", "--max-error-px", "-1"}, 2, "bad --max-error-px"},
    };
    for (const auto &row : rows) {
        std::vector<std::string> words = {touchpanel, "calibrate", run};
        words.insert(words.end(), row.words.begin(), row.words.end());
        command_result done = run_command(words);
        EXPECT_EQ(done.status, row.status) << done.errors;
        EXPECT_NE(done.errors.find("touchpanel calibrate: " + row.says), std::string::npos)
            << done.errors;
        EXPECT_EQ(done.output, "");
    }
    // A recording of the panel alone has no targets.
    const std::string plain = folder + "/plain.bin";
    write_whole_file(plain, std::string(16, '\0'));
    command_result none = run_command({touchpanel, "calibrate", plain, "--format", "tslib"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.errors.find("is no guided run"), std::string::npos) << none.errors;
}

// --- tslib itself ---------------------------------------------------------------

const char ts_print[] = "/usr/bin/ts_print";
const char waveshare_module[] = "/usr/lib/" TOUCHTEST_MULTIARCH "/ts0/waveshare.so";

// The waveshare raw module's records: 6 bytes each, the pressure in byte 1,
// x and y big-endian in bytes 2 to 5.
std::string waveshare_records(const std::vector<target_result> &results)
{
    std::string bytes;
    for (const target_result &r : results)
        if (r.reached)
            bytes += std::string{(char)0xaa,           1,
                                 (char)(r.raw.x >> 8), (char)(r.raw.x & 0xff),
                                 (char)(r.raw.y >> 8), (char)(r.raw.y & 0xff)};
    return bytes;
}

TEST_F(calibrate_command, puts_every_target_within_a_pixel_through_tslib_itself)
{
    if (access(ts_print, X_OK) != 0 || access(waveshare_module, R_OK) != 0)
        GTEST_SKIP() << "no tslib here (" << ts_print << ", " << waveshare_module
                     << "): scripts/install-deps installs libts-bin";
    const std::string conf = folder + "/ts.conf";
    write_whole_file(conf, "module_raw waveshare len=6\nmodule linear\n");
    const panel_fault faults[] = {healthy, swapped, x_reversed, y_reversed,
                                  shifted, narrow,  dead_corner};
    for (panel_fault fault : faults) {
        SCOPED_TRACE("fault " + std::to_string((int)fault));
        const std::string pointercal = folder + "/pointercal", presses = folder + "/presses";
        command_result made = run_command({touchpanel, "calibrate", kept_run(fault), "--format",
                                           "tslib", "--output", pointercal, "--force"});
        ASSERT_EQ(made.status, 0) << made.errors;
        const std::vector<target_result> results = recorded_results(fault);
        write_whole_file(presses, waveshare_records(results));
        // ts_print reads to the end of the file, then ends on the failed read.
        command_result read =
            run_command({ts_print}, 30000,
                        {"TSLIB_CONFFILE=" + conf, "TSLIB_CALIBFILE=" + pointercal,
                         "TSLIB_TSDEVICE=" + presses});
        ASSERT_TRUE(read.finished);
        std::istringstream lines(read.output);
        std::string stamp;
        long x, y, pressure;
        size_t seen = 0;
        for (const target_result &r : results) {
            if (!r.reached)
                continue;
            ASSERT_TRUE(lines >> stamp >> x >> y >> pressure)
                << "tslib gave " << seen << " samples:\n"
                << read.output << read.errors;
            EXPECT_LE(hypot(x - r.target.x, y - r.target.y), 1)
                << "target (" << r.target.x << ", " << r.target.y << ") by tslib at (" << x << ", "
                << y << ") with " << read_whole_file(pointercal);
            ++seen;
        }
        EXPECT_FALSE(lines >> stamp) << "more samples than presses:\n" << read.output;
    }
}

// --- touchtargets --calibration -------------------------------------------------

const raw_point origin_pen_up = {200, 200};

class touchtargets_calibration : public e2e_test
{
  protected:
    std::string where;
    void SetUp() override
    {
        e2e_test::SetUp();
        where = make_scratch_folder("calibration");
        ASSERT_FALSE(where.empty());
    }
    void TearDown() override
    {
        e2e_test::TearDown();
        remove_folder(where);
    }
    void run_healthy(const std::vector<std::string> &arguments)
    {
        std::string error;
        ASSERT_TRUE(start_touchtargets(options, arguments, &devices, run, error)) << error;
        // Each press once the one before is taken: a press that came within
        // the bounce window of the last lift would go on with it.
        const std::vector<screen_point> targets = target_layout(5);
        for (size_t t = 0; t < targets.size(); ++t) {
            write_records(devices, still_press(ideal_reading(targets[t]), 12, origin_pen_up));
            ASSERT_TRUE(output_holds(run, "target " + std::to_string(t + 1) + " of 5 at"));
        }
    }
    void tap_and_wait()
    {
        write_records(devices, still_press({2075, 2075}, 3, origin_pen_up));
        ASSERT_TRUE(wait_for_exit(run)) << "the run did not end";
    }
};

TEST_F(touchtargets_calibration, writes_the_file_after_the_run_and_the_check_after_the_result)
{
    const std::string file = where + "/pointercal", kept = where + "/run.tps";
    ASSERT_NO_FATAL_FAILURE(run_healthy({"--calibration", "tslib=" + file, "--output", kept}));
    ASSERT_TRUE(output_holds(run, "applied back by tslib's linear filter (whole pixels):\n"));
    ASSERT_TRUE(errors_hold(run, "touchtargets: the calibration for tslib is saved in " + file));
    ASSERT_NO_FATAL_FAILURE(tap_and_wait());
    EXPECT_EQ(run.exit_status, 0) << standard_error(run);
    const std::string output = standard_output(run);
    EXPECT_LT(output.find("verdict: PASS\n"), output.find("applied back by"));
    std::istringstream written(read_whole_file(file));
    long a[9];
    for (long &n : a)
        ASSERT_TRUE(written >> n) << read_whole_file(file);
    EXPECT_EQ(a[6], 65536);
    EXPECT_EQ(a[7], 320);
    EXPECT_EQ(a[8], 240);
    EXPECT_NE(output.find("the largest error left is 0.0 px"), std::string::npos) << output;
    // The run kept and made into a calibration at a desk gives the same.
    command_result again = run_command({touchpanel, "calibrate", kept, "--format", "tslib"});
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.output, read_whole_file(file));
}

TEST_F(touchtargets_calibration, without_a_file_puts_the_calibration_after_the_result)
{
    ASSERT_NO_FATAL_FAILURE(run_healthy({"--calibration=devicetree"}));
    ASSERT_TRUE(output_holds(run, "applied back by the kernel, then libinput"));
    ASSERT_NO_FATAL_FAILURE(tap_and_wait());
    EXPECT_EQ(run.exit_status, 0) << standard_error(run);
    const std::string output = standard_output(run);
    EXPECT_LT(output.find("verdict: PASS\n"), output.find("touchscreen-min-x = <"));
    EXPECT_NE(output.find("touchscreen-inverted-y;\n"), std::string::npos) << output;
    EXPECT_TRUE(folder_entries(where).empty());
}

TEST_F(touchtargets_calibration, a_refused_calibration_ends_the_run_with_status_1)
{
    const std::string file = where + "/pointercal";
    std::string error;
    ASSERT_TRUE(start_touchtargets(
        options, {"--calibration", "tslib=" + file, "--target-seconds", "1"}, &devices, run, error))
        << error;
    // The first three crosses pressed; the last two run out.
    const std::vector<screen_point> targets = target_layout(5);
    for (size_t t = 0; t < 3; ++t)
        ASSERT_TRUE(press_answered(run, devices,
                                   still_press(ideal_reading(targets[t]), 12, origin_pen_up), t,
                                   targets.size()));
    ASSERT_TRUE(output_holds(run, "verdict: FAIL\n", 10000));
    ASSERT_TRUE(errors_hold(run, "touchtargets: no calibration for tslib: only 3 of the 5 targets "
                                 "were reached"));
    ASSERT_NO_FATAL_FAILURE(tap_and_wait());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(folder_entries(where).empty());
}

TEST_F(touchtargets_calibration, refuses_before_the_run_what_it_could_not_write_after_it)
{
    const std::string file = where + "/pointercal";
    write_whole_file(file, "kept\n");
    struct {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    } rows[] = {
        {{"--calibration", "tslib=" + file}, 1, "--force"},
        {{"--calibration", "weston"}, 2, "--calibration takes tslib, libinput, xorg"},
        {{"--calibration", "tslib", "--json"}, 2, "--json takes the whole of standard output"},
        {{"--calibration", "tslib=-", "--output", "-"}, 2, "cannot both go to standard output"},
        {{"--calibration", "xorg", "--device-range", "1:0,0:1"}, 2, "bad --device-range"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.arguments[1]);
        std::string error;
        ASSERT_TRUE(start_touchtargets(options, row.arguments, &devices, run, error)) << error;
        ASSERT_TRUE(wait_for_exit(run));
        EXPECT_EQ(run.exit_status, row.status);
        EXPECT_NE(standard_error(run).find(row.says), std::string::npos) << standard_error(run);
        EXPECT_EQ(read_whole_file(file), "kept\n");
    }
}

} // namespace
