// touchtargets: the guided touch test. Shows targets one after another,
// takes a still press on each, and says where the utility would show it,
// how far off that is and what is wrong, on the screen and on standard
// output.
//
// The screen, the buttons and the panel are the utility's: 320 x 240 at 16
// bits per pixel, joystick 0, ./arial.ttf at 12 points, the same device node
// read with the same bounded wait. The rules of the test are in
// target_test.h, its judgement in target_result.h.
#include <SDL.h>
#include <SDL_ttf.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "calibration.h"
#include "clock.h"
#include "console_text.h"
#include "device_events.h"
#include "draw_text.h"
#include "evdev_source.h"
#include "guided_recording.h"
#include "output_file.h"
#include "process.h"
#include "quit_event.h"
#include "target_report.h"
#include "target_result.h"
#include "target_test.h"
#include "touch_sample.h"

namespace touchtargets
{

namespace
{

const char usage_text[] =
    "usage: touchtargets [--targets 5|9] [--target-seconds S] [--max-error-px P] [--json]\n"
    "                    [--output FILE [--force]] [--calibration FORMAT[=FILE]]\n"
    "                    [--device-range XMIN:XMAX,YMIN:YMAX] [--device NODE [--grab]]\n"
    "\n"
    "The guided touch test. Shows a cross at a time; touch each with the pen, hold\n"
    "it still a moment, and lift. Then it tells, for each cross, where the\n"
    "utility shows that press and how far off that is, what is wrong (swapped or\n"
    "inverted axes, an offset, a range that differs, a dead area), and a verdict.\n"
    "\n"
    "  --targets N           5 (the corners and the centre, the default) or 9\n"
    "                        (a 3 x 3 grid)\n"
    "  --target-seconds S    how long each cross waits for a press (default 20)\n"
    "  --max-error-px P      the largest error that passes, in px (default 8)\n"
    "  --json                the result as one JSON object on standard output,\n"
    "                        instead of a line per cross and the table\n"
    "  --output FILE         keep the run in FILE, every record read with its\n"
    "                        time and each cross with when it was shown, for\n"
    "                        'touchpanel check FILE' to judge again at a desk;\n"
    "                        - is standard output (the lines and the result\n"
    "                        then go to standard error)\n"
    "  -f, --force           replace FILE if it exists\n"
    "  --calibration FORMAT[=FILE]\n"
    "                        after the run, the calibration it measured for\n"
    "                        tslib, libinput, xorg, devicetree or touchtest (as\n"
    "                        'touchpanel calibrate' makes it) with the error it\n"
    "                        leaves at each target; in FILE (- is standard\n"
    "                        output, the lines and the result then go to\n"
    "                        standard error), or without it after the result\n"
    "                        (not with --json)\n"
    "  --device-range XMIN:XMAX,YMIN:YMAX\n"
    "                        the range the touchscreen's event device announces,\n"
    "                        for libinput and xorg (default: an evdev NODE's\n"
    "                        own, else 0:4095,0:4095)\n"
    "  --device NODE         read the panel from NODE: the driver's node (the\n"
    "                        default, /dev/touchscreen/wm97xx) or an evdev\n"
    "                        touchscreen, /dev/input/eventN (each frame one\n"
    "                        record, as touchpanel import makes them)\n"
    "  --grab                an evdev NODE: take it for the run, so that\n"
    "                        nothing else acts on the touches\n"
    "  -h, --help            this text\n"
    "  -V, --version         the version\n"
    "\n"
    "It opens ./arial.ttf, or where there is none the installed font\n"
    "(share/touchtest/arial.ttf beside its bin/). A tap on the result screen,\n"
    "button 8, SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE ends it; FILE keeps\n"
    "what was recorded. FILE is written as touchpanel writes its files (see\n"
    "touchpanel --help).\n"
    "\n"
    "Exit status: 0 pass, 3 fail, 1 ended before every cross had its turn,\n"
    "cannot start, could not write standard output or FILE whole, or the\n"
    "calibration asked for was refused (its reason on standard error), 2 bad\n"
    "command line.\n";

const int status_pass = 0, status_fail = 3, status_early = 1, status_usage = 2;

struct settings {
    int targets = 5;
    double target_seconds = 20;
    double max_error_px = default_max_error_px;
    bool json = false;
    std::string output; // the guided recording; empty: none
    bool force = false;
    bool calibrate = false;
    calibration_format calibration_form = calibration_tslib;
    std::string calibration_file; // empty: after the result
    device_range range;
    std::string device; // empty: the driver's node
    bool grab = false;
    bool range_given = false; // --device-range; else an evdev device's own
};

void complain(const std::string &message)
{
    fprintf(stderr, "touchtargets: %s\n", message.c_str());
}

// A number of `what` from `text`, within [low, high].
bool number_in(const char *text, double low, double high, double &value)
{
    char *end = NULL;
    errno = 0;
    value = strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && value >= low && value <= high;
}

// Reads the command line into `chosen`. Returns -1 to go on, or the status
// to end with at once (after --help, --version or a mistake).
int read_command_line(int argc, char **argv, settings &chosen)
{
    for (int a = 1; a < argc; ++a) {
        std::string word = argv[a], value;
        size_t equals = word.find('=');
        bool has_value = word.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (has_value) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        if (word == "-h" || word == "--help") {
            fputs(usage_text, stdout);
            return 0;
        }
        if (word == "-V" || word == "--version") {
            printf("touchtargets %s\n", TOUCHTARGETS_VERSION);
            return 0;
        }
        if (word == "--json" && !has_value) {
            chosen.json = true;
            continue;
        }
        if (word == "--grab" && !has_value) {
            chosen.grab = true;
            continue;
        }
        if ((word == "-f" || word == "--force") && !has_value) {
            chosen.force = true;
            continue;
        }
        if (word != "--targets" && word != "--target-seconds" && word != "--max-error-px" &&
            word != "--output" && word != "--calibration" && word != "--device-range" &&
            word != "--device") {
            complain(word[0] == '-'
                         ? "unknown option " + word + " (try --help)"
                         : "takes no arguments, only options: " + word + " (try --help)");
            return status_usage;
        }
        if (!has_value) {
            if (a + 1 >= argc) {
                complain(word + " needs a value (try --help)");
                return status_usage;
            }
            value = argv[++a];
        }
        double number = 0;
        std::string error;
        if (word == "--calibration") {
            size_t file_at = value.find('=');
            std::string name = value.substr(0, file_at);
            if (!find_calibration_format(name, chosen.calibration_form)) {
                complain("--calibration takes " + calibration_format_list() + ", not '" + name +
                         "' (try --help)");
                return status_usage;
            }
            chosen.calibrate = true;
            chosen.calibration_file = file_at == std::string::npos ? "" : value.substr(file_at + 1);
            if (file_at != std::string::npos && chosen.calibration_file.empty()) {
                complain("--calibration " + name + "= needs a file name (try --help)");
                return status_usage;
            }
        } else if (word == "--device-range") {
            chosen.range_given = true;
            if (!read_device_range(value, chosen.range, error)) {
                complain("bad --device-range '" + value + "': " + error);
                return status_usage;
            }
        } else if (word == "--device") {
            if (value.empty()) {
                complain("--device needs a node (try --help)");
                return status_usage;
            }
            chosen.device = value;
        } else if (word == "--output") {
            if (value.empty()) {
                complain("--output needs a file name (try --help)");
                return status_usage;
            }
            chosen.output = value;
        } else if (word == "--targets") {
            if (value != "5" && value != "9") {
                complain("--targets takes 5 or 9, not '" + value + "'");
                return status_usage;
            }
            chosen.targets = atoi(value.c_str());
        } else if (word == "--target-seconds") {
            if (!number_in(value.c_str(), least_target_ms / 1000.0, guided_most_target_ms / 1000.0,
                           number)) {
                complain("--target-seconds takes a number of seconds from 1 to 3600, not '" +
                         value +
                         "': each cross must leave time to reach it, hold the pen still for " +
                         std::to_string(press_min_records) + " records and lift it");
                return status_usage;
            }
            chosen.target_seconds = number;
        } else {
            if (!number_in(value.c_str(), 0, guided_most_max_error_px, number)) {
                complain("--max-error-px takes a number of px from 0 to 400, not '" + value + "'");
                return status_usage;
            }
            chosen.max_error_px = number;
        }
    }
    if (chosen.calibrate && chosen.json && chosen.calibration_file.empty()) {
        complain("--json takes the whole of standard output: give the calibration a file, "
                 "--calibration FORMAT=FILE");
        return status_usage;
    }
    if (chosen.calibrate && chosen.calibration_file == "-" && chosen.output == "-") {
        complain("the recording and the calibration cannot both go to standard output");
        return status_usage;
    }
    return -1;
}

// --- The guided recording -----------------------------------------------------

// Written as touchpanel writes its files (output_file.h): under a temporary
// name beside FILE and put in place as soon as the run is judged, or when
// it ends early (what was recorded is kept), so that FILE is never half
// written; a start that fails removes it.
output_file recording;
bool recording_open = false;
uint64_t recording_whole_bytes = 0; // the header and the entries gone out whole
size_t recording_entries = 0;
// What the run could not write whole (the recording, standard output): it
// ends with status 1, whatever the verdict.
bool output_failed = false;

// Where the report (the lines and the result) goes: standard output, unless
// the recording takes it.
FILE *report_stream = stdout;

std::string recording_kept_text()
{
    if (recording.path == "-")
        return "the run is written to standard output";
    return "the run is kept in " + recording.path + " (touchpanel check " + recording.path +
           " judges it again)";
}

// Puts what was written whole in place, and says where.
void finish_recording()
{
    if (!recording_open)
        return;
    recording_open = false;
    std::string error;
    if (!finish_output(recording, error)) {
        complain(error);
        output_failed = true;
        return;
    }
    complain(recording_kept_text());
}

void abandon_recording()
{
    if (recording_open)
        abandon_output(recording);
    recording_open = false;
}

void write_entry(const uint8_t (&entry)[guided_entry_size])
{
    if (!recording_open)
        return;
    // Each entry goes out as it comes, so that a run cut short by a crash
    // leaves its temporary file whole up to there.
    if (fwrite(entry, 1, sizeof entry, recording.stream) == sizeof entry &&
        fflush(recording.stream) == 0) {
        recording_whole_bytes += sizeof entry;
        ++recording_entries;
        return;
    }
    // A full disk: the entries before are kept, the part of one cut off. In
    // place (standard output, a FIFO) what went out has gone.
    std::string failed =
        "cannot write the recording " + output_name(recording) + ": " + strerror(errno) + "; ";
    const bool in_place = recording.temporary.empty();
    std::string error;
    recording_open = false;
    output_failed = true;
    if (!finish_output_cut(recording, recording_whole_bytes, error))
        complain(failed + error + "; the test goes on without recording");
    else if (in_place)
        complain(failed + "the test goes on without recording");
    else
        complain(failed +
                 format_text("the %d entries before are kept, and the test goes on "
                             "without recording: ",
                             (int)recording_entries) +
                 recording_kept_text());
}

void record_mark(const guided_mark &mark)
{
    uint8_t entry[guided_entry_size];
    encode_guided_mark(mark, entry);
    write_entry(entry);
}

void record_record(long long time_us, const touch_sample &record)
{
    uint8_t entry[guided_entry_size];
    encode_guided_record(time_us, record, entry);
    write_entry(entry);
}

// Opens FILE by touchpanel's rules, refusing at once what would fail only at
// the end, and writes the header. False with the reason said.
bool start_recording(const settings &chosen)
{
    std::string error;
    if (!open_output(chosen.output, {}, chosen.force, output_binary, recording, error)) {
        complain(error);
        return false;
    }
    recording_open = true;
    if (fwrite(guided_recording_magic, 1, guided_header_size, recording.stream) !=
            guided_header_size ||
        fflush(recording.stream) != 0) {
        complain("cannot write the recording " + output_name(recording) + ": " + strerror(errno));
        abandon_recording();
        return false;
    }
    recording_whole_bytes = guided_header_size;
    if (chosen.output == "-")
        report_stream = stderr;
    return true;
}

// Set when standard output could not take the report (its reader gone, a
// full disk): said once, and the run then ends as on a signal.
bool report_failed = false;

void put_report(const std::string &text)
{
    if (report_failed)
        return;
    fputs(text.c_str(), report_stream);
    std::string error;
    if (report_stream != stdout) {
        fflush(report_stream);
    } else if (!flush_standard_output(error)) {
        complain(error);
        report_failed = true;
        output_failed = true;
    }
}

// --- The calibration ----------------------------------------------------------

// Opened with the recording, by the same rules, so that a FILE that cannot
// be written is said before the run, not after it.
output_file calibration_output;
bool calibration_open = false;

bool start_calibration(const settings &chosen)
{
    if (!chosen.calibrate || chosen.calibration_file.empty())
        return true;
    std::string error;
    if (!open_output(chosen.calibration_file, {}, chosen.force, output_text, calibration_output,
                     error)) {
        complain(error);
        return false;
    }
    calibration_open = true;
    if (chosen.calibration_file == "-")
        report_stream = stderr;
    return true;
}

void abandon_calibration()
{
    if (calibration_open)
        abandon_output(calibration_output);
    calibration_open = false;
}

// The calibration that the judged run measured, written, or why not said
// (and the run then ends with status 1). The error it leaves at each
// target follows the result, on standard error under --json.
void write_calibration(const settings &chosen, const test_result &result)
{
    if (!chosen.calibrate)
        return;
    calibration made = make_calibration(chosen.calibration_form, result.targets, chosen.range,
                                        chosen.max_error_px);
    const std::string check = "\n" + calibration_check_text(made);
    const std::string form = calibration_format_names[chosen.calibration_form];
    std::string error;
    bool written = made.status == calibration_made;
    if (written && calibration_open) {
        calibration_open = false;
        written = fwrite(made.text.data(), 1, made.text.size(), calibration_output.stream) ==
                  made.text.size();
        if (!written)
            error = "cannot write the calibration to " + output_name(calibration_output) + ": " +
                    strerror(errno);
        if (!end_output(calibration_output, written, error)) {
            complain(error);
            written = false;
        }
    }
    if (chosen.json)
        fputs(check.c_str(), stderr);
    else
        put_report(written && chosen.calibration_file.empty() ? "\n" + made.text + check : check);
    if (made.status != calibration_made) {
        abandon_calibration();
        complain("no calibration for " + form + ": " + made.why);
    } else if (written && !chosen.calibration_file.empty()) {
        complain("the calibration for " + form + " is " + where_saved(calibration_output));
    }
    if (!written)
        output_failed = true;
}

// --- The screen ---------------------------------------------------------------

SDL_Surface *screen = NULL;
TTF_Font *large_font = NULL; // the verdict's letters; `font` is the 12-point one
const int prompt_top = 60;   // between the top row of targets and the middle one

void paint_white()
{
    SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 255, 255, 255));
}

