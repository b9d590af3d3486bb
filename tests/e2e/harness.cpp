/*
 * Runs the utility under test in a sandbox, feeds it touches and button presses through FIFOs and
 * judges it by what its screen, its output files and /proc show. make_stand_ins creates the FIFOs
 * first, since start_utility hands their paths to the sandbox and puts the logs in the same
 * folder. After that the test process writes device bytes and polls for each effect up to a
 * deadline on now_ms, so tests do not depend on fixed sleeps. The e2e_test fixture holds the
 * shared state (devices, options, run, xvfb) and takes it down in the reverse order of use.
 */
#include "harness.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "x11_capture.h"

namespace
{

// A variable that is set but empty counts as unset, so exporting NAME= gives the fallback too.
std::string setting(const char *name, const std::string &fallback)
{
    const char *value = getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Splits at white space only: quotes and backslashes have no meaning, so a word cannot contain a
// blank.
std::vector<std::string> split_words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Reads to the end of the stream without asking for a size, which also suits /proc files, whose
// size reads as 0. A file that cannot be opened gives "", the same as an empty one.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads from `fd` until EOF or `timeout_ms`; returns what came.
std::string read_until_eof(int fd, int timeout_ms)
{
    std::string text;
    long long deadline = now_ms() + timeout_ms;
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0)
            break;
        // Each poll gets only the time still left, so a writer that trickles bytes cannot stretch
        // the total wait beyond timeout_ms.
        struct pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, (int)left) <= 0)
            break;
        char chunk[256];
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        text.append(chunk, (size_t)got);
        // The closing brace of the sandbox's JSON object ends the read as well, so the caller need
        // not wait for EOF from a process that keeps its end open while it runs.
        if (text.find('}') != std::string::npos)
            break;
    }
    return text;
}

std::string test_name()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Names of parameterised tests contain slashes, as in drivers/suite.test/0. In a file name
    // those would point into folders that do not exist, so that example becomes
    // drivers_suite.test_0.
    for (char &c : name)
        if (c == '/')
            c = '_';
    return name;
}

} // namespace

