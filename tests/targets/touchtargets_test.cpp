// touchtargets end to end: the real program in its sandbox against the
// stand-in panel and buttons, pressed in turn as a technician presses each
// cross; what it shows (the cross's pixels exactly, the text by its
// rendering), what it writes and how it ends.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "case_name.h"
#include "command_runner.h"
#include "ending_signals.h"
#include "panel_model.h"
#include "rgb_image.h"
#include "scratch_folder_test.h"
#include "targets_run.h"
#include "x11_capture.h"

namespace
{

// The pen-up record carries a reading of its own, and the program judges it: the panels and
// kept_json_runs tests pass other values than this one to bring out offset findings.
const raw_point origin_pen_up = {200, 200}; // takes offsets (0, 0)
// A failing verdict and an early end have different statuses: 3 means the test was done and the
// panel failed it, 1 that it was not finished or could not start.
const int status_pass = 0, status_fail = 3, status_early = 1, status_usage = 2;

// The start of a progress line, up to where the outcome follows. For t 0 of five targets with the
// first at (20, 20) it is "target 1 of 5 at (20, 20): ". The number and place keep a wait from
// being met by another target's line.
std::string target_words(const std::vector<screen_point> &targets, size_t t)
{
    return "target " + std::to_string(t + 1) + " of " + std::to_string(targets.size()) + " at (" +
           std::to_string(targets[t].x) + ", " + std::to_string(targets[t].y) + "): ";
}

// The line above the countdown, counted from 1: t 0 of 5 gives "touch the cross and lift: 1 of 5".
std::string prompt(const char *ask, size_t t, size_t count)
{
    return std::string(ask) + ": " + std::to_string(t + 1) + " of " + std::to_string(count);
}

// The helpers work on the options, devices, run and display that the fixture holds for one test.
// An ASSERT in a helper returns from that helper alone, so the tests wrap these calls in
// ASSERT_NO_FATAL_FAILURE to stop as well.
class touchtargets : public e2e_test
{
  protected:
    // Takes the options as they stand at the call, so a test that changes them does so first.
    // Tests that look at the screen call with_display before this.
    void start_targets(const std::vector<std::string> &arguments)
    {
        std::string error;
        ASSERT_TRUE(start_touchtargets(options, arguments, &devices, run, error)) << error;
    }

    // Presses target `t` as `fault`'s panel gives it, and waits for the
    // line that says it was taken, or given up where the panel gives nothing.
    void press_in_turn(panel_fault fault, raw_point pen_up,
                       const std::vector<screen_point> &targets, size_t t)
    {
        raw_point raw;
        // A fault that gives no reading here means nothing is written: the program must give the
        // cross up by itself. Cases with such a fault pass a short --target-seconds so that this
        // comes within the wait.
        if (!panel_reading(fault, targets[t], raw)) {
            ASSERT_TRUE(output_holds(run, target_words(targets, t) + "not reached"));
            return;
        }
        // 14 records with the pen down are more than the 10 a cross needs; the pen-up comes after
        // them. The wait that follows also holds back the next press, which could otherwise be
        // joined to this one as a bounce.
        write_records(devices, still_press(raw, 14, pen_up));
        ASSERT_TRUE(output_holds(run, target_words(targets, t) + "raw (" + std::to_string(raw.x) +
                                          ", " + std::to_string(raw.y) + ")"));
    }

    // Presses in the layout's order, which is the order the crosses are shown in. It stops at the
    // first failure, since later presses would then land on the wrong cross.
    void press_all(panel_fault fault, raw_point pen_up, const std::vector<screen_point> &targets)
    {
        for (size_t t = 0; t < targets.size(); ++t)
            ASSERT_NO_FATAL_FAILURE(press_in_turn(fault, pen_up, targets, t));
    }

    // Holds the pen down on the first cross (of 5) past its time, until the
    // run says `said` of it; the cross of `waiting` then asks to lift the
    // pen first, and once it is lifted, `after_lift`.
    void hold_past_its_time(const std::vector<screen_point> &targets, const std::string &said,
                            size_t waiting, const char *after_lift)
    {
        // Sends pen-down records until it is stopped, so the program sees a pen that stays on the
        // cross and not a panel that fell silent.
        held_record_stream stream(devices.touch.fd, sample_of(400, 435, 3638));
        ASSERT_TRUE(output_holds(run, target_words(targets, 0) + said));
        // The last argument bounds the countdown at 2 s, so the run must have been started with
        // --target-seconds 2.
        EXPECT_TRUE(screen_shows_target(xvfb.display, targets[waiting],
                                        prompt("lift the pen first", waiting, 5), default_wait_ms,
                                        false, 2));
        // The stream has to stop before the pen-up is written: one more pen-down record after it
        // would put the pen back on the screen.
        stream.stop();
        write_records(devices, {sample_of(0, 200, 200)});
        EXPECT_TRUE(screen_shows_target(xvfb.display, targets[waiting],
                                        prompt(after_lift, waiting, 5), default_wait_ms, false, 2));
    }

    // A tap on the result screen ends the run.
    void tap()
    {
        // To be called once the verdict is out; earlier, the records would count as a press on a
        // cross. Three records do here, though a cross needs 10.
        write_records(devices, still_press({2075, 2075}, 3, origin_pen_up));
    }

