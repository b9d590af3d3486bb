#include "harness.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "x11_capture.h"

namespace
{

std::string setting(const char *name, const std::string &fallback)
{
    // A variable set to the empty string counts as unset and gives the fallback.
    const char *value = getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> split_words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string test_name()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Names of parameterised tests contain slashes, which would act as directories in a picture's
    // path.
    for (char &c : name)
        if (c == '/')
            c = '_';
    return name;
}

// "waited N ms for WHAT" and, when the utility ended meanwhile, how.
testing::AssertionResult waited_in_vain(int timeout_ms, const std::string &what,
                                        const std::string &why)
{
    // A non-empty `why` means that the wait was cut short, so the timeout is left out of the
    // message.
    if (!why.empty())
        return testing::AssertionFailure() << "while waiting for " << what << ", " << why;
    return testing::AssertionFailure() << "waited " << timeout_ms << " ms for " << what;
}

} // namespace

rgb_image expected_screen(const std::string &text)
{
    // The font is opened on the first call and kept for later ones; a failed opening is tried
    // again next time.
    static TTF_Font *same_font = nullptr;
    if (same_font == nullptr) {
        TTF_Init();
        same_font = TTF_OpenFont(TOUCHTEST_BUILD_DIR "/arial.ttf", 12);
    }
    // The masks give 5 red, 6 green and 5 blue bits, the layout that rgb_from_565 unpacks below.
    // Comparing at 16-bit depth matters, because blended text edges lose the same low bits here as
    // on a 16-bit screen.
    SDL_Surface *screen =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xf800, 0x07e0, 0x001f, 0);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 255, 255));
    SDL_Color black = {0, 0, 0, 0};
    SDL_Surface *line =
        same_font ? TTF_RenderText_Blended(same_font, text.c_str(), black) : nullptr;
    SDL_Rect at = {0, 10, 0, 0};
    SDL_BlitSurface(line, nullptr, screen, &at);
    SDL_FreeSurface(line);

    rgb_image image;
    image.width = screen->w;
    image.height = screen->h;
    image.rgb.resize((size_t)screen->w * (size_t)screen->h * 3);
    // The pitch is in bytes and may include padding, so half of it is the row step in 16-bit
    // pixels. The result has no padding: pixel (5, 2) of a 320-wide screen starts at byte (2 * 320
    // + 5) * 3 = 1935.
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x)
            rgb_from_565(((const Uint16 *)screen->pixels)[y * screen->pitch / 2 + x],
                         &image.rgb[((size_t)y * (size_t)screen->w + (size_t)x) * 3]);
    SDL_FreeSurface(screen);
    return image;
}

long count_differences(const rgb_image &a, const rgb_image &b)
{
    // Taking the larger area keeps a size mismatch from looking like a match: an empty picture
    // against 320 x 240 gives 76800. Past this check both pictures have the same dimensions, which
    // the loop relies on when it indexes b by a's size.
    if (a.width != b.width || a.height != b.height)
        return (long)std::max(a.width * a.height, b.width * b.height);
    long differing = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        differing += memcmp(&a.rgb[i], &b.rgb[i], 3) != 0;
    return differing;
}

std::string save_for_inspection(const rgb_image &image, const std::string &name)
{
    std::string directory = setting("TOUCHTEST_E2E_OUTPUT", TOUCHTEST_BUILD_DIR "/e2e-output");
    // An existing directory is fine, and any other failure here surfaces when write_png cannot
    // create the file. Only the last level of the path is created.
    mkdir(directory.c_str(), 0755);
    std::string path = directory + "/" + test_name() + "." + name + ".png";
    std::string error;
    if (!write_png(path, image, error))
        return "(not saved: " + error + ")";
    return path;
}

void write_touch_bytes(stand_in_devices &devices, const void *bytes, size_t count)
{
    std::string error;
    if (!write_stand_in(devices.touch, bytes, count, error))
        ADD_FAILURE() << error;
}

void write_record(stand_in_devices &devices, uint16_t pressure, uint16_t x, uint16_t y,
                  uint16_t pad)
{
    uint8_t record[touch_record_size];
    encode_record(pressure, x, y, pad, record);
    write_touch_bytes(devices, record, sizeof record);
}

void write_button(stand_in_devices &devices, uint8_t button, bool pressed)
{
    uint8_t event[button_event_size];
    encode_button_event((uint32_t)now_ms(), button, pressed, event);
    std::string error;
    if (!write_stand_in(devices.buttons, event, sizeof event, error))
        ADD_FAILURE() << error;
}

int queued_touch_bytes(const stand_in_devices &devices)
{
    return queued_bytes(devices.touch);
}