// The monotonic clock does not jump when the system time is set, so deadlines built on it hold.
// Only differences mean something: 12 s and 345678901 ns give 12345.
long long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// nanosleep takes less than a second in its nanosecond field, hence the split: 1500 ms becomes 1 s
// and 500000000 ns. A signal can end the pause early, so callers check their condition again
// instead of counting pauses.
void pause_ms(int ms)
{
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// Gives the child's pid, or a negative value with `error` set when fork fails. Failures after the
// fork show only in the exit status, as in a shell: 126 when the files or the directory cannot be
// used, 127 when the program cannot be executed. The child leaves by _exit, so it never runs the
// test process's exit handlers or flushes its copied buffers.
pid_t start_as_from_shell(const std::vector<std::string> &words, const std::string &output_path,
                          const std::string &error_path, const std::string &directory,
                          const std::vector<std::string> &environment, int info_fd,
                          std::string &error)
{
    pid_t pid = fork();
    if (pid == 0) {
        // Ignored signals and the signal mask survive exec. Without this reset the program would
        // inherit whatever the test runner ignores or blocks, and SIGINT or SIGTERM might not end
        // it.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int in = open("/dev/null", O_RDONLY);
        int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The log files are opened before chdir, so relative paths mean the same file here as in
        // the parent, which reads them later.
        if (in < 0 || out < 0 || err < 0 || (!directory.empty() && chdir(directory.c_str()) != 0))
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // This comes after the three standard descriptors because open may have given one of them
        // number 3, which this dup2 replaces. The copy does not carry the close-on-exec flag, so
        // the program still has it after exec.
        if (info_fd >= 0)
            dup2(info_fd, 3);
        // "NAME=VALUE" sets and a bare "NAME" removes the variable. Only the first equals sign
        // splits, so "A=b=c" gives A the value "b=c". Entries apply in order, so a later one for
        // the same name wins.
        for (const std::string &setting : environment) {
            size_t equals = setting.find('=');
            if (equals == std::string::npos)
                unsetenv(setting.c_str());
            else
                setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
        }
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(strdup(word.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        error = std::string("cannot fork: ") + strerror(errno);
    return pid;
}

bool start_xvfb(xvfb_server &server, std::string &error)
{
    int ends[2];
    if (pipe(ends) != 0) {
        error = std::string("cannot make a pipe for Xvfb: ") + strerror(errno);
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        close(ends[0]);
        // This pipe is made without close-on-exec, so its write end stays open across exec under
        // the same number, which Xvfb is told as text.
        std::string fd = std::to_string(ends[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x16", "-noreset",
               "-nolisten", "tcp", (char *)nullptr);
        _exit(127);
    }
    // With the parent's copy closed, the pipe reaches EOF when Xvfb ends, and the loop below stops
    // at once instead of waiting out the deadline.
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        error = std::string("cannot start Xvfb: ") + strerror(errno);
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    long long deadline = now_ms() + default_wait_ms;
    // The number may arrive in pieces, so only the newline proves it complete: "1" could be the
    // start of "12". For "12\n" the display becomes ":12".
    while (number.find('\n') == std::string::npos && now_ms() < deadline) {
        struct pollfd ready = {ends[0], POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char chunk[16];
            ssize_t got = read(ends[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            number.append(chunk, (size_t)got);
        }
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        // A server that never reported is killed and reaped here, because the caller gets no pid
        // to stop it with.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        error = "Xvfb did not report a display within 10 s (is it installed? "
                "sudo apt-get install xvfb)";
        return false;
    }
    server.pid = pid;
    server.display = ":" + number.substr(0, number.find('\n'));
    return true;
}

// Waits until the server has ended, so no zombie is left. The pid is reset so that a second call
// cannot signal a process that has since been given the same number.
void stop_xvfb(xvfb_server &server)
{
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    server.pid = -1;
}

// Draws the reference picture with SDL and SDL_ttf: one line of black text at x 0, y 10 on a white
// 320x240 screen. If the line cannot be rendered the picture stays plain white, as SDL refuses to
// blit a null surface and ignores freeing one.
rgb_image expected_screen(const std::string &text)
{
    // The font is opened on the first call that succeeds and kept for the rest of the process.
    static TTF_Font *same_font = nullptr;
    if (same_font == nullptr) {
        TTF_Init();
        same_font = TTF_OpenFont(TOUCHTEST_BUILD_DIR "/arial.ttf", 12);
    }
    // The masks give 5 bits to red, 6 to green and 5 to blue, the 16-bit depth Xvfb is started
    // with. Blended text is thus rounded to the same number of bits as on that screen before the
    // two are compared.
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
    // pitch counts bytes per row, so half of it counts 16-bit pixels. With a pitch of 640, pixel
    // (5, 10) is source element 3205 and starts at byte 9615 of the RGB data.
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x)
            rgb_from_565(((const Uint16 *)screen->pixels)[y * screen->pitch / 2 + x],
                         &image.rgb[((size_t)y * (size_t)screen->w + (size_t)x) * 3]);
    SDL_FreeSurface(screen);
    return image;
}

// Counts pixels, not bytes: a pixel that differs in all three channels adds 1. Pictures of
// different sizes give the pixel count of the larger, so a 0 means equal size and content unless
// both are empty.
long count_differences(const rgb_image &a, const rgb_image &b)
{
    if (a.width != b.width || a.height != b.height)
        return (long)std::max(a.width * a.height, b.width * b.height);
    long differing = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        differing += memcmp(&a.rgb[i], &b.rgb[i], 3) != 0;
    return differing;
}

// Gives the path for the failure message, or the reason in brackets, so a picture that cannot be
// saved does not hide the failure being reported. The result of mkdir is ignored because the
// folder usually exists already; if it cannot be made, write_png reports that.
std::string save_for_inspection(const rgb_image &image, const std::string &name)
{
    std::string directory = setting("TOUCHTEST_E2E_OUTPUT", TOUCHTEST_BUILD_DIR "/e2e-output");
    mkdir(directory.c_str(), 0755);
    std::string path = directory + "/" + test_name() + "." + name + ".png";
    std::string error;
    if (!write_png(path, image, error))
        return "(not saved: " + error + ")";
    return path;
}

bool make_stand_ins(stand_in_devices &devices, std::string &error)
{
    std::string pattern = setting("TMPDIR", "/tmp") + "/touchtest-e2e-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        error = "cannot make a folder for the stand-in devices: " + std::string(strerror(errno));
        return false;
    }
    // Recorded before the steps that can still fail, so that remove_stand_ins can clear up a
    // half-made set. GoogleTest calls TearDown even when SetUp fails.
    devices.directory = name.data();
    devices.touch_path = devices.directory + "/wm97xx";
    devices.buttons_path = devices.directory + "/js0";
    if (mkfifo(devices.touch_path.c_str(), 0600) != 0 ||
        mkfifo(devices.buttons_path.c_str(), 0600) != 0) {
        error = "cannot make the stand-in FIFOs: " + std::string(strerror(errno));
        return false;
    }
    // Read-write: the opens do not wait, and the FIFOs keep a writer.
    devices.touch_fd = open(devices.touch_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    devices.buttons_fd = open(devices.buttons_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (devices.touch_fd < 0 || devices.buttons_fd < 0) {
        error = "cannot open the stand-in FIFOs: " + std::string(strerror(errno));
        return false;
    }
    return true;
}

// rmdir removes only an empty folder, so both FIFOs and the utility's two log files go first.
// Clearing the descriptors and the directory name makes a second call do nothing.
void remove_stand_ins(stand_in_devices &devices)
{
    if (devices.touch_fd >= 0)
        close(devices.touch_fd);
    if (devices.buttons_fd >= 0)
        close(devices.buttons_fd);
    devices.touch_fd = devices.buttons_fd = -1;
    if (devices.directory.empty())
        return;
    for (const std::string &path : {devices.touch_path, devices.buttons_path})
        unlink(path.c_str());
    for (const char *leftover : {"/stdout", "/stderr"})
        unlink((devices.directory + leftover).c_str());
    rmdir(devices.directory.c_str());
    devices.directory.clear();
}

// Writes all of `bytes`, waiting (bounded) while the FIFO is full.
static void write_all(int fd, const void *bytes, size_t count, const char *what)
{
    const char *next = (const char *)bytes;
    // One deadline covers the whole write and is not extended by progress. The descriptor is
    // non-blocking, so a full FIFO shows as EAGAIN and leads to the short poll below, whose result
    // does not matter because the write is simply tried again.
    long long deadline = now_ms() + default_wait_ms;
    while (count > 0) {
        ssize_t put = write(fd, next, count);
        if (put > 0) {
            next += put;
            count -= (size_t)put;
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << "cannot write to the " << what << ": " << strerror(errno);
            return;
        }
        if (now_ms() > deadline) {
            ADD_FAILURE() << "the " << what << " stayed full for 10 s: the utility stopped reading";
            return;
        }
        struct pollfd ready = {fd, POLLOUT, 0};
        poll(&ready, 1, 50);
    }
}

void write_touch_bytes(stand_in_devices &devices, const void *bytes, size_t count)
{
    write_all(devices.touch_fd, bytes, count, "stand-in panel");
}

// The record is 16 bytes: four 16-bit fields, low byte first, then eight zero bytes. A pressure of
// 300 (0x012c) is stored as 2c 01. Being far below PIPE_BUF, the record enters the FIFO whole or
// not at all.
void write_record(stand_in_devices &devices, uint16_t pressure, uint16_t x, uint16_t y,
                  uint16_t pad)
{
    const uint16_t fields[4] = {pressure, x, y, pad};
    uint8_t record[16] = {};
    for (int i = 0; i < 4; ++i) {
        record[2 * i] = (uint8_t)(fields[i] & 0xff);
        record[2 * i + 1] = (uint8_t)(fields[i] >> 8);
    }
    write_touch_bytes(devices, record, sizeof record);
}

void write_button(stand_in_devices &devices, uint8_t button, bool pressed)
{
    // struct js_event: u32 time (ms), s16 value, u8 type (1: button), u8 number.
    uint32_t time = (uint32_t)now_ms();
    uint8_t event[8];
    memcpy(event, &time, 4);
    event[4] = pressed ? 1 : 0;
    event[5] = 0;
    event[6] = 1;
    event[7] = button;
    write_all(devices.buttons_fd, event, sizeof event, "stand-in buttons");
}

// The test's own descriptor is open for reading too, so it can ask how much is waiting without
// taking any of it. If the ioctl fails the answer stays 0.
int queued_touch_bytes(const stand_in_devices &devices)
{
    int queued = 0;
    ioctl(devices.touch_fd, FIONREAD, &queued);
    return queued;
}

// Returns once the sandbox has reported the utility's pid. When it returns false after the fork,
// `run` already holds the sandbox's pid, so kill_utility can still end it.
bool start_utility(const run_options &options, stand_in_devices *devices, utility_run &run,
                   std::string &error)
{
    std::string sandbox = setting("TOUCHTEST_SANDBOX", TOUCHTEST_BUILD_DIR "/touchtest-sandbox");
    std::string binary = setting("TOUCHTEST_BINARY", TOUCHTEST_BUILD_DIR "/touchtest");
    std::string stub = setting("TOUCHTEST_JOYSTICK_STUB", "");
    std::string directory =
        options.working_directory.empty() ? TOUCHTEST_BUILD_DIR : options.working_directory;
    std::string log_directory = devices ? devices->directory : setting("TMPDIR", "/tmp");
    run.output_path = log_directory + "/stdout";
    run.error_path = log_directory + "/stderr";

    std::vector<std::string> words = {sandbox};
    if (devices && options.touch_device)
        words.insert(words.end(), {"--touch", devices->touch_path});
    if (devices && options.buttons)
        words.insert(words.end(), {"--buttons", devices->buttons_path});
    if (!stub.empty())
        words.insert(words.end(), {"--stub", stub});
    // Everything after "--" is the command to run: the words of TOUCHTEST_RUNNER, then the test's
    // own runner, then the binary, so each runner wraps what follows it. The 3 must match the
    // descriptor start_as_from_shell copies info_fd to.
    words.insert(words.end(), {"--info-fd", "3", "--"});
    for (const std::string &word : split_words(setting("TOUCHTEST_RUNNER", "")))
        words.push_back(word);
    words.insert(words.end(), options.runner.begin(), options.runner.end());
    words.push_back(binary);

    int info[2];
    if (pipe2(info, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + strerror(errno);
        return false;
    }
    std::vector<std::string> environment;
    // Without a display SDL gets its dummy video driver and DISPLAY is removed, so the developer's
    // own desktop is never used. With one, SDL_VIDEODRIVER is removed so that an inherited value
    // cannot keep SDL away from X. The test's entries come last and can override these.
    if (options.display.empty())
        environment = {"DISPLAY", "SDL_VIDEODRIVER=dummy"};
    else
        environment = {"DISPLAY=" + options.display, "SDL_VIDEODRIVER"};
    environment.push_back("SDL_AUDIODRIVER=dummy");
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    pid_t pid = start_as_from_shell(words, run.output_path, run.error_path, directory, environment,
                                    info[1], error);
    // Closed here so that a sandbox that dies early gives EOF to the read below instead of a wait
    // for the full timeout.
    close(info[1]);
    if (pid < 0) {
        close(info[0]);
        return false;
    }
    run.sandbox_pid = pid;
    run.exited = false;
    std::string about = read_until_eof(info[0], default_wait_ms);
    close(info[0]);
    size_t key = about.find("\"child-pid\":");
    if (key == std::string::npos) {
        // Gives a failing sandbox up to 2 s to end, so that its error file is likely complete when
        // quoted in the message.
        wait_for_exit(run, 2000);
        error = "the sandbox did not start the utility (" + sandbox +
                "); it said: " + read_file(run.error_path);
        return false;
    }
    // atoi skips the blanks after the colon and stops at the first character that is not a digit:
    // "child-pid": 4242 gives 4242.
    run.utility_pid = (pid_t)atoi(about.c_str() + key + strlen("\"child-pid\":"));
    return true;
}

static void record_status(utility_run &run, int status)
{
    run.exited = true;
    // Follows the shell's convention: exit(3) gives 3, death by SIGKILL (9) gives 137.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Not a pure query: when the sandbox has ended, this reaps it and records its status. A pid can be
// waited for only once, so `exited` answers every later call.
bool still_running(utility_run &run)
{
    if (run.exited || run.sandbox_pid <= 0)
        return false;
    int status;
    if (waitpid(run.sandbox_pid, &status, WNOHANG) == run.sandbox_pid) {
        record_status(run, status);
        return false;
    }
    return true;
}

// Leaves the process running on a timeout. Also false when no process was started, since then
// there is no exit to report.
bool wait_for_exit(utility_run &run, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    while (still_running(run)) {
        if (now_ms() > deadline)
            return false;
        pause_ms(10);
    }
    return run.exited;
}

void kill_utility(utility_run &run)
{
    if (!still_running(run))
        return;
    // The utility is signalled by its own pid because SIGKILL cannot be caught, so the sandbox has
    // no chance to pass it on. The blocking wait then reaps the sandbox and records the status.
    if (run.utility_pid > 0)
        kill(run.utility_pid, SIGKILL);
    kill(run.sandbox_pid, SIGKILL);
    int status;
    waitpid(run.sandbox_pid, &status, 0);
    record_status(run, status);
}

std::string standard_output(const utility_run &run)
{
    return read_file(run.output_path);
}

std::string standard_error(const utility_run &run)
{
    return read_file(run.error_path);
}

testing::AssertionResult screen_matches(const std::string &display, const rgb_image &expected,
                                        const std::string &what, int timeout_ms)
{
    rgb_image shown;
    std::string error;
    // -1 marks that no capture has succeeded yet, which separates a screen that could not be read
    // from one that showed something else.
    long differing = -1;
    long long deadline = now_ms() + timeout_ms;
    // The screen is captured at least once, even with a timeout of 0. A failed capture is tried
    // again until the deadline.
    do {
        if (capture_display(display, shown, error)) {
            differing = count_differences(shown, expected);
            if (differing == 0)
                return testing::AssertionSuccess();
        }
        pause_ms(20);
    } while (now_ms() < deadline);
    if (differing < 0)
        return testing::AssertionFailure()
               << "waited " << timeout_ms << " ms for the screen to show " << what
               << ", but could not capture it: " << error;
    return testing::AssertionFailure()
           << "waited " << timeout_ms << " ms for the screen to show " << what << "; " << differing
           << " pixels still differ. Shown: " << save_for_inspection(shown, "shown")
           << ", expected: " << save_for_inspection(expected, "expected");
}

testing::AssertionResult screen_shows(const std::string &display, const std::string &text,
                                      int timeout_ms)
{
    return screen_matches(display, expected_screen(text), "\"" + text + "\"", timeout_ms);
}

// The text must already be on the screen when this is called, for instance after screen_shows: the
// first picture that differs fails at once, and so does a failed capture. The screen is sampled
// about every 20 ms.
testing::AssertionResult screen_keeps_showing(const std::string &display, const std::string &text,
                                              int duration_ms)
{
    rgb_image expected = expected_screen(text), shown;
    std::string error;
    long long end = now_ms() + duration_ms;
    do {
        if (!capture_display(display, shown, error))
            return testing::AssertionFailure() << "cannot capture the screen: " << error;
        if (count_differences(shown, expected) != 0)
            return testing::AssertionFailure()
                   << "the screen was to go on showing \"" << text
                   << "\" but changed. Shown: " << save_for_inspection(shown, "shown")
                   << ", expected: " << save_for_inspection(expected, "expected");
        pause_ms(20);
    } while (now_ms() < end);
    return testing::AssertionSuccess();
}

// True when /proc/PID/syscall text `seen` says that the thread waits for the
// panel: blocked in a poll with the read step's bound (the X connection's
// polls wait without one), or in the sleep that waits out the bound after
// the panel's end. Under qemu-user the guest's poll is the host's ppoll, with
// a timeout only when the guest gave one.
static bool waits_for_the_panel(const std::string &seen)
{
    std::istringstream fields(seen);
    long number = -1;
    std::string fds, count, timeout;
    // A thread that is not blocked reads as "running", which is no number, and one blocked outside
    // a system call gives -1 with just two more fields. Both fail here and count as not waiting.
    if (!(fields >> number >> fds >> count >> timeout))
        return false;
#ifdef SYS_poll
    // The third argument of poll is its timeout in ms, shown in hexadecimal: 0x64 is the 100
    // looked for, while an endless wait shows as a different value. Some architectures have no
    // poll call, hence the #ifdef.
    if (number == SYS_poll)
        return strtol(timeout.c_str(), nullptr, 16) == 100;
#endif
    // For ppoll the third argument is a pointer to the timeout, so only its presence can be told:
    // 0x0 means a wait without bound.
    if (number == SYS_ppoll)
        return strtol(timeout.c_str(), nullptr, 16) != 0;
    return number == SYS_clock_nanosleep;
}

testing::AssertionResult waiting_for_a_record(const utility_run &run, int timeout_ms)
{
    // /proc/PID/syscall starts with the number of the call the thread is
    // blocked in and its arguments. Under an emulator or valgrind the host
    // process blocks in the host's call all the same.
    std::string path = "/proc/" + std::to_string(run.utility_pid) + "/syscall", seen;
    long long deadline = now_ms() + timeout_ms;
    do {
        seen = read_file(path);
        if (waits_for_the_panel(seen))
            return testing::AssertionSuccess();
        pause_ms(5);
    } while (now_ms() < deadline);
    return testing::AssertionFailure()
           << "waited " << timeout_ms << " ms for the utility (pid " << run.utility_pid
           << ") to wait for the panel; " << path << " says: " << seen;
}

// An empty FIFO shows that the bytes were taken, not that the utility has acted on them;
// waiting_for_a_record tells when it is back at its wait.
testing::AssertionResult panel_drained(const stand_in_devices &devices, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    int queued;
    while ((queued = queued_touch_bytes(devices)) > 0) {
        if (now_ms() > deadline)
            return testing::AssertionFailure()
                   << "waited " << timeout_ms << " ms for the utility to read the panel; " << queued
                   << " bytes are still queued";
        pause_ms(5);
    }
    return testing::AssertionSuccess();
}

void e2e_test::SetUp()
{
    std::string error;
    ASSERT_TRUE(make_stand_ins(devices, error)) << error;
}

void e2e_test::TearDown()
{
    // The utility goes first, while its display and devices still exist, so it never sees them
    // vanish; the folder goes last, when nothing writes its logs any more.
    kill_utility(run);
    stop_xvfb(xvfb);
    remove_stand_ins(devices);
}

// Call before start(), which passes options.display on; without it the utility runs on the dummy
// video driver. A failed ASSERT leaves only this method, so a test that must stop wraps the call
// in ASSERT_NO_FATAL_FAILURE.
void e2e_test::with_display()
{
    std::string error;
    ASSERT_TRUE(start_xvfb(xvfb, error)) << error;
    options.display = xvfb.display;
}

void e2e_test::start()
{
    std::string error;
    ASSERT_TRUE(start_utility(options, &devices, run, error)) << error;
}