    // The run, already over, ended early with `message` at the start of its
    // standard error.
    void expect_early_end_saying(const std::string &message)
    {
        // The exit status is there to read only after wait_for_exit, so callers wait first.
        EXPECT_EQ(run.exit_status, status_early);
        // Position 0 means the message opens standard error. More text may follow it, but a
        // warning ahead of it fails the check.
        EXPECT_EQ(standard_error(run).find(message), 0u) << standard_error(run);
    }
};

// --- A table of panels -------------------------------------------------------

struct panel_case {
    // Becomes the test's name through case_name, so it keeps to letters, digits and underscores,
    // as GoogleTest demands.
    const char *what;
    panel_fault fault;
    // What the pen-up record reads, apart from the fault: a healthy panel can still be failed for
    // this alone.
    raw_point pen_up;
    std::vector<std::string> arguments;
    // The exit status expected; the test also derives the verdict's word and colour from it.
    int status;
    std::vector<std::string> findings; // "severity code:" as the table has them
    std::string screen_line;           // a line of the result screen, or empty
    std::string failing_line;          // a line of it in red, marked, or empty
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes. The other case types below have one for the same reason.
void PrintTo(const panel_case &c, std::ostream *out)
{
    *out << c.what;
}

// The faulty panels each expect one finding, which keeps one fault from hiding behind another. The
// dead corner runs with 1 s a target because that cross has to time out. In the pen-up case the
// presses are healthy and the lift at (800, 700) alone earns the finding.
const panel_case panel_cases[] = {
    {"healthy", healthy, origin_pen_up, {}, status_pass, {}, "1  (20, 20)  0.0 px", ""},
    {"swapped", swapped, origin_pen_up, {}, status_fail, {"fail axes_swapped:"}, "", ""},
    {"x_inverted", x_reversed, origin_pen_up, {}, status_fail, {"fail x_inverted:"}, "", ""},
    {"y_inverted", y_reversed, origin_pen_up, {}, status_fail, {"fail y_inverted:"}, "", ""},
    {"constant_offset", shifted, origin_pen_up, {}, status_fail, {"fail offset:"}, "", ""},
    {"narrow_range",
     narrow,
     origin_pen_up,
     {},
     status_fail,
     {"fail scale:"},
     "",
     "! scale: the errors grow toward the edges: x is shown at"},
    {"a_corner_that_never_answers",
     dead_corner,
     origin_pen_up,
     {"--target-seconds", "1"},
     status_fail,
     {"fail not_reached:"},
     "",
     "3  (299, 219)  not reached"},
    {"pen_up_far_from_the_origin",
     healthy,
     {800, 700},
     {},
     status_fail,
     {"fail large_offset:"},
     "",
     ""},
    {"nine_targets_healthy",
     healthy,
     origin_pen_up,
     {"--targets", "9"},
     status_pass,
     {},
     "9  (299, 219)  0.0 px",
     ""},
};

class panels : public touchtargets, public testing::WithParamInterface<panel_case>
{
};

// Runs a whole test on one panel and checks the verdict in four places: the printed report, the
// result screen, the exit status and the findings. The screen is looked at before the tap, since
// the tap ends the program.
TEST_P(panels, are_judged_as_their_fault_and_the_result_shown)
{
    const panel_case &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start_targets(c.arguments));
    // The number of crosses has to match what the program was told. The option's name is compared
    // too, because --target-seconds 1 is also two words and leaves the layout at 5.
    std::vector<screen_point> targets =
        target_layout(c.arguments.size() == 2 && c.arguments[0] == "--targets" ? 9 : 5);
    ASSERT_NO_FATAL_FAILURE(press_all(c.fault, c.pen_up, targets));

    bool pass = c.status == status_pass;
    ASSERT_TRUE(output_holds(run, pass ? "verdict: PASS\n" : "verdict: FAIL\n"));
    // The verdict is in large type, green (0, 128, 0) for PASS and red (192, 0, 0) for FAIL. The
    // colour is part of the match, so a PASS drawn in red would not be found.
    std::vector<shown_line> lines = {pass ? shown_line{"PASS", 40, 0, 128, 0}
                                          : shown_line{"FAIL", 40, 192, 0, 0},
                                     {"tap, or press button 8, to end", 12, 0, 0, 0}};
    if (!c.screen_line.empty())
        lines.push_back(shown_line{c.screen_line, 12, 0, 0, 0});
    if (!c.failing_line.empty())
        lines.push_back(shown_line{c.failing_line, 12, 192, 0, 0});
    // No case changes --max-error-px, so the limit on the screen is the same for the whole table.
    lines.push_back(shown_line{"each cross within 8 px to pass", 12, 0, 0, 0});
    // An EXPECT, so that a wrong screen still lets the run be ended and the rest be checked.
    EXPECT_TRUE(screen_shows_lines(xvfb.display, lines));
    tap();
    ASSERT_TRUE(wait_for_exit(run)) << "a tap on the result screen did not end the run";
    EXPECT_EQ(run.exit_status, c.status);
    std::string output = standard_output(run);
    // A pass must say that there are no findings; leaving the list out is not enough.
    if (c.findings.empty()) {
        EXPECT_NE(output.find("findings: none\n"), std::string::npos) << output;
    }
    // The two spaces are the report's indent in front of a finding, so the code is matched at the
    // start of its entry.
    for (const std::string &f : c.findings)
        EXPECT_NE(output.find("  " + f), std::string::npos) << output;
    EXPECT_EQ(standard_error(run), "");
}

INSTANTIATE_TEST_SUITE_P(faults, panels, testing::ValuesIn(panel_cases),
                         case_name<panel_case>{&panel_case::what});

// --- The screens ---------------------------------------------------------------

TEST_F(touchtargets, shows_each_cross_of_the_grid_at_its_place_in_turn)
{
    // The nine-target grid is used since it has the more places to show.
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start_targets({"--targets", "9"}));
    std::vector<screen_point> targets = target_layout(9);
    // The screen is checked before each press, which proves that the cross waits for its press and
    // that the one before it is gone: screen_shows_target accepts no other mark on the screen.
    for (size_t t = 0; t < targets.size(); ++t) {
        ASSERT_TRUE(screen_shows_target(xvfb.display, targets[t],
                                        prompt("touch the cross and lift", t, 9)));
        ASSERT_NO_FATAL_FAILURE(press_in_turn(healthy, origin_pen_up, targets, t));
    }
    ASSERT_TRUE(output_holds(run, "verdict: PASS\n"));
}

