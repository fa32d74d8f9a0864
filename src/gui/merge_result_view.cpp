#include "gui/merge_result_view.h"

#include "core/merge/brx_files.h"
#include "core/text/interface_texts.h"
#include "gui/brx_detail.h"
#include "gui/user_prompts.h"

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
