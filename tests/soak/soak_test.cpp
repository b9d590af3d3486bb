// The soak: the real utility, in its sandbox on a 16-bit X screen, fed for
// minutes with random records, random bytes in random write sizes, pauses
// and bursts, with button presses, stops and quits at random moments. Every
// capture of the screen must show a well-formed status line, the one of a
// record that was sent, and every quit must end the run with status 0. Not a
// ctest test: scripts/soak runs it.
//
//   TOUCHTEST_SOAK_SECONDS  how long (default 180)
//   TOUCHTEST_SOAK_SEED     the random seed (default: the time; it is printed)
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <vector>

#include "harness.h"
#include "reference_mapping.h"
#include "x11_capture.h"

namespace
{

long setting(const char *name, long fallback)
{
    const char *value = getenv(name);
    return value != nullptr && *value != '\0' ? atol(value) : fallback;
}

// Everything sent to the utility in one run, and the status line it must
// show for each whole record: the kit's reference mapping, fed the records
// in the order they arrive.
struct stream_model {
    std::vector<uint8_t> written;
    reference_mapping mapping;
    std::vector<std::string> lines;

    size_t records() const
    {
        return written.size() / touch_record_size;
    }
    void add(const uint8_t *bytes, size_t count)
    {
        written.insert(written.end(), bytes, bytes + count);
        while (lines.size() < records()) {
            touch_sample record =
                decode_touch_sample(written.data() + touch_record_size * lines.size());
            reference_record_arrived(mapping, record);
            lines.push_back(reference_status_line(mapping, record));
        }
    }
    // The status line of record `i`.
    const std::string &line(size_t i) const
    {
        return lines[i];
    }
};

struct soak_counts {
    long long runs = 0, records = 0, random_bytes = 0, random_writes = 0, passes = 0;
    long long bursts = 0, pauses = 0, buttons = 0, stops = 0, checks = 0, captures = 0;
    long long captures_skipped = 0, quits = 0, quits_by_button = 0, quits_by_sigterm = 0;
    long long quits_by_sigint = 0;
};

class soak_run
{
  public:
    soak_run(std::mt19937 &random, soak_counts &counts, const std::string &display)
        : random(random), counts(counts), display(display)
    {
    }

    // One start of the utility, random input until `until_ms`, then a quit.
    void go(long long until_ms)
    {
        std::string error;
        ASSERT_TRUE(make_stand_ins(devices, error)) << error;
        std::string flip_count = devices.directory + ".flips";
        run_options options;
        options.display = display;
        options.environment = {"LD_PRELOAD=" TOUCHTEST_FLIP_COUNTER_LIB,
                               "TOUCHTEST_FLIP_COUNT_FILE=" + flip_count};
        ASSERT_TRUE(start_utility(options, &devices, run, error)) << error;
        // Up before anything is sent: a SIGINT or SIGTERM that comes while
        // SDL starts, before it takes them, ends the process by the signal.
        ASSERT_TRUE(screen_shows(display, "Touchscreen not pressed"));
        ++counts.runs;

        while (now_ms() < until_ms && !testing::Test::HasFailure())
            act();
        if (!testing::Test::HasFailure())
            quit();
        kill_utility(run);
        remove_stand_ins(devices);

        std::ifstream in(flip_count);
        for (long long flips; in >> flips;)
            counts.passes += flips;
        unlink(flip_count.c_str());
    }