// Two presses are refused for different reasons, and the same cross must then still be taken. Each
// answer is awaited in the output before the next press, so the presses stay separate.
TEST_F(touchtargets, asks_again_after_a_shaky_or_short_press)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start_targets({}));
    std::vector<screen_point> targets = target_layout(5);
    raw_point first = ideal_reading(targets[0]);
    // The reading moves during this press, so it has no single place to measure, however many
    // records it has.
    write_records(devices, sliding_press(first, 30, origin_pen_up));
    ASSERT_TRUE(output_holds(run, target_words(targets, 0) + "the press moved"));
    EXPECT_TRUE(screen_shows_target(xvfb.display, targets[0], prompt("hold still", 0, 5)));
    // Still, but with 5 records of the 10 needed: the refusal must name the length and the prompt
    // must change to match.
    write_records(devices, still_press(first, 5, origin_pen_up));
    ASSERT_TRUE(output_holds(run, target_words(targets, 0) +
                                      "the press had 5 records (10 needed), asking again"));
    EXPECT_TRUE(screen_shows_target(xvfb.display, targets[0],
                                    prompt("hold the pen on the cross longer", 0, 5)));
    // Target 0 once more: neither refusal may have moved the run on to the second cross.
    ASSERT_NO_FATAL_FAILURE(press_in_turn(healthy, origin_pen_up, targets, 0));
    EXPECT_TRUE(
        screen_shows_target(xvfb.display, targets[1], prompt("touch the cross and lift", 1, 5)));
    // Starts at 1 because the first cross has just been taken.
    for (size_t t = 1; t < targets.size(); ++t)
        ASSERT_NO_FATAL_FAILURE(press_in_turn(healthy, origin_pen_up, targets, t));
    ASSERT_TRUE(output_holds(run, "verdict: PASS\n"));
    tap();
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, status_pass);
}

// --- Quits at every stage --------------------------------------------------------

struct quit_way {
    const char *what;
    // One signature for all the ways to quit: each gets the panel, the run and the display, and
    // leaves unused what it does not need.
    std::function<void(stand_in_devices &, utility_run &, const std::string &display)> quit;
    const char *named; // how the early end names it
};

// A signal, sent as a launcher, a console or a closed pipe sends it; the
// early end names it.
quit_way signal_quit(const ending_signal &s)
{
    // Copied out so that the lambda holds the number itself and not a reference to s, which need
    // not live as long as the test's parameter.
    const int number = s.number;
    return {s.what,
            [number](stand_in_devices &, utility_run &run, const std::string &) {
                // A failed ASSERT leaves just this lambda; the test goes on and then reports that
                // the run did not end.
                ASSERT_EQ(kill(run.utility_pid, number), 0);
            },
            s.named};
}

// Each of the signals, the window's close and button 8.
std::vector<quit_way> quit_ways()
{
    // The signals come from the shared table, so a signal added there is tested here at each stage
    // without a change.
    std::vector<quit_way> ways;
    for (const ending_signal &s : ending_signals)
        ways.push_back(signal_quit(s));
    ways.push_back({"window_close",
                    [](stand_in_devices &, utility_run &, const std::string &display) {
                        std::string error;
                        // At least one window must have taken the request. With none, the wait
                        // that follows would fail without telling why.
                        ASSERT_GE(close_windows(display, error), 1)
                            << "no window offered WM_DELETE_WINDOW " << error;
                    },
                    "the window's close"});
    ways.push_back({"button_8",
                    [](stand_in_devices &devices, utility_run &, const std::string &) {
                        // The press alone is sent, with no release after it: the program has to
                        // act on the button going down.
                        write_button(devices, 8, true);
                    },
                    "button 8"});
    return ways;
}

void PrintTo(const quit_way &c, std::ostream *out)
{
    *out << c.what;
}

// The points where the program waits for different things: the first touch, the lift of a held
// pen, the rest of a begun press, and the tap that closes the result.
enum class stage { first_target, held_press_streaming, pen_down_on_second, result_screen };

struct stage_case {
    const char *what;
    stage when;
};

const stage_case stages[] = {
    {"first_target_of_a_silent_panel", stage::first_target},
    {"press_held_on_a_streaming_panel", stage::held_press_streaming},
    {"pen_down_on_the_second_target", stage::pen_down_on_second},
    {"result_screen", stage::result_screen},
};

void PrintTo(const stage_case &c, std::ostream *out)
{
    *out << c.what;
}

// The parameter is a pair, so each way to quit is run at each of the four stages.
class quits : public touchtargets,
              public testing::WithParamInterface<std::tuple<quit_way, stage_case>>
{
};

// Brings the run to the wanted stage, quits it, and checks how it ended. The switch waits for a
// sign of each stage before it leaves, or the quit could arrive while the program was still on its
// way there.
TEST_P(quits, end_the_run_at_every_stage_whatever_the_panel_does)
{
    const quit_way &way = std::get<0>(GetParam());
    const stage when = std::get<1>(GetParam()).when;
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start_targets({}));
    std::vector<screen_point> targets = target_layout(5);
    // Declared outside the switch so that the records keep coming during the quit; a stream local
    // to its case would stop at the break, and the busy panel would go untested.
    std::unique_ptr<held_record_stream> stream;
    // How many crosses the early end must report; the stage with a second cross changes it.
    const char *taken = "0 of 5";
    switch (when) {
    case stage::first_target:
        ASSERT_TRUE(screen_shows_target(xvfb.display, targets[0],
                                        prompt("touch the cross and lift", 0, 5)));
        break;
    case stage::held_press_streaming:
        stream.reset(new held_record_stream(devices.touch.fd, sample_of(400, 435, 3638)));
        // The press is being taken: the cross is thick and blue.
        ASSERT_TRUE(screen_shows_target(xvfb.display, targets[0],
                                        prompt("hold still, then lift", 0, 5), default_wait_ms,
                                        true));
        break;
    case stage::pen_down_on_second: {
        ASSERT_NO_FATAL_FAILURE(press_in_turn(healthy, origin_pen_up, targets, 0));
        // Six records are fewer than a cross needs, so the press is still open when the quit
        // comes.
        std::vector<touch_sample> press = still_press(ideal_reading(targets[1]), 6, origin_pen_up);
        press.pop_back(); // no pen-up: the pen stays down
        write_records(devices, press);
        // An unfinished press brings no line to wait for, so the drained panel is the sign that
        // the records have gone through.
        ASSERT_TRUE(panel_drained(devices));
        taken = "1 of 5";
        break;
    }
    case stage::result_screen:
        // Once the five crosses are taken, the PASS on the screen shows that the program now waits
        // for its closing tap.
        ASSERT_NO_FATAL_FAILURE(press_all(healthy, origin_pen_up, targets));
        ASSERT_TRUE(screen_shows_lines(xvfb.display, {{"PASS", 40, 0, 128, 0}}));
        break;
    }

    way.quit(devices, run, xvfb.display);
    // Five seconds is short of the 20 s that the countdown check allows by default, so an end in
    // time is the quit's doing rather than a target running out.
    ASSERT_TRUE(wait_for_exit(run, 5000)) << "the run did not end within 5 s of the quit";
    // Stopped after the run is over, which keeps the panel streaming right up to the end.
    stream.reset();
    // After the result is shown a quit is just another way to close it: status 0 and nothing on
    // standard error. At the other stages the run is unfinished and must not claim a verdict.
    if (when == stage::result_screen) {
        EXPECT_EQ(run.exit_status, status_pass) << "the test was done: its verdict stands";
        EXPECT_EQ(standard_error(run), "");
    } else {
        EXPECT_EQ(run.exit_status, status_early);
        // Compared whole, so a second message, or a count that is off by one, fails.
        EXPECT_EQ(standard_error(run), std::string("touchtargets: ended by ") + way.named +
                                           " after " + taken +
                                           " targets, before the test was done\n");
        EXPECT_EQ(standard_output(run).find("verdict"), std::string::npos);
    }
}

