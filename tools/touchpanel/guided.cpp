#include "guided.h"

#include "console_text.h"
#include "options.h"
#include "target_report.h"
#include "target_result.h"

namespace touchpanel
{

struct guided_replay {
    bool started = false; // the run's mark has come
    target_run run;
    double max_error_px = 0; // the run's mark says
    // Every target has had its turn by the rules: the run is judged there,
    // and what comes after (the tap that leaves the result screen) is not
    // replayed.
    bool over = false;
    bool device_judged = false, device_pass = false;
    // The first mark the rules do not bear out, with its place.
    std::string problem;
    std::vector<guided_mark> marks; // taken and not yet shown
};

// The first thing the rules do not bear out, kept with its place.
static void find_problem(guided_replay &g, const std::string &place, const std::string &what)
{
    if (g.problem.empty())
        g.problem = place + ": " + what;
}

// Gives targets up, as the device's loop did when their time ran out, until
// target `next` (0-based; the count: none) is the one shown at `now_ms`.
static void catch_up(guided_replay &g, size_t next, long long now_ms, const std::string &place)
{
    target_run &run = g.run;
    while (!target_run_done(run) && run.current < next)
        if (check_target_time(run, now_ms).step == step_nothing)
            break;
    g.over = target_run_done(run);
    if (run.current == next)
        return;
    const std::string marked = next < run.targets.size()
                                   ? format_text("target %d is marked as shown", (int)next + 1)
                                   : std::string("the run is marked as judged");
    find_problem(g, place,
                 format_text("%s at %.3f s, but the rules show target %d then", marked.c_str(),
                             (double)now_ms / 1000, (int)run.current + 1));
}

// A mark, which the recording library has checked against what touchtargets
// writes: the run's comes first, the targets' in turn, the judged last.
static void replay_mark(guided_replay &g, const guided_mark &mark, const std::string &place)
{
    const long long now_ms = guided_run_ms(mark.time_us);
    if (mark.kind == guided_mark_run) {
        g.started = true;
        g.max_error_px = mark.max_error_px;
        start_target_run(g.run, target_layout(mark.targets), mark.target_ms, now_ms);
    } else if (mark.kind == guided_mark_target) {
        const size_t t = (size_t)(mark.target - 1);
        if (g.over) {
            find_problem(g, place,
                         format_text("target %d is marked as shown at %.3f s, but by the rules "
                                     "every target had had its turn",
                                     mark.target, (double)now_ms / 1000));
            return;
        }
        catch_up(g, t, now_ms, place);
        const screen_point &at = g.run.targets[t];
        if (at.x != mark.x || at.y != mark.y)
            find_problem(g, place,
                         format_text("target %d is marked at (%d, %d), where the run has it at "
                                     "(%d, %d)",
                                     mark.target, mark.x, mark.y, at.x, at.y));
    } else {
        if (!g.over)
            catch_up(g, g.run.targets.size(), now_ms, place);
        g.device_judged = true;
        g.device_pass = mark.pass;
    }
}

void follow_guided_run(recording_reader &reader, guided_run &run)
{
    run.replay = std::make_shared<guided_replay>();
    std::shared_ptr<guided_replay> shared = run.replay;
    reader.take_mark = [shared](const guided_mark &mark, uint64_t offset) {
        replay_mark(*shared, mark, "the mark at byte " + std::to_string(offset));
        shared->marks.push_back(mark);
    };
    // The run is judged once every target has had its turn, as on the
    // device; the records after that are the tap that leaves the result.
    reader.take_record = [shared](const timed_record &record) {
        guided_replay &replay = *shared;
        if (!replay.started || replay.over)
            return;
        const touch_sample sample = decode_touch_sample(record.bytes);
        take_target_pass(replay.run, &sample, guided_run_ms(record.time_us));
        replay.over = target_run_done(replay.run);
    };
}

bool guided_run_result(const guided_run &guided, double max_error_px, test_result &result,
                       std::string &why)
{
    if (!guided.replay) {
        why = "it is no guided run";
        return false;
    }
    const guided_replay &g = *guided.replay;
    if (!g.problem.empty()) {
        why = "it is not a guided run as touchtargets records one: " + g.problem;
        return false;
    }
    if (!g.over) {
        why = format_text("the guided test ended after %d of %d targets, before every one had its "
                          "turn, so it has no verdict",
                          (int)g.run.current, (int)g.run.targets.size());
        return false;
    }
    result = judge_run(g.run, max_error_px < 0 ? g.max_error_px : max_error_px);
    return true;
}

guided_verdict judge_guided_run(const guided_run &guided)
{
    guided_verdict verdict;
    test_result result;
    if (!guided_run_result(guided, -1, result, verdict.why))
        return verdict;
    verdict.given = true;
    verdict.pass = result.pass;
    for (const finding &f : result.findings)
        if (f.level == severity_fail)
            verdict.reasons += (verdict.reasons.empty() ? "" : "; ") + f.code +
                               (f.target ? format_text(" (target %d)", f.target) : "");
    return verdict;
}

std::string guided_verdict_line(const guided_verdict &verdict)
{
    return std::string(verdict.pass ? "PASS" : "FAIL") + " by the guided test's rules" +
           (verdict.reasons.empty() ? "" : ": " + verdict.reasons);
}

int check_guided(recording_reader &reader, guided_run &guided, bool strict, bool json)
{
    const guided_replay &g = *guided.replay;
    timed_record record;
    std::string error;
    int got;
    while ((got = read_record(reader, record, error)) > 0)
        ;
    if (got < 0) {
        report(error);
        return 1;
    }
    const std::string &name = reader.name;
    test_result result;
    std::string why;
    if (!guided_run_result(guided, -1, result, why)) {
        report(name + ": " + why +
               (g.problem.empty() && !g.over
                    ? "; 'touchpanel dump " + name + "' shows what it holds"
                    : ""));
        return 1;
    }
    // Under --json the object alone, as touchtargets --json printed it;
    // the note goes to standard error.
    if (json) {
        fputs(result_json(result).c_str(), stdout);
    } else {
        printf("%s: a guided test of %d targets, judged again\n", name.c_str(),
               (int)g.run.targets.size());
        fputs(result_table(result).c_str(), stdout);
    }
    if (g.device_judged && g.device_pass != result.pass)
        fprintf(json ? stderr : stdout,
                "%snote: touchtargets judged it %s on the device; its rules have changed since\n",
                json ? (name + ": ").c_str() : "", g.device_pass ? "PASS" : "FAIL");
    bool marginal = false;
    for (const finding &f : result.findings)
        marginal = marginal || f.level == severity_marginal;
    return !result.pass || (strict && marginal) ? 3 : 0;
}

bool put_guided_marks(FILE *stream, guided_run &guided)
{
    bool written = true;
    if (!guided.replay)
        return true;
    std::vector<guided_mark> &marks = guided.replay->marks;
    for (const guided_mark &mark : marks)
        written = fprintf(stream, "# %.3f %s\n", (double)mark.time_us / 1e6,
                          guided_mark_words(mark).c_str()) > 0 &&
                  written;
    marks.clear();
    return written;
}

std::vector<guided_target_shown> guided_targets_shown(const guided_run &guided)
{
    std::vector<guided_target_shown> shown;
    if (!guided.replay)
        return shown;
    const target_run &run = guided.replay->run;
    for (const target_result &r : target_results(run.targets, run.outcomes, run.offsets))
        shown.push_back(guided_target_shown{r.target.x, r.target.y, r.reached, r.shown.x, r.shown.y,
                                            r.error_px});
    return shown;
}

} // namespace touchpanel