  private:
    std::mt19937 &random;
    soak_counts &counts;
    std::string display;
    stand_in_devices devices;
    utility_run run;
    stream_model model;
    std::map<std::string, rgb_image> pictures;

    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random);
    }

    void send(const uint8_t *bytes, size_t count)
    {
        model.add(bytes, count);
        write_touch_bytes(devices, bytes, count);
    }

    void random_record(uint8_t *out)
    {
        uint16_t pressure = between(0, 2) == 0 ? 0 : (uint16_t)between(1, 1023);
        int range = between(0, 19) == 0 ? 65535 : 4095;
        uint16_t x = (uint16_t)between(0, range), y = (uint16_t)between(0, range);
        touch_sample record = sample_of(pressure, x, y, (uint16_t)between(0, 65535));
        for (uint8_t &byte : record.unused)
            byte = (uint8_t)between(0, 255);
        encode_touch_sample(record, out);
    }

    // Records consumed by the utility so far.
    size_t records_read()
    {
        return (model.written.size() - (size_t)queued_touch_bytes(devices)) / touch_record_size;
    }

    const rgb_image &picture(const std::string &text)
    {
        auto found = pictures.find(text);
        if (found == pictures.end())
            found = pictures.emplace(text, expected_screen(text)).first;
        return found->second;
    }

    void act()
    {
        int choice = between(0, 99);
        if (choice < 30) {
            uint8_t record[touch_record_size];
            random_record(record);
            send(record, sizeof record);
            ++counts.records;
            pause_ms(between(0, 20));
        } else if (choice < 40) {
            // Random bytes, in random pieces: they shift where records start.
            std::vector<uint8_t> bytes((size_t)between(1, 48));
            for (uint8_t &byte : bytes)
                byte = (uint8_t)between(0, 255);
            for (size_t at = 0; at < bytes.size();) {
                size_t piece = std::min(bytes.size() - at, (size_t)between(1, 17));
                send(bytes.data() + at, piece);
                at += piece;
                ++counts.random_writes;
                pause_ms(between(0, 5));
            }
            counts.random_bytes += (long long)bytes.size();
        } else if (choice < 48) {
            std::vector<uint8_t> burst(touch_record_size * (size_t)between(50, 400));
            for (size_t at = 0; at < burst.size(); at += touch_record_size)
                random_record(burst.data() + at);
            send(burst.data(), burst.size());
            counts.records += (long long)(burst.size() / touch_record_size);
            ++counts.bursts;
        } else if (choice < 58) {
            pause_ms(between(20, 400));
            ++counts.pauses;
        } else if (choice < 66) {
            // Any button but a press of 8: none of them ends the run.
            uint8_t button = (uint8_t)between(0, 11);
            if (button != 8)
                write_button(devices, button, true);
            write_button(devices, button, false);
            ++counts.buttons;
        } else if (choice < 70) {
            ASSERT_EQ(kill(run.utility_pid, SIGSTOP), 0);
            pause_ms(between(0, 100));
            ASSERT_EQ(kill(run.utility_pid, SIGCONT), 0);
            ++counts.stops;
        } else if (choice < 85) {
            check_settled();
        } else {
            capture_on_the_fly();
        }
    }

    // With everything read, the screen shows the last whole record's line.
    void check_settled()
    {
        if (model.records() == 0)
            return;
        ASSERT_TRUE(panel_drained(devices));
        ASSERT_TRUE(waiting_for_a_record(run));
        ASSERT_TRUE(screen_matches(display, picture(model.line(model.records() - 1)),
                                   "the line of the last whole record sent"));
        ++counts.checks;
    }

    // While records flow, a capture shows the line of one of the records
    // read around it.
    void capture_on_the_fly()
    {
        size_t before = records_read();
        rgb_image shown;
        std::string error;
        ASSERT_TRUE(capture_display(display, shown, error)) << error;
        size_t after = records_read();
        if (before < 2 || after - before > 40) {
            ++counts.captures_skipped; // nothing painted yet, or too many candidates
            return;
        }
        for (size_t i = before - 2; i < after; ++i)
            if (count_differences(shown, picture(model.line(i))) == 0) {
                ++counts.captures;
                return;
            }
        ADD_FAILURE() << "a capture shows none of the lines of records " << before - 2 << " to "
                      << after - 1 << " (the first: \"" << model.line(before - 2)
                      << "\"); it is saved as " << save_for_inspection(shown, "soak-capture");
    }

    void quit()
    {
        int way = between(0, 2);
        if (way == 0) {
            write_button(devices, 8, true);
            ++counts.quits_by_button;
        } else {
            ASSERT_EQ(kill(run.utility_pid, way == 1 ? SIGTERM : SIGINT), 0);
            ++(way == 1 ? counts.quits_by_sigterm : counts.quits_by_sigint);
        }
        // The pass that takes the quit still reads a record; one more may be
        // needed to end the pass that was waiting when it came.
        uint8_t pen_up[touch_record_size] = {};
        for (int i = 0; i < 20 && !wait_for_exit(run, 250); ++i)
            send(pen_up, sizeof pen_up);
        ASSERT_TRUE(wait_for_exit(run)) << "the utility did not end after a quit";
        EXPECT_EQ(run.exit_status, 0) << standard_error(run);
        EXPECT_EQ(standard_error(run), "");
        EXPECT_EQ(standard_output(run), "");
        ++counts.quits;
    }
};

TEST(soak, every_capture_shows_a_sent_line_and_every_quit_ends_with_0)
{
    long seconds = setting("TOUCHTEST_SOAK_SECONDS", 180);
    unsigned seed = (unsigned)setting("TOUCHTEST_SOAK_SEED", (long)time(nullptr));
    std::cout << "soak: " << seconds << " s, seed " << seed << " (TOUCHTEST_SOAK_SEED=" << seed
              << " repeats it)" << std::endl;
    std::mt19937 random(seed);
    soak_counts counts;
    xvfb_server xvfb;
    std::string error;
    ASSERT_TRUE(start_xvfb(xvfb, error)) << error;

    long long start = now_ms(), end = start + seconds * 1000;
    while (now_ms() < end && !HasFailure()) {
        long long run_end =
            std::min(end, now_ms() + std::uniform_int_distribution<int>(3000, 30000)(random));
        soak_run(random, counts, xvfb.display).go(run_end);
    }
    stop_xvfb(xvfb);

    std::cout << "soak: " << (now_ms() - start) / 1000 << " s, " << counts.runs << " runs, "
              << counts.records << " records and " << counts.random_bytes << " random bytes in "
              << counts.random_writes << " writes, " << counts.passes << " passes, "
              << counts.bursts << " bursts, " << counts.pauses << " pauses, " << counts.buttons
              << " other buttons, " << counts.stops << " stops, " << counts.checks
              << " settled checks, " << counts.captures << " captures on the fly ("
              << counts.captures_skipped << " skipped), " << counts.quits << " quits ("
              << counts.quits_by_button << " button 8, " << counts.quits_by_sigterm << " SIGTERM, "
              << counts.quits_by_sigint << " SIGINT)" << (HasFailure() ? ": FAILED" : ": all held")
              << std::endl;
    EXPECT_EQ(counts.quits, counts.runs);
}

} // namespace