// The parameter is a pair, which case_name's single member does not fit, so the name is joined
// here: button_8 at the last stage becomes button_8_on_result_screen.
INSTANTIATE_TEST_SUITE_P(
    ways, quits, testing::Combine(testing::ValuesIn(quit_ways()), testing::ValuesIn(stages)),
    [](const testing::TestParamInfo<quits::ParamType> &info) {
        return std::string(std::get<0>(info.param).what) + "_on_" + std::get<1>(info.param).what;
    });

// The pen held on the first cross past its time: asked again, the screen
// waits for the lift, then asks to lift sooner; held again, the cross is
// given up as held_too_long, never as a dead area.
TEST_F(touchtargets, a_pen_held_past_its_time_is_asked_to_lift_and_not_blamed_on_the_panel)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    // Two seconds is the time hold_past_its_time counts on in its countdown checks, and it matches
    // the "after 2 s" in the messages below.
    ASSERT_NO_FATAL_FAILURE(start_targets({"--target-seconds", "2"}));
    std::vector<screen_point> targets = target_layout(5);
    // The first hold ends in another try, so the cross that waits for the lift is still number 0.
    ASSERT_NO_FATAL_FAILURE(hold_past_its_time(targets,
                                               "the pen was still down after 2 s: lift it, then "
                                               "touch the cross again (asking again)\n",
                                               0, "lift sooner, then touch the cross"));
    // The second cross comes with the pen down: it waits for the lift. Once
    // the lift is past its bounce window the cross asks for its press.
    ASSERT_NO_FATAL_FAILURE(hold_past_its_time(
        targets, "the pen was still down after 2 s again: given up, not measured\n", 1,
        "touch the cross and lift"));
    // The first cross is given up and must not be pressed again; the remaining four are healthy,
    // so the failure can come from the held pen alone.
    for (size_t t = 1; t < targets.size(); ++t)
        ASSERT_NO_FATAL_FAILURE(press_in_turn(healthy, origin_pen_up, targets, t));
    ASSERT_TRUE(output_holds(run, "verdict: FAIL\n"));
    tap();
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, status_fail);
    const std::string output = standard_output(run);
    // The finding names the pen being held, and the target by its number and place.
    EXPECT_NE(output.find("  fail held_too_long: target 1 at (20, 20) was not measured"),
              std::string::npos)
        << output;
    // The code with the underscore must be absent, while the table checked next does say "not
    // reached" with a space: the cross has no measurement, yet the panel is not blamed for a dead
    // area.
    EXPECT_EQ(output.find("not_reached"), std::string::npos) << output;
    // The printed table pads its numbers to line them up, so this is "( 20,  20)" where the
    // progress lines have "(20, 20)".
    EXPECT_NE(output.find(" 1  ( 20,  20)  not reached: the pen held down past its time"),
              std::string::npos)
        << output;
}

// --- The panel's end and its silence ---------------------------------------------

TEST_F(touchtargets, a_silent_panel_is_one_finding_and_asks_for_button_8)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    // The five crosses all have to time out, so 1 s each keeps the test near five seconds.
    ASSERT_NO_FATAL_FAILURE(start_targets({"--target-seconds", "1"}));
    std::vector<screen_point> targets = target_layout(5);
    // Nothing is written to the panel: these lines come from the program's own clock, one target
    // after the other.
    for (size_t t = 0; t < targets.size(); ++t)
        ASSERT_TRUE(output_holds(run, target_words(targets, t) + "not reached in 1 s\n"));
    ASSERT_TRUE(output_holds(run, "verdict: FAIL\n"));
    const std::string output = standard_output(run);
    // The offsets are taken from a pen-up, and without one the report has to say so.
    EXPECT_NE(output.find("no pen-up came"), std::string::npos);
    EXPECT_NE(output.find("  fail no_records: no record at all came from the panel"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("not_reached"), std::string::npos)
        << "one finding for the driver or the cable, not one dead area a cross:\n"
        << output;
    // No tap can come from a panel that sends nothing.
    EXPECT_TRUE(
        screen_shows_lines(xvfb.display, {{"FAIL", 40, 192, 0, 0},
                                          {"! no_records: no record at all came", 12, 192, 0, 0},
                                          {"5  (160, 120)  not reached", 12, 192, 0, 0},
                                          {"press button 8 to end", 12, 0, 0, 0}}));
    // The button is a separate device from the panel, so it can still end the run.
    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, status_fail);
}