// `text` centred across the screen with its top at `top`, in `with`.
void draw_centred(const std::string &text, int top, TTF_Font *with, Uint8 r, Uint8 g, Uint8 b)
{
    int width = 0, height = 0;
    TTF_Font *usual = font;
    font = with;
    TTF_SizeText(font, text.c_str(), &width, &height);
    draw_text(screen, text.c_str(), (320 - width) / 2, top, r, g, b);
    font = usual;
}

// The cross, 1 px wide; 3 px wide while a press on it is being taken.
void draw_cross(screen_point at, bool pressing)
{
    Uint32 colour =
        pressing ? SDL_MapRGB(screen->format, 0, 0, 255) : SDL_MapRGB(screen->format, 0, 0, 0);
    const int half = pressing ? 1 : 0;
    SDL_Rect across = {(Sint16)(at.x - target_cross_arm_px), (Sint16)(at.y - half),
                       2 * target_cross_arm_px + 1, (Uint16)(2 * half + 1)};
    SDL_Rect down = {(Sint16)(at.x - half), (Sint16)(at.y - target_cross_arm_px),
                     (Uint16)(2 * half + 1), 2 * target_cross_arm_px + 1};
    SDL_FillRect(screen, &across, colour);
    SDL_FillRect(screen, &down, colour);
}

