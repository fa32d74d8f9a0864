/*
 * Reports a finished merge: failures first, then the transferred entries or a message that nothing
 * was new, so a partly failed merge shows both its failures and its results.
 */
#include "compare_step.h"

#include "brx_detail.h"
#include "brx_files.h"
#include "interface_texts.h"
#include "user_prompts.h"

namespace zelq {

void ShowMergeResult(QWidget *window, TF_Details *details, const MergeResult &result)
{
    if (!result.failures.isEmpty())
        Prompts().ShowMessage(window, FailureSummary(result.failures, sFailuresListed));
    if (result.transferred.isEmpty())
        Prompts().ShowMessage(window, sNoNewFiles);
    else
        details->ShowEntries(result.transferred);
}

} // namespace zelq