// One cross is taken first, so the count in the message is tested with something other than zero.
// There is no display here, as only the streams and the exit status are looked at.
TEST_F(touchtargets, ends_early_when_the_panel_stream_ends)
{
    ASSERT_NO_FATAL_FAILURE(start_targets({}));
    std::vector<screen_point> targets = target_layout(5);
    ASSERT_NO_FATAL_FAILURE(press_in_turn(healthy, origin_pen_up, targets, 0));
    // Comes after the press was reported; hung up sooner, the stream could end before the first
    // cross counted.
    hang_up(devices.touch);
    ASSERT_TRUE(wait_for_exit(run)) << "the end of the panel's stream did not end the run";
    expect_early_end_saying("touchtargets: the touch device's stream ended after 1 of 5 targets");
}

// Also gives --targets in its joined form, with an equals sign. The presses are paced by the
// screen because the report that press_in_turn waits for is not printed with --json.
TEST_F(touchtargets, json_gives_one_object_and_no_progress_lines)
{
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start_targets({"--json", "--targets=5"}));
    std::vector<screen_point> targets = target_layout(5);
    // No progress lines: each next press waits for its cross on the screen,
    // past the last one's bounce window.
    for (size_t t = 0; t < targets.size(); ++t)
        ASSERT_TRUE(press_taken_on_screen(xvfb.display, devices,
                                          still_press(ideal_reading(targets[t]), 12, origin_pen_up),
                                          targets, t));
    // The object's closing brace is awaited before the tap, so that the run is not ended ahead of
    // its output.
    ASSERT_TRUE(output_holds(run, "}\n"));
    tap();
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, status_pass);
    // The parser throws on text before or after the one object, so a stray progress line fails the
    // test here.
    nlohmann::json object = nlohmann::json::parse(standard_output(run));
    EXPECT_EQ(object["verdict"], "pass");
    // An ASSERT, because indexing a JSON array past its end would quietly add null entries to it.
    ASSERT_EQ(object["targets"].size(), 5u);
    for (size_t t = 0; t < targets.size(); ++t) {
        EXPECT_EQ(object["targets"][t]["shown_x"], targets[t].x);
        EXPECT_EQ(object["targets"][t]["shown_y"], targets[t].y);
        // Equal to the 12 given to still_press: the pen-up that follows them is not counted.
        EXPECT_EQ(object["targets"][t]["records"], 12);
    }
    EXPECT_TRUE(object["findings"].empty());
}

// --- Starting ----------------------------------------------------------------------

// What it cannot start without: taken away from the run's options, the run
// ends at once, and its standard error starts with what is missing.
struct start_refusal_case {
    const char *what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing. It edits
    // the options before the start and may read where the devices live.
    void (*take_away)(run_options &options, const stand_in_devices &devices);
    const char *message;
};

void PrintTo(const start_refusal_case &c, std::ostream *out)
{
    *out << c.what;
}

// One case takes away the device and the other the font. The font is named relative to the working
// directory, as the ./ in the message shows, so starting in another folder is enough to lose it.
const start_refusal_case start_refusal_cases[] = {
    {"without_the_touch_device",
     [](run_options &options, const stand_in_devices &) { options.touch_device = false; },
     "touchtargets: cannot open /dev/touchscreen/wm97xx: No such file or directory: load the "
     "touch driver"},
    {"without_its_font",
     [](run_options &options, const stand_in_devices &devices) {
         options.working_directory = devices.directory; // no arial.ttf there
     },
     "touchtargets: cannot open a font that draws at ./arial.ttf"},
};

class cannot_start : public touchtargets, public testing::WithParamInterface<start_refusal_case>
{
};

