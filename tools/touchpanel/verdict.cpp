/*
 * Fills one verdict from either of two judges and sets the flag that judged_by turns into words.
 */
#include "verdict.h"

namespace touchpanel
{

standing_verdict standing_verdict_of(const judgement &panel, const guided_run *guided)
{
    standing_verdict verdict;
    if (guided != nullptr) {
        guided_verdict run = judge_guided_run(*guided);
        if (run.given) {
            // The panel's findings play no part here: a passed run gets severity_info even if
            // panel.verdict is worse.
            verdict.level = run.pass ? severity_info : severity_fail;
            verdict.guided = true;
            verdict.line = guided_verdict_line(run);
            verdict.reasons = run.reasons;
            return verdict;
        }
        // Kept beside the panel's verdict filled in below; stays empty when guided is null.
        verdict.guided_none = run.why;
    }
    verdict.level = panel.verdict;
    verdict.line = verdict_line(panel);
    verdict.reasons = verdict_reasons(panel);
    return verdict;
}

const char *judged_by(const standing_verdict &verdict)
{
    return verdict.guided ? "the guided test" : "the panel";
}

} // namespace touchpanel