// The seconds left for the current target, counted up: a whole second is
// shown until it has gone.
int seconds_left(const target_run &run, long long now_ms)
{
    long long left = run.outcomes[run.current].due_ms - now_ms;
    return left <= 0 ? 0 : (int)((left + 999) / 1000);
}

// A press on the current cross is being taken (not one held over from the
// last cross, which is left out until the pen lifts).
bool taking_press(const target_run &run)
{
    return !run.ignoring_press && !run.press.empty();
}

// The current target with what it asks of the user and the time it has left.
void paint_target(const target_run &run, run_step last, long long now_ms)
{
    paint_white();
    const bool pressing = taking_press(run);
    draw_cross(run.targets[run.current], pressing);
    const char *ask = run.ignoring_press   ? "lift the pen first"
                      : pressing           ? "hold still, then lift"
                      : last == step_moved ? "hold still"
                      : last == step_short ? "hold the pen on the cross longer"
                      : last == step_held  ? "lift sooner, then touch the cross"
                                           : "touch the cross and lift";
    draw_centred(format_text("%s: %d of %d", ask, (int)run.current + 1, (int)run.targets.size()),
                 prompt_top, font, 0, 0, 0);
    draw_centred(format_text("%d s left", seconds_left(run, now_ms)), prompt_top + 16, font, 0, 0,
                 0);
}