// The start itself succeeds: the process comes up, finds what is missing and ends with status 1,
// without a quit or a touch from the test.
TEST_P(cannot_start, ends_at_once_saying_what_is_missing)
{
    // Has to come before start_targets, which reads the options when it is called.
    GetParam().take_away(options, devices);
    ASSERT_NO_FATAL_FAILURE(start_targets({}));
    ASSERT_TRUE(wait_for_exit(run));
    expect_early_end_saying(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(starting, cannot_start, testing::ValuesIn(start_refusal_cases),
                         case_name<start_refusal_case>{&start_refusal_case::what});

// Standard output is checked by its start, which leaves the help text free to grow; standard error
// is checked whole, so the wording of a refusal is fixed here.
struct command_line_case {
    const char *what;
    std::vector<std::string> arguments;
    int status;
    const char *output_starts; // standard output's start
    const char *errors;        // all of standard error
};

void PrintTo(const command_line_case &c, std::ostream *out)
{
    *out << c.what;
}

// The options take their value as the next word or after an equals sign, and the cases use both
// forms. A limit is tested from both sides: the value on it is accepted, and one a thousandth
// beyond it is refused with the value quoted as it was typed.
const command_line_case command_line_cases[] = {
    {"help", {"--help"}, 0, "usage: touchtargets [--targets 5|9]", ""},
    {"version", {"--version"}, 0, "touchtargets 1.0\n", ""},
    {"four_targets",
     {"--targets", "4"},
     status_usage,
     "",
     "touchtargets: --targets takes 5 or 9, not '4'\n"},
    {"no_seconds",
     {"--target-seconds"},
     status_usage,
     "",
     "touchtargets: --target-seconds needs a value (try --help)\n"},
    {"zero_seconds",
     {"--target-seconds=0"},
     status_usage,
     "",
     "touchtargets: --target-seconds takes a number of seconds from 1 to 3600, not '0': each "
     "cross must leave time to reach it, hold the pen still for 10 records and lift it\n"},
    // The least is 1 s: just under it is refused (1 s itself runs the
    // dead-corner and silent-panel runs).
    {"just_under_the_least_seconds",
     {"--target-seconds", "0.999"},
     status_usage,
     "",
     "touchtargets: --target-seconds takes a number of seconds from 1 to 3600, not '0.999': "
     "each cross must leave time to reach it, hold the pen still for 10 records and lift it\n"},
    // The most is 3600 s. A bound that is taken lets the words after it be
    // read, so --version after it answers; one refused ends at once.
    {"the_most_seconds", {"--target-seconds", "3600", "--version"}, 0, "touchtargets 1.0\n", ""},
    {"just_over_the_most_seconds",
     {"--target-seconds", "3600.001"},
     status_usage,
     "",
     "touchtargets: --target-seconds takes a number of seconds from 1 to 3600, not '3600.001': "
     "each cross must leave time to reach it, hold the pen still for 10 records and lift it\n"},
    {"error_not_a_number",
     {"--max-error-px", "eight"},
     status_usage,
     "",
     "touchtargets: --max-error-px takes a number of px from 0 to 400, not 'eight'\n"},
    // An error of 0 to 400 px, both ends taken.
    {"no_error_allowed", {"--max-error-px", "0", "--version"}, 0, "touchtargets 1.0\n", ""},
    {"just_under_no_error",
     {"--max-error-px", "-0.001"},
     status_usage,
     "",
     "touchtargets: --max-error-px takes a number of px from 0 to 400, not '-0.001'\n"},
    {"the_most_error", {"--max-error-px=400", "--version"}, 0, "touchtargets 1.0\n", ""},
    {"just_over_the_most_error",
     {"--max-error-px", "400.001"},
     status_usage,
     "",
     "touchtargets: --max-error-px takes a number of px from 0 to 400, not '400.001'\n"},
    {"unknown_option",
     {"--colour", "red"},
     status_usage,
     "",
     "touchtargets: unknown option --colour (try --help)\n"},
    {"an_argument",
     {"now"},
     status_usage,
     "",
     "touchtargets: takes no arguments, only options: now (try --help)\n"},
};

// Does without the sandbox of touchtargets: these runs end by themselves and need no panel.
class command_line : public testing::TestWithParam<command_line_case>
{
};

TEST_P(command_line, speaks_the_usual_conventions)
{
    const command_line_case &c = GetParam();
    std::vector<std::string> words = {TOUCHTEST_BUILD_DIR "/touchtargets"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    // SDL's dummy video driver opens no window, so the test needs no display. The time limit
    // matters for a bad value that is accepted by mistake: the program would start its test
    // instead of ending.
    command_result result = run_command(words, 30000, {"SDL_VIDEODRIVER=dummy"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.status, c.status);
    // Compares as many characters as the expected start has. Output that is shorter than that
    // differs too and fails.
    EXPECT_EQ(result.output.compare(0, strlen(c.output_starts), c.output_starts), 0)
        << result.output;
    EXPECT_EQ(result.errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(cases, command_line, testing::ValuesIn(command_line_cases),
                         case_name<command_line_case>{&command_line_case::what});

// The start script, copied beside a stand-in touchtargets that prints its
// arguments a line each, and started from another folder as a launcher
// would: the files the caller names are the caller's.
struct script_case {
    const char *what;
    std::vector<std::string> arguments;
    std::string passed; // what the program gets, CALLER for the caller's folder
};

void PrintTo(const script_case &c, std::ostream *out)
{
    *out << c.what;
}

// Relative file names gain the caller's folder; absolute ones and the "-" for standard output pass
// unchanged. For --calibration the file comes after a further equals sign: "tslib=pointercal"
// becomes "tslib=CALLER/pointercal", while "libinput" has no file and is left alone.
const script_case script_cases[] = {
    {"a_relative_output",
     {"--output", "run.tps", "--targets", "9"},
     "--output\nCALLER/run.tps\n--targets\n9\n"},
    {"a_relative_output_joined", {"--output=sub/run.tps"}, "--output=CALLER/sub/run.tps\n"},
    {"standard_output_and_absolute_names_stay",
     {"--output", "-", "--output=/tmp/x.tps"},
     "--output\n-\n--output=/tmp/x.tps\n"},
    {"a_calibration_file",
     {"--calibration", "tslib=pointercal"},
     "--calibration\ntslib=CALLER/pointercal\n"},
    {"a_calibration_file_joined",
     {"--calibration=xorg=conf/touch.conf"},
     "--calibration=xorg=CALLER/conf/touch.conf\n"},
    {"a_calibration_without_a_file",
     {"--calibration", "libinput", "--json"},
     "--calibration\nlibinput\n--json\n"},
    {"a_name_with_a_space", {"--output", "my run.tps"}, "--output\nCALLER/my run.tps\n"},
};

class start_script : public scratch_folder_test, public testing::WithParamInterface<script_case>
{
};

TEST_P(start_script, takes_the_callers_files_from_the_callers_folder)
{
    const script_case &c = GetParam();
    // Two separate folders, so that a name resolved against the script's own folder shows up as a
    // wrong path.
    const std::string program = folder + "/program", caller = folder + "/caller";
    ASSERT_EQ(mkdir(program.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(caller.c_str(), 0755), 0);
    command_result copied =
        run_command({"cp", TOUCHTEST_SOURCE_DIR "/packaging/run-touchtargets.sh", program});
    ASSERT_EQ(copied.status, 0) << copied.errors;
    // "for a" without a list goes through the script's own arguments, and the quotes keep each one
    // whole: "my run.tps" stays on a single line.
    write_whole_file(program + "/touchtargets",
                     "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done\n");
    ASSERT_EQ(chmod((program + "/touchtargets").c_str(), 0755), 0);
    // After the -c text, "sh" fills $0 and the caller's folder $1. The shell goes there, shifts it
    // away and runs the rest, script and arguments, in its place. As separate words they need no
    // quoting of their own.
    std::vector<std::string> words = {"sh", "-c",   "cd \"$1\" && shift && exec \"$@\"",
                                      "sh", caller, program + "/run-touchtargets.sh"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    command_result result = run_command(words);
    std::string expected = c.passed;
    // Replaces each CALLER in turn. The path put in ends in lower-case "caller", so it is not
    // taken for another one and the loop ends.
    for (size_t at; (at = expected.find("CALLER")) != std::string::npos;)
        expected.replace(at, 6, caller);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, expected);
}

INSTANTIATE_TEST_SUITE_P(cases, start_script, testing::ValuesIn(script_cases),
                         case_name<script_case>{&script_case::what});

} // namespace

// --- The guided recording --------------------------------------------------------

// The result table, as touchtargets prints it after the lines per target.
std::string result_table_of(const std::string &output)
{
    // The phrase stands in the table's first line, so the search then goes back to the line break
    // before it and the text after that break is returned. Without the phrase, or without a break
    // ahead of it, the result is empty.
    size_t at = output.find(" targets, at most ");
    at = at == std::string::npos ? at : output.rfind('\n', at);
    return at == std::string::npos ? "" : output.substr(at + 1);
}

// A dump's record lines without their comments: what a text recording holds.
std::vector<std::string> record_lines(const std::string &dump)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < dump.size()) {
        // On a last line without a line break, end is npos; the length then comes out too large
        // and substr cuts it at the end of the text.
        size_t end = dump.find('\n', start);
        std::string line = dump.substr(start, end - start);
        // Drops the comment and then the blanks before it: "a b  # c" leaves "a b". A line without
        // a # is kept whole, and one that is nothing but comment or blanks becomes empty and is
        // skipped.
        line = line.substr(0, line.find('#'));
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty())
            lines.push_back(line);
        start = end == std::string::npos ? dump.size() : end + 1;
    }
    return lines;
}

// As panel_case, but without the screen's lines: these runs are judged by their files and streams.
struct guided_case {
    const char *what;
    panel_fault fault;
    std::vector<std::string> arguments;
    int status;
};

void PrintTo(const guided_case &c, std::ostream *out)
{
    *out << c.what;
}

// A choice of the panels above, with passes and failures and both layouts, so that the second
// judgement is compared for each kind.
const guided_case guided_cases[] = {
    {"healthy", healthy, {}, status_pass},
    {"swapped", swapped, {}, status_fail},
    {"constant_offset", shifted, {}, status_fail},
    {"a_corner_that_never_answers", dead_corner, {"--target-seconds", "1"}, status_fail},
    {"nine_targets_healthy", healthy, {"--targets", "9"}, status_pass},
};

class guided_recordings : public touchtargets, public testing::WithParamInterface<guided_case>
{
};

const std::string touchpanel = TOUCHTEST_BUILD_DIR "/touchpanel";

// Records one guided run, then has touchpanel read the file back in five ways: check, stats,
// compare, dump and plot. The device's own table and verdict are the yardstick throughout.
TEST_P(guided_recordings, are_judged_again_by_touchpanel_check_as_on_the_device)
{
    const guided_case &c = GetParam();
    const std::string file = devices.directory + "/run.tps";
    std::vector<std::string> arguments = c.arguments;
    // Added to a copy, because the size of c.arguments still decides the layout below.
    arguments.insert(arguments.end(), {"--output", file});
    ASSERT_NO_FATAL_FAILURE(start_targets(arguments));
    std::vector<screen_point> targets =
        target_layout(c.arguments.size() == 2 && c.arguments[0] == "--targets" ? 9 : 5);
    ASSERT_NO_FATAL_FAILURE(press_all(c.fault, origin_pen_up, targets));
    ASSERT_TRUE(output_holds(run, "verdict: "));
    tap();
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, c.status);
    // The note about the file goes to standard error, which leaves the report on standard output
    // as it is without a recording.
    EXPECT_NE(standard_error(run).find("the run is kept in " + file), std::string::npos)
        << standard_error(run);
    // Under its name only: no temporary file is left beside it.
    for (const std::string &name : folder_entries(devices.directory))
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;

    const std::string table = result_table_of(standard_output(run));
    // An empty table here would make the comparison with check's output meaningless.
    ASSERT_NE(table, "") << standard_output(run);
    command_result checked = run_command({touchpanel, "check", file});
    EXPECT_EQ(checked.status, c.status) << checked.errors;
    // check prints a heading of its own and then the same table, character for character. Its exit
    // status is the verdict's too.
    EXPECT_EQ(checked.output, file + ": a guided test of " + std::to_string(targets.size()) +
                                  " targets, judged again\n" + table);
    EXPECT_EQ(checked.errors, "");
    // stats gives the same verdict, and says whose it is; compare orders
    // the run by it.
    command_result stats = run_command({touchpanel, "stats", "--json", file});
    // Unlike check, stats ends with 0 for a failed panel as well: the verdict is part of its
    // output, not its status.
    ASSERT_EQ(stats.status, 0) << stats.errors;
    nlohmann::json object = nlohmann::json::parse(stats.output);
    EXPECT_EQ(object["verdict"], c.status == status_pass ? "pass" : "fail");
    EXPECT_EQ(object["judged_by"], "the guided test");
    // The file is compared with itself, since what matters is the verdict it is labelled with and
    // whose rules gave it.
    command_result compared = run_command({touchpanel, "compare", file, file});
    EXPECT_NE(compared.output.find(file + ": " + (c.status == status_pass ? "PASS" : "FAIL") +
                                   " by the guided test's rules"),
              std::string::npos)
        << compared.output;

    // The dump shows the run and each target as comments, and reads back as
    // a text recording of the same records.
    command_result dumped = run_command({touchpanel, "dump", file});
    ASSERT_EQ(dumped.status, 0) << dumped.errors;
    EXPECT_NE(
        dumped.output.find("# 0.000 guided test: " + std::to_string(targets.size()) + " targets"),
        std::string::npos)
        << dumped.output;
    for (size_t t = 0; t < targets.size(); ++t)
        EXPECT_NE(dumped.output.find(" target " + std::to_string(t + 1) + " shown at (" +
                                     std::to_string(targets[t].x) + ", " +
                                     std::to_string(targets[t].y) + ")\n"),
                  std::string::npos)
            << dumped.output;
    EXPECT_NE(dumped.output.find(std::string("every target had its turn: ") +
                                 (c.status == status_pass ? "PASS" : "FAIL")),
              std::string::npos);
    const std::string text = devices.directory + "/run.txt";
    // The dump is saved as a recording in its own right; its lines about the guided test are
    // comments there.
    write_whole_file(text, dumped.output);
    command_result again = run_command({touchpanel, "dump", text});
    ASSERT_EQ(again.status, 0) << again.errors;
    // Without comments, because the second dump comes from a file that has lost the guided test
    // and need not describe it again.
    EXPECT_EQ(record_lines(again.output), record_lines(dumped.output));
    // Two empty lists would be equal as well, so this asks for real content: more than 25 records
    // for 5 targets and 45 for 9. The dead corner's four presses of 14 still clear it.
    EXPECT_GT(record_lines(dumped.output).size(), 10 * targets.size() / 2);

    // The plot draws the crosses in their colour across the screen's width
    // (the text recording of the same records has none of it).
    for (const std::string &plotted : {file, text}) {
        const std::string picture = plotted + ".png";
        command_result drawn = run_command({touchpanel, "plot", plotted, picture});
        ASSERT_EQ(drawn.status, 0) << drawn.errors;
        rgb_image image;
        std::string error;
        ASSERT_TRUE(read_png(picture, image, error)) << error;
        // Starts inside out: right stays at -1 when no pixel has the crosses' colour.
        int left = image.width, right = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t *p = &image.rgb[((size_t)y * image.width + x) * 3];
                // An exact match on the colour the plot gives its crosses, so the pen's trace and
                // the frame do not widen the span.
                if (p[0] == 0 && p[1] == 140 && p[2] == 150) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        // The text recording holds the same touches but no targets, so its plot must show no cross
        // at all.
        if (plotted == text) {
            EXPECT_EQ(right, -1) << "crosses in the plot of a text recording";
            continue;
        }
        // Scale 2: from the left arm of a cross at x 20 to the right arm of one at 299.
        EXPECT_GE(right - left, (299 - 20 + 2 * target_cross_arm_px) * 2 - 2) << picture;
    }
}

INSTANTIATE_TEST_SUITE_P(panels, guided_recordings, testing::ValuesIn(guided_cases),
                         case_name<guided_case>{&guided_case::what});

// A kept run judged at a desk: check --json gives the very object
// touchtargets --json printed, and --strict fails a run that passed with a
// marginal finding (a pen-up at raw (0, 0): every press 5 px off, all of
// it the pen-up's) and passes one without.
struct strict_case {
    const char *what;
    // The one thing that differs between the two runs: the presses are the same ideal readings.
    raw_point pen_up;
    // What check --strict must end with; without --strict both runs pass.
    int strict_status;
};

void PrintTo(const strict_case &c, std::ostream *out)
{
    *out << c.what;
}

const strict_case strict_cases[] = {
    {"no_finding_passes_strict", origin_pen_up, status_pass},
    {"a_marginal_finding_fails_strict", {0, 0}, status_fail},
};

class kept_json_runs : public touchtargets, public testing::WithParamInterface<strict_case>
{
};

// Both runs must pass on the device, so a difference under --strict comes from the marginal
// finding and not from the verdict.
TEST_P(kept_json_runs, are_checked_again_as_the_same_object_and_strictly)
{
    const strict_case &c = GetParam();
    const std::string file = devices.directory + "/run.tps";
    // With --json there are no progress lines, so the presses are paced by the screen, and that
    // needs a display.
    ASSERT_NO_FATAL_FAILURE(with_display());
    ASSERT_NO_FATAL_FAILURE(start_targets({"--json", "--output", file}));
    std::vector<screen_point> targets = target_layout(5);
    for (size_t t = 0; t < targets.size(); ++t)
        ASSERT_TRUE(press_taken_on_screen(xvfb.display, devices,
                                          still_press(ideal_reading(targets[t]), 14, c.pen_up),
                                          targets, t));
    ASSERT_TRUE(output_holds(run, "}\n"));
    tap();
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, status_pass);
    command_result checked = run_command({touchpanel, "check", "--json", file});
    EXPECT_EQ(checked.status, status_pass) << checked.errors;
    // Compared as text and not as parsed JSON, so the order of the keys and the layout must agree
    // too.
    EXPECT_EQ(checked.output, standard_output(run));
    EXPECT_EQ(checked.errors, "");
    command_result strict = run_command({touchpanel, "check", "--strict", file});
    EXPECT_EQ(strict.status, c.strict_status) << strict.output;
    // A panel's recording has no such object: said, and status 1.
    const std::string text = devices.directory + "/run.txt";
    // Dumping to text drops the guided test and leaves an ordinary panel recording with the same
    // records.
    write_whole_file(text, run_command({touchpanel, "dump", file}).output);
    command_result plain = run_command({touchpanel, "check", "--json", text});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.errors.find("touchpanel stats --json gives its figures"), std::string::npos)
        << plain.errors;
}

