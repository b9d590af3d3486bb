// touchpanel dump: a recording as text, to read, diff, edit and play again.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "guided.h"
#include "options.h"
#include "output_file.h"
#include "recording.h"

namespace touchpanel
{

// An empty text counts as written, since fwrite's 0 equals its size.
static bool put(FILE *stream, const std::string &text)
{
    return fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// Works as a stream: each record is read, made into a line and written before the next is read, so
// the recording is never held whole and a pipe can be followed while it runs.
static int run_dump(const option_values &values)
{
    const int64_t period = plain_period_us(values);
    const std::string &path = values.arguments[0];
    const std::string target = values.arguments.size() == 2 ? values.arguments[1] : "-";

    std::string error;
    recording_reader reader;
    if (!open_recording(path, period, reader, error)) {
        report(error);
        return 1;
    }
    std::vector<file_identity> inputs(1);
    // The identity is taken from the descriptor already open, and before the output is opened, so
    // that open_output is told which file is being read.
    identify_fd(reader.fd, reader.name, inputs[0]);
    output_file output;
    if (!open_output(target, inputs, flag(values, opt_force), output_text, output, error)) {
        report(error);
        close_recording(reader);
        return 1;
    }
    // Records that come through a pipe are shown as they come.
    struct stat input;
    // If fstat fails, the input is taken for a regular file and lines are not flushed one by one.
    const bool live = fstat(reader.fd, &input) == 0 && !S_ISREG(input.st_mode);

    // A guided recording's marks, as comments before the record after them.
    guided_run run;
    if (reader.guided)
        follow_guided_run(reader, run);
    bool write_failed = !put(
        output.stream, dump_heading(reader.name, reader.format, reader.guided, &reader.device));
    start_dump();
    int64_t previous_ms = 0;
    timed_record record;
    int got = 0;
    // write_failed is tested first, so nothing more is read once a write fails. After the loop got
    // is 0 at the end of the recording and negative on a read fault; it is also 0 when the heading
    // failed, which is why write_failed is asked before got below.
    while (!write_failed && (got = read_record(reader, record, error)) > 0) {
        // Called after the read and before the line is written, which puts the marks above the
        // record they precede.
        if (!put_guided_marks(output.stream, run)) {
            write_failed = true;
            break;
        }
        char line[dump_line_room];
        size_t length = dump_line(record, previous_ms, line);
        write_failed = fwrite(line, 1, length, output.stream) != length;
        // Without the flush, lines to a pipe or file would wait in stdio's buffer while the input
        // pauses.
        if (live && !write_failed)
            write_failed = fflush(output.stream) != 0;
    }
    close_recording(reader);
    // Marks made after the last record have no record to stand before, so they are written here.
    // The ending line appears only when the recording was read to its end.
    if (!write_failed && got == 0)
        write_failed = !put_guided_marks(output.stream, run) ||
                       !put(output.stream, dump_ending(reader.records));
    if (write_failed)
        error = "cannot write the text to " + output_name(output) + ": " + strerror(errno);
    // On standard output the records up to the fault are out; a file is
    // written whole or not at all.
    if (!end_output(output, !write_failed && got >= 0, error)) {
        report(error);
        return 1;
    }
    return 0;
}

// run_dump takes arguments[0] without a check, so the least count of arguments must stay 1.
const command dump_command = {
    "dump",
    "RECORDING [TEXT]",
    1,
    2,
    "give the recording, and at most one file to write the text to",
    "a recording as text, and where each record shows",
    "Prints RECORDING (timed, a plain copy of the node, or text; - reads standard\n"
    "input, record by record as it comes) one record a line: 'delay_ms pressure x y\n"
    "pad', then in a comment the time and where the utility shows the record (its\n"
    "own mapping and calibration). The text plays back as it is: touchpanel play\n"
    "DEVICE TEXT. With TEXT, writes it there instead of standard output. The last 8\n"
    "bytes of a record, which a driver may fill, follow as a sixth field in\n"
    "hexadecimal when they are not all zero.",
    {
        {opt_rate,
         "how many records a second a plain copy, which has no timing, "
         "is taken to have come at",
         1},
        {opt_force, "replace TEXT if it exists"},
    },
    run_dump,
};

} // namespace touchpanel