// `text` broken into lines that fit `width` px in the 12-point font.
std::vector<std::string> fit_lines(const std::string &text, int width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start), longer;
        start = end + 1;
        if (word.empty())
            continue;
        longer = line.empty() ? word : line + " " + word;
        int w = 0, h = 0;
        TTF_SizeText(font, longer.c_str(), &w, &h);
        if (w > width && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

const int result_line_px = 14;
const int result_left_px = 4;
const int result_bottom_px = 222; // where the line that says how to end begins

// The result as the whole report: the verdict and its limit, each failing
// finding in words (red, marked "!"), each target's error with the failing
// ones red and marked, and how to end.
void paint_result(const test_result &result)
{
    paint_white();
    if (result.pass)
        draw_centred("PASS", 2, large_font, 0, 128, 0);
    else
        draw_centred("FAIL", 2, large_font, 192, 0, 0);
    draw_centred(format_text("each cross within %g px to pass", result.max_error_px), 48, font, 0,
                 0, 0);
    std::vector<std::pair<std::string, bool>> lines; // text, failing
    for (const finding &f : result.findings) {
        if (f.level != severity_fail || f.code == "too_far")
            continue;
        std::vector<std::string> words =
            fit_lines("! " + f.code + ": " + f.message, 320 - 2 * result_left_px);
        for (const std::string &w : words)
            lines.push_back({w, true});
    }
    for (size_t t = 0; t < result.targets.size(); ++t) {
        const target_result &r = result.targets[t];
        std::string line = format_text("%d  (%d, %d)  ", (int)t + 1, r.target.x, r.target.y);
        bool failing = !target_passes(r, result.max_error_px);
        line += r.reached ? format_text("%.1f px", r.error_px) : std::string("not reached");
        if (r.reached && failing)
            line += format_text("  ! over %g", result.max_error_px);
        lines.push_back({line, failing});
    }
    int top = 64;
    const int room = (result_bottom_px - top) / result_line_px;
    for (size_t l = 0; l < lines.size() && (int)l < room; ++l, top += result_line_px) {
        bool last_room = (int)l == room - 1 && l + 1 < lines.size();
        std::string text = last_room ? "... (the whole report on the console)" : lines[l].first;
        if (lines[l].second)
            draw_text(screen, text.c_str(), result_left_px, top, 192, 0, 0);
        else
            draw_text(screen, text.c_str(), result_left_px, top, 0, 0, 0);
    }
    // A panel that sent nothing cannot be tapped.
    draw_centred(result.records_seen == 0 ? "press button 8 to end"
                                          : "tap, or press button 8, to end",
                 result_bottom_px, font, 0, 0, 0);
}

// An evdev panel (--device /dev/input/eventN), read through libevdev.
evdev_source touch_source;
bool touch_is_evdev = false;

// Ends the process after releasing what start-up took; `screen` and the
// fonts may be missing. What was recorded is put in place first.
[[noreturn]] void shut_down(int status)
{
    finish_recording();
    abandon_calibration();
    // Its grab ends here (and with the process, whatever ends it).
    close_evdev_source(touch_source);
    if (output_failed && status != status_usage)
        status = status_early;
    SDL_FreeSurface(screen);
    if (font != NULL)
        TTF_CloseFont(font);
    if (large_font != NULL)
        TTF_CloseFont(large_font);
    SDL_Quit();
    exit(status);
}

[[noreturn]] void fail_to_start(const std::string &message)
{
    complain(message);
    abandon_recording();
    shut_down(status_early);
}

// The font of an installed touchtargets: DATADIR/touchtest/arial.ttf, found
// from the folder of the executable as the kernel knows it, so that an
// installed tree moved as a whole still finds it. Empty where there is no
// such file (a build tree, the device's folder).
std::string installed_font()
{
    std::string folder, why;
    if (!own_folder(folder, why))
        return "";
    const std::string path = folder + "/" + TOUCHTARGETS_FONT_FROM_BINARY;
    return access(path.c_str(), R_OK) == 0 ? path : "";
}

// Both sizes from one file, and only a font that draws the texts.
bool open_fonts(const std::string &path)
{
    if (font != NULL)
        TTF_CloseFont(font);
    if (large_font != NULL)
        TTF_CloseFont(large_font);
    font = TTF_OpenFont(path.c_str(), 12);
    large_font = TTF_OpenFont(path.c_str(), 40);
    return font != NULL && large_font != NULL && font_draws_status_text();
}

void start_screen()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        fail_to_start(std::string("cannot start SDL's video: ") + SDL_GetError());
    // Without the joystick button 8 cannot end the test, but a signal can.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0 || SDL_JoystickOpen(0) == NULL)
        complain("no joystick 0, so button 8 cannot end the test (SIGINT and SIGTERM do)");
    screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (screen == NULL)
        fail_to_start(std::string("cannot set the 320 x 240 16-bit video mode: ") + SDL_GetError());
    SDL_WM_SetCaption("touchtargets", "touchtargets");
    if (TTF_Init() < 0)
        fail_to_start(std::string("cannot start the font renderer: ") + TTF_GetError());
    std::string installed = installed_font();
    if (!open_fonts("./arial.ttf") && (installed.empty() || !open_fonts(installed)))
        fail_to_start("cannot open a font that draws at ./arial.ttf" +
                      (installed.empty() ? std::string() : " nor at " + installed) +
                      ": start it in its own folder, or with run-touchtargets.sh");
}