INSTANTIATE_TEST_SUITE_P(pen_ups, kept_json_runs, testing::ValuesIn(strict_cases),
                         case_name<strict_case>{&strict_case::what});

// A recording cut short must stay readable: check refuses to judge it and says how far it came,
// while dump still shows what is there.
TEST_F(touchtargets, keeps_what_was_recorded_when_the_run_ends_early)
{
    const std::string file = devices.directory + "/early.tps";
    ASSERT_NO_FATAL_FAILURE(start_targets({"--output", file}));
    std::vector<screen_point> targets = target_layout(5);
    // With one cross taken, the file has a press to keep and the count in the message is not zero.
    ASSERT_NO_FATAL_FAILURE(press_in_turn(healthy, origin_pen_up, targets, 0));
    write_button(devices, 8, true);
    ASSERT_TRUE(wait_for_exit(run));
    EXPECT_EQ(run.exit_status, status_early);
    command_result checked = run_command({touchpanel, "check", file});
    // Status 1 and not 3: an unfinished test has no verdict, so the panel is not called failed.
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.errors.find("touchpanel check: " + file +
                                  ": the guided test ended after 1 of 5 targets"),
              std::string::npos)
        << checked.errors;
    command_result dumped = run_command({touchpanel, "dump", file});
    EXPECT_EQ(dumped.status, 0) << dumped.errors;
    // The second cross was on the screen when the run ended, so the recording has it as shown
    // although no press answered it.
    EXPECT_NE(dumped.output.find("target 2 shown at (299, 20)"), std::string::npos);
}