// The thread starts inside this initialiser list. Members are initialised in the order of their
// declaration, so `writer` must stay declared last: run() reads fd, sample and going at once.
held_record_stream::held_record_stream(int fd, const touch_sample &sample)
    : fd(fd), sample(sample), writer([this] { run(); })
{
}

held_record_stream::~held_record_stream()
{
    stop();
}

void held_record_stream::stop()
{
    // The flag is cleared before the join, or the join would wait for a loop that does not end.
    // The joinable test lets the destructor call this again after an explicit stop(). The
    // descriptor must stay open until this returns.
    going = false;
    if (writer.joinable())
        writer.join();
}

void held_record_stream::run()
{
    uint8_t record[touch_record_size];
    // The sample does not change, so one encoding serves each write of the loop.
    encode_touch_sample(sample, record);
    while (going) {
        // A full FIFO (EAGAIN) only means the program is behind.
        if (write(fd, record, sizeof record) < 0 && errno != EAGAIN)
            return;
        pause_ms(2);
    }
}

bool start_utility(const run_options &options, stand_in_devices *devices, utility_run &run,
                   std::string &error)
{
    sandbox_request request;
    request.sandbox = setting("TOUCHTEST_SANDBOX", TOUCHTEST_BUILD_DIR "/touchtest-sandbox");
    request.stub = setting("TOUCHTEST_JOYSTICK_STUB", "");
    request.touch_device = options.touch_device;
    request.buttons = options.buttons;
    // The words of TOUCHTEST_RUNNER are split at white space, without quoting: "qemu-arm -L
    // /sysroot" gives three words. The final command is these words, then options.runner, the
    // binary and its arguments.
    if (options.program.empty())
        request.command = split_words(setting("TOUCHTEST_RUNNER", ""));
    request.command.insert(request.command.end(), options.runner.begin(), options.runner.end());
    request.command.push_back(options.program.empty()
                                  ? setting("TOUCHTEST_BINARY", TOUCHTEST_BUILD_DIR "/touchtest")
                                  : options.program);
    request.command.insert(request.command.end(), options.arguments.begin(),
                           options.arguments.end());
    request.directory =
        options.working_directory.empty() ? TOUCHTEST_BUILD_DIR : options.working_directory;
    // Each branch sets one of the two variables and names the other bare, the form that
    // start_request uses for unsetting. A DISPLAY or driver choice inherited from the person
    // running the tests thus does not decide where the utility draws.
    if (options.display.empty())
        request.environment = {"DISPLAY", "SDL_VIDEODRIVER=dummy"};
    else
        request.environment = {"DISPLAY=" + options.display, "SDL_VIDEODRIVER"};
    request.environment.push_back("SDL_AUDIODRIVER=dummy");
    // The test's own settings go last, so that they can override the ones above when settings are
    // applied in order.
    request.environment.insert(request.environment.end(), options.environment.begin(),
                               options.environment.end());
    return start_in_sandbox(request, devices, run, error);
}

testing::AssertionResult screen_matches(const std::string &display, const rgb_image &expected,
                                        const std::string &what, int timeout_ms)
{
    rgb_image shown;
    std::string error, why;
    // Stays -1 until a capture succeeds, which lets the failure message tell a screen never
    // captured from one with the wrong pixels.
    long differing = -1;
    bool matched = wait_until(
        [&] {
            // A failed capture is not final; the next look tries again until the time is up.
            if (!capture_display(display, shown, error))
                return false;
            differing = count_differences(shown, expected);
            return differing == 0;
        },
        timeout_ms, why, wait_pace{0, 20000000});
    if (matched)
        return testing::AssertionSuccess();
    testing::AssertionResult failure =
        waited_in_vain(timeout_ms, "the screen to show " + what, why);
    if (differing < 0)
        return failure << "; the screen could not be captured: " << error;
    return failure << "; " << differing
                   << " pixels still differ. Shown: " << save_for_inspection(shown, "shown")
                   << ", expected: " << save_for_inspection(expected, "expected");
}

testing::AssertionResult screen_shows(const std::string &display, const std::string &text,
                                      int timeout_ms)
{
    return screen_matches(display, expected_screen(text), "\"" + text + "\"", timeout_ms);
}