// --- The run ------------------------------------------------------------------

std::string quit_reason(const SDL_Event &event)
{
    if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.button == quit_button)
        return "button 8";
    // The signals are the process's own (process.h): SDL leaves them alone.
    if (event.type == SDL_QUIT)
        return "the window's close";
    return "";
}

// Says what a step did on standard output, unless the output is JSON.
void report_step(const settings &chosen, const target_run &run, const step_report &step)
{
    std::string line = step_line(run, step, chosen.target_seconds);
    if (chosen.json || line.empty())
        return;
    put_report(line + "\n");
}

int targets_taken(const target_run &run)
{
    return (int)run.current;
}

} // namespace

} // namespace touchtargets

int main(int argc, char **argv)
{
    using namespace touchtargets;
    // Before anything is opened: no file takes descriptor 1 (process.h).
    open_standard_descriptors();
    settings chosen;
    int status = read_command_line(argc, argv, chosen);
    if (status >= 0) {
        std::string error;
        if (flush_standard_output(error))
            return status;
        complain(error);
        return status_early;
    }

    // Set before SDL starts, which then leaves SIGINT and SIGTERM to them:
    // every ending signal ends the run in order, keeping what it recorded.
    stop_on_signals();
    if (!chosen.output.empty() && !start_recording(chosen))
        return status_early;
    if (!start_calibration(chosen)) {
        abandon_recording();
        return status_early;
    }
    start_screen();
    int touch_fd = chosen.device.empty()
                       ? open_touch_device()
                       : open(chosen.device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (touch_fd < 0 && chosen.device.empty())
        fail_to_start(std::string("cannot open /dev/touchscreen/wm97xx: ") + strerror(errno) +
                      ": load the touch driver and check 'ls -l /dev/touchscreen/wm97xx'");
    if (touch_fd < 0)
        fail_to_start("cannot open " + chosen.device + ": " + strerror(errno) +
                      " (touchpanel devices lists the touch devices and who can read them)");
    touch_is_evdev = !chosen.device.empty() && is_evdev_node(touch_fd);
    std::string evdev_error;
    if (touch_is_evdev &&
        !open_evdev_source(touch_fd, chosen.device, chosen.grab, touch_source, evdev_error))
        fail_to_start(evdev_error);
    // The calibration is for the range the evdev device announces itself.
    const evdev_facts &facts = touch_source.facts;
    const evdev_range &x = facts.x.present ? facts.x : facts.mt_x;
    const evdev_range &y = facts.y.present ? facts.y : facts.mt_y;
    std::string range_error;
    if (touch_is_evdev && !chosen.range_given &&
        !make_device_range(x.minimum, x.maximum, y.minimum, y.maximum, chosen.range, range_error) &&
        chosen.calibrate)
        complain(chosen.device + " announces x from " + std::to_string(x.minimum) + " to " +
                 std::to_string(x.maximum) + " and y from " + std::to_string(y.minimum) + " to " +
                 std::to_string(y.maximum) + ", which no calibration can be made for (" +
                 range_error + "): it is made for 0:4095,0:4095; give --device-range " +
                 "XMIN:XMAX,YMIN:YMAX for the range its consumer reads");
    if (chosen.grab && !touch_is_evdev)
        fail_to_start(
            "--grab takes an evdev node (/dev/input/eventN), and " +
            (chosen.device.empty() ? std::string("/dev/touchscreen/wm97xx") : chosen.device) +
            " is none");

    // The run's clock starts with the first cross; the recording keeps its
    // microseconds, the run its milliseconds, so that a replay of the file
    // sees the very times the run saw.
    const long long start_us = now_us();
    const long long target_ms = (long long)(chosen.target_seconds * 1000);
    target_run run;
    start_target_run(run, target_layout(chosen.targets), target_ms, 0);
    record_mark(guided_run_mark(0, chosen.targets, target_ms, chosen.max_error_px));
    record_mark(guided_target_mark(0, 1, run.targets[0].x, run.targets[0].y));
    test_result result;
    bool judged = false, repaint = true, tap_started = false, tapped = false;
    bool shown_pressing = false, shown_lift = false;
    int shown_left = -1;
    run_step last = step_nothing;
    std::string ended_by;
    touch_sample sample = {};
    SDL_Event event;

    while (!quit_requested && !stop_requested && !report_failed && !tapped) {
        while (SDL_PollEvent(&event)) {
            if (!quit_requested)
                ended_by = quit_reason(event);
            check_quit_event(&event);
            if (event.type == SDL_VIDEOEXPOSE || event.type == SDL_ACTIVEEVENT)
                repaint = true;
        }
        if (quit_requested || stop_requested)
            break;

        ssize_t got = -1;
        int read_error = EAGAIN, arrived = 0;
        if (touch_is_evdev) {
            timed_record record;
            int status = read_evdev_record(touch_source, touch_wait_ms, record, evdev_error);
            got = status == 0 ? 0 : status == 1 ? (ssize_t)sizeof record.bytes : -1;
            if (status < 0) {
                complain(evdev_error);
                read_error = EIO;
            }
            if (status == 1) {
                sample = record_sample(record);
                arrived = 1;
            }
        } else {
            uint8_t bytes[sizeof(touch_sample)];
            got = read_touch_device(touch_fd, bytes, touch_bytes_wanted());
            read_error = errno;
            arrived = take_touch_bytes(bytes, got, &sample);
        }
        const long long pass_us = now_us() - start_us;
        if (!judged && got == 0) {
            complain(format_text("the touch device's stream ended after %d of %d targets: "
                                 "the driver has gone; check it with 'ls -l "
                                 "/dev/touchscreen/wm97xx' and dmesg",
                                 targets_taken(run), (int)run.targets.size()));
            shut_down(status_early);
        }
        if (!judged && got < 0 && read_error != EAGAIN && read_error != EINTR) {
            complain(format_text("reading the touch device failed after %d of %d targets: %s",
                                 targets_taken(run), (int)run.targets.size(),
                                 strerror(read_error)));
            shut_down(status_early);
        }

        if (arrived) {
            record_record(pass_us, sample);
            // On the result screen, a press that begins there and lifts ends it.
            if (judged && sample.pressure != 0 && !run.ignoring_press)
                tap_started = true;
            if (judged && sample.pressure == 0 && tap_started)
                tapped = true;
        }
        step_report step = take_target_pass(run, arrived ? &sample : NULL, guided_run_ms(pass_us));
        // A target's turn is over: the next cross has nothing yet to say.
        const bool turn_over =
            step.step == step_taken || step.step == step_not_reached || step.step == step_held_out;
        if (turn_over && !target_run_done(run))
            record_mark(guided_target_mark(pass_us, (int)run.current + 1,
                                           run.targets[run.current].x, run.targets[run.current].y));
        if (step.step != step_nothing) {
            report_step(chosen, run, step);
            last = turn_over ? step_nothing : step.step;
            repaint = true;
        }
        // The countdown and the cross's look follow the clock and the pen,
        // while there is a cross (the last press taken, the result is next).
        if (!judged && !target_run_done(run)) {
            const bool pressing = taking_press(run);
            const int left = seconds_left(run, guided_run_ms(pass_us));
            if (pressing != shown_pressing || left != shown_left ||
                run.ignoring_press != shown_lift)
                repaint = true;
            shown_pressing = pressing;
            shown_left = left;
            shown_lift = run.ignoring_press;
        }

        if (!judged && target_run_done(run)) {
            result = judge_run(run, chosen.max_error_px);
            judged = true;
            record_mark(guided_judged_mark(pass_us, result.pass));
            // The run is whole: it has its name before the result screen.
            finish_recording();
            put_report(chosen.json ? result_json(result) : result_table(result));
            write_calibration(chosen, result);
        }
        if (repaint) {
            if (judged)
                paint_result(result);
            else
                paint_target(run, last, guided_run_ms(pass_us));
            if (SDL_Flip(screen) < 0)
                complain(std::string("cannot show the screen: ") + SDL_GetError());
            repaint = false;
        }
    }

    if (report_failed)
        ended_by = "the failure of standard output";
    else if (stop_requested)
        ended_by = signal_name(stop_requested);
    if (!judged) {
        complain(format_text("ended by %s after %d of %d targets, before the test was done",
                             ended_by.empty() ? "a quit" : ended_by.c_str(), targets_taken(run),
                             (int)run.targets.size()));
        shut_down(status_early);
    }
    shut_down(result.pass ? status_pass : status_fail);
}
