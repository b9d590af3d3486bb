#include "guided.h"

#include "guided_recording.h"
#include "options.h"
#include "target_report.h"
#include "target_result.h"

namespace touchpanel
{

int check_guided(recording_reader &reader, const std::string &name)
{
    timed_record record;
    std::string error;
    int got;
    while ((got = read_record(reader, record, error)) > 0)
        ;
    if (got < 0) {
        report(error);
        return 1;
    }
    const guided_replay &replay = reader.guided_state->replay;
    const target_run &run = replay.run;
    if (!replay.problem.empty()) {
        report(name + " is not a guided run as touchtargets records one: " + replay.problem);
        return 1;
    }
    if (!replay.started || !target_run_done(run)) {
        report(name + ": the guided test ended after " + std::to_string(run.current) + " of " +
               std::to_string(run.targets.size()) +
               " targets, before every one had its turn, so it has no verdict; 'touchpanel "
               "dump " +
               name + "' shows what it holds");
        return 1;
    }
    test_result result = judge_run(run, replay.max_error_px);
    printf("%s: a guided test of %d targets, judged again\n", name.c_str(),
           (int)run.targets.size());
    fputs(result_table(result).c_str(), stdout);
    if (replay.device_judged && replay.device_pass != result.pass)
        printf("note: touchtargets judged it %s on the device; its rules have changed since\n",
               replay.device_pass ? "PASS" : "FAIL");
    return result.pass ? 0 : 3;
}

bool put_guided_marks(FILE *stream, recording_reader &reader)
{
    bool written = true;
    if (!reader.guided)
        return true;
    for (const guided_mark &mark : reader.guided_state->marks)
        written = fprintf(stream, "# %.3f %s\n", (double)mark.time_us / 1e6,
                          guided_mark_words(mark).c_str()) > 0 &&
                  written;
    reader.guided_state->marks.clear();
    return written;
}

std::vector<guided_target_shown> guided_targets_shown(const recording_reader &reader)
{
    std::vector<guided_target_shown> shown;
    if (!reader.guided)
        return shown;
    const target_run &run = reader.guided_state->replay.run;
    for (const target_result &r : target_results(run.targets, run.outcomes, run.offsets))
        shown.push_back(guided_target_shown{r.target.x, r.target.y, r.reached, r.shown.x, r.shown.y,
                                            r.error_px});
    return shown;
}

} // namespace touchpanel