testing::AssertionResult screen_keeps_showing(const std::string &display, const std::string &text,
                                              int duration_ms)
{
    rgb_image expected = expected_screen(text), shown;
    std::string error, why;
    bool changed = false, captured = true;
    long long end = now_ms() + duration_ms;
    // Waits for the screen to change: the wait running out is the success.
    wait_until(
        [&] {
            captured = capture_display(display, shown, error);
            // A failed capture also ends the wait, and `captured` keeps it apart from a real
            // change in the messages below.
            changed = !captured || count_differences(shown, expected) != 0;
            // The wait ends on a change or at `end`, and `changed` tells which. Its own limit is
            // longer by default_wait_ms, so the quiet period normally finishes through this line
            // and not by running out.
            return changed || now_ms() >= end;
        },
        duration_ms + default_wait_ms, why, wait_pace{0, 20000000});
    // This comes first because a screen that changed after the utility ended is better explained
    // by that end.
    if (!why.empty())
        return testing::AssertionFailure()
               << "the screen was to go on showing \"" << text << "\", but " << why;
    if (!captured)
        return testing::AssertionFailure() << "cannot capture the screen: " << error;
    if (changed)
        return testing::AssertionFailure()
               << "the screen was to go on showing \"" << text
               << "\" but changed. Shown: " << save_for_inspection(shown, "shown")
               << ", expected: " << save_for_inspection(expected, "expected");
    return testing::AssertionSuccess();
}

// True when /proc/PID/syscall text `seen` says that the thread waits for the
// panel: blocked in a poll with the read step's bound of 100 ms (the X
// connection's polls wait without one), or in the sleep that waits out the
// bound after the panel's end. Under qemu-user the guest's poll is the
// host's ppoll, with a timeout only when the guest gave one.
static bool waits_for_the_panel(const std::string &seen)
{
    std::istringstream fields(seen);
    long number = -1;
    std::string fds, count, timeout;
    // A thread that is not blocked reads as "running", which is no number, so the parse fails and
    // the answer is false.
    if (!(fields >> number >> fds >> count >> timeout))
        return false;
#ifdef SYS_poll
    // The third argument of poll is its timeout in milliseconds, printed in hexadecimal: 0x64 is
    // 100. Some architectures have no poll call, hence the #ifdef.
    if (number == SYS_poll)
        return strtol(timeout.c_str(), nullptr, 16) == 100;
#endif
    // Here the third argument is a pointer to the timeout, not its value, so only a null pointer,
    // a wait without a bound, can be told apart.
    if (number == SYS_ppoll)
        return strtol(timeout.c_str(), nullptr, 16) != 0;
    return number == SYS_clock_nanosleep;
}

testing::AssertionResult waiting_for_a_record(const utility_run &run, int timeout_ms)
{
    // /proc/PID/syscall starts with the number of the call the thread is
    // blocked in and its arguments. Under an emulator or valgrind the host
    // process blocks in the host's call all the same.
    std::string path = "/proc/" + std::to_string(run.utility_pid) + "/syscall", seen, why;
    bool waiting = wait_until(
        [&] {
            // Kept outside the lambda so that a failure can quote the last text read.
            seen = read_whole_file(path);
            return waits_for_the_panel(seen);
        },
        timeout_ms, why);
    if (waiting)
        return testing::AssertionSuccess();
    return waited_in_vain(timeout_ms,
                          "the utility (pid " + std::to_string(run.utility_pid) +
                              ") to wait for the panel",
                          why)
           << "; " << path << " says: " << seen;
}

testing::AssertionResult panel_drained(const stand_in_devices &devices, int timeout_ms)
{
    int queued = 0;
    std::string why;
    // The count is stored as it is tested, so the message gives the bytes left at the last look.
    if (wait_until([&] { return (queued = queued_touch_bytes(devices)) == 0; }, timeout_ms, why))
        return testing::AssertionSuccess();
    return waited_in_vain(timeout_ms, "the utility to read the panel", why)
           << "; " << queued << " bytes are still queued";
}

testing::AssertionResult error_output_is(const utility_run &run, const std::string &expected,
                                         int timeout_ms)
{
    std::string seen, why;
    // The whole text must be equal, so partial output just keeps the wait going.
    if (wait_until([&] { return (seen = standard_error(run)) == expected; }, timeout_ms, why))
        return testing::AssertionSuccess();
    return waited_in_vain(timeout_ms, "standard error to be \"" + expected + "\"", why)
           << "; it is \"" << seen << "\"";
}

void e2e_test::SetUp()
{
    std::string error;
    // A failed SetUp makes GoogleTest skip the test's body, but TearDown still runs.
    ASSERT_TRUE(make_stand_ins(devices, error)) << error;
}

void e2e_test::TearDown()
{
    // The utility goes first, while its display and devices still exist. This also runs for tests
    // that started no utility or screen, with the members as they were constructed.
    kill_utility(run);
    stop_xvfb(xvfb);
    remove_stand_ins(devices);
}

void e2e_test::with_display()
{
    std::string error;
    ASSERT_TRUE(start_xvfb(xvfb, error)) << error;
    // start() reads this option, so with_display() has no effect on a utility already running.
    options.display = xvfb.display;
}

void e2e_test::start()
{
    std::string error;
    // ASSERT_TRUE leaves only this function; the calling test goes on unless it checks for a fatal
    // failure.
    ASSERT_TRUE(start_utility(options, &devices, run, error)) << error;
}
