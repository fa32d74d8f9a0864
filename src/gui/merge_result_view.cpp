#include "gui/merge_result_view.h"

#include "core/merge/brx_files.h"
#include "core/text/interface_texts.h"
#include "gui/brx_detail.h"
#include "gui/user_prompts.h"

namespace zelq {

namespace {

// The failures, and where the entries that could not be put in place are.
QString FailuresText(const MergeResult &result)
{
    QString text = FailureSummary(result.failures, sFailuresListed);
    if (!result.keptFolder.isEmpty())
        text += QStringLiteral("\n\n") + sFilesKeptIn.arg(result.keptFolder);
    return text;
}

} // namespace

void ShowMergeResult(QWidget *window, TF_Details *details, const MergeResult &result)
{
    if (!result.failures.isEmpty())
        Prompts().ShowMessage(window, FailuresText(result));
    if (result.transferred.isEmpty())
        Prompts().ShowMessage(window, sNoNewFiles);
    else
        details->ShowEntries(result.transferred);
}

} // namespace zelq
