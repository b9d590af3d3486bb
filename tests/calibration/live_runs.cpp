#include "live_runs.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <sstream>

const std::string emulated_node = "/dev/input/event5";

namespace
{

const std::string touchpanel = TOUCHPANEL_BINARY;
const std::string make_emulation = MAKE_EMULATION_SCRIPT;

bool on_path(const std::string &program)
{
    return run_command({"sh", "-c", "command -v " + program}).status == 0;
}

// The panel as its driver announces it (0 to 4095, touchpanel calibrate's
// default range), each reading pressed for 0.1 s and lifted for 0.1 s. The
// replay starts when the consumer listens (run_on_emulated_panel), so the
// first press comes at once.
std::string panel_pressing(const std::vector<raw_point> &raw)
{
    std::ostringstream out;
    out << "N: Calibrated Touchscreen\nI: 0018 0000 1ea6 0000\nP: 02 00 00 00 00 00 00 00\n"
           "B: 00 0b 00 00 00 00 00 00 00\nB: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\nB: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 00 00 00 00 00 00 00\nB: 01 00 00 00 00 00 00 00 00\n"
           "B: 01 00 04 00 00 00 00 00 00\nB: 03 03 00 00 01 00 00 00 00\n"
           "A: 00 0 4095 0 0 0\nA: 01 0 4095 0 0 0\nA: 18 0 255 0 0 0\n";
    for (size_t i = 0; i < raw.size(); ++i) {
        // Tenths of a second, so that the microseconds are 0 or six digits.
        const int down = 2 * (int)i, up = down + 1;
        char time[32];
        snprintf(time, sizeof time, "%d.%d00000", down / 10, down % 10);
        out << "E: " << time << " 0003 0000 " << raw[i].x << "\nE: " << time << " 0003 0001 "
            << raw[i].y << "\nE: " << time << " 0003 0018 120\nE: " << time
            << " 0001 014a 1\nE: " << time << " 0000 0000 0000\n";
        snprintf(time, sizeof time, "%d.%d00000", up / 10, up % 10);
        out << "E: " << time << " 0001 014a 0\nE: " << time << " 0000 0000 0000\n";
    }
    return out.str();
}

// The run in its own /run: umockdev-run plays panel.script from a FIFO
// (umockdev reads a script as it plays it), and the FIFO gets the script
// only once the consumer has said it listens, or is closed empty when it
// has ended or 20 s have passed. The FIFO is held open for reading and
// writing, so that opening it never blocks whichever side comes first.
const char outer_script[] = R"(folder=$0 node=$1 inside=$2
shift 2
mount -t tmpfs live-run /run && mkdir -p /run/udev/data &&
    cp "$folder/udev-entry" /run/udev/data/c13:69 || exit 1
rm -f "$folder/replay" "$folder/consumer.log" "$folder/consumer.ended"
mkfifo "$folder/replay" || exit 1
umockdev-run -d "$folder/panel.umockdev" -i "$node=$folder/panel.ioctl" \
    -s "$node=$folder/replay" -- \
    sh -c "($inside); status=\$?; : >\"\$0/consumer.ended\"; exit \$status" "$folder" "$node" "$@" \
    2>"$folder/consumer.log" &
run=$!
exec 3<>"$folder/replay"
tries=0 listening=yes
until grep -q ': listening$' "$folder/consumer.log"; do
    if [ -e "$folder/consumer.ended" ] || ! kill -0 $run 2>/dev/null; then
        listening=no
        break
    fi
    tries=$((tries + 1))
    if [ $tries -gt 200 ]; then
        listening=late
        break
    fi
    sleep 0.1
done
[ $listening = yes ] && cat "$folder/panel.script" >&3
exec 3>&-
wait $run
status=$?
cat "$folder/consumer.log" >&2
if [ $listening = late ]; then
    echo "live run: the consumer did not say it listens within 20 s, so no press was replayed" >&2
    exit 4
fi
exit $status
)";

} // namespace

std::string live_runs_unavailable(const std::vector<std::string> &programs)
{
    if (geteuid() != 0)
        return "the emulated touchscreen needs udev's database, which needs root for a /run of "
               "its own";
    for (const std::string &program : programs)
        if (!on_path(program))
            return "no " + program + " (scripts/install-deps host installs it)";
    return "";
}

command_result calibrated(const std::string &folder, panel_fault fault, const std::string &format)
{
    const std::string run = folder + "/run.tps";
    write_whole_file(run, guided_recording(fault));
    return run_command({touchpanel, "calibrate", run, "--format", format});
}

std::vector<target_result> emulate_pressing(const std::string &folder, panel_fault fault,
                                            const std::vector<std::string> &properties,
                                            std::string &error)
{
    std::vector<target_result> targets = recorded_results(fault);
    std::vector<raw_point> raw;
    for (const target_result &t : targets)
        raw.push_back(t.raw);
    write_whole_file(folder + "/panel.evemu", panel_pressing(raw));
    command_result made =
        run_command({make_emulation, folder + "/panel.evemu", emulated_node, folder});
    if (made.status != 0) {
        error = "make-emulation: " + made.errors;
        return {};
    }
    // The properties as a rule sets them: in the device's udev entry, and in
    // umockdev's view of the device.
    std::string entry = "I:1\nE:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n", added;
    for (const std::string &property : properties) {
        entry += "E:" + property + "\n";
        added += "E: " + property + "\n";
    }
    write_whole_file(folder + "/udev-entry", entry);
    std::string device = read_whole_file(folder + "/panel.umockdev");
    const std::string id_input = "E: ID_INPUT=1\n";
    device.insert(device.find(id_input) + id_input.size(), added);
    write_whole_file(folder + "/panel.umockdev", device);
    return targets;
}

command_result run_on_emulated_panel(const std::string &folder, const std::string &inside,
                                     const std::vector<std::string> &arguments)
{
    std::vector<std::string> words = {"unshare",    "-m",   "--propagation", "private", "sh", "-c",
                                      outer_script, folder, emulated_node,   inside};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Longer than the run's own bounds (20 s for the consumer to listen, its
    // own after that), so that those say what took too long.
    return run_command(words, 90000);
}

void expect_on_their_targets(const std::vector<target_result> &targets, const std::string &output,
                             const std::string &context)
{
    std::istringstream lines(output);
    for (const target_result &t : targets) {
        double x = 0, y = 0;
        if (!(lines >> x >> y)) {
            ADD_FAILURE() << "fewer positions than targets: " << output << context;
            return;
        }
        EXPECT_LE(hypot(x - (t.target.x + 0.5), y - (t.target.y + 0.5)), 1)
            << "target (" << t.target.x << ", " << t.target.y << ") read (" << t.raw.x << ", "
            << t.raw.y << ") came out at (" << x << ", " << y << ")";
    }
}
