#include "compare_step.h"

#include <QLabel>
#include <QMutex>
#include <QProgressBar>

#include <atomic>

#include "brx_detail.h"
#include "brx_files.h"
#include "interface_texts.h"
#include "program_state.h"
#include "user_prompts.h"
#include "worker_thread.h"

namespace zelq {

namespace {

// What the comparison's thread reports, kept until the window thread shows it: the progress
// at its next look, the failures all together at the end.
class SharedMergeObserver final : public MergeObserver {
public:
    void SetMaximum(int maximum) override { maximum_ = maximum; }
    void SetPosition(int position) override { position_ = position; }
    void ReportFailure(const QString &text) override
    {
        const QMutexLocker lock(&mutex_);
        failures_.append(text);
    }

    void ShowProgress(QProgressBar *bar) const
    {
        bar->setMaximum(maximum_);
        bar->setValue(position_);
    }
    QStringList Failures() const
    {
        const QMutexLocker lock(&mutex_);
        return failures_;
    }

private:
    std::atomic<int> maximum_{0};
    std::atomic<int> position_{0};
    mutable QMutex mutex_;
    QStringList failures_;
};

MergeRequest RequestForThisUnpack(bool keepBackups, const QString &temporaryFolder)
{
    MergeRequest request;
    request.destinationRoot = UnpackDir;
    request.sourceRoot = CompareMode ? CompDir : temporaryFolder;
    request.copyInsteadOfMove = CompareMode;
    request.keepBackups = keepBackups;
    request.removeSourceTree = !CompareMode;
    return request;
}

} // namespace

void RunCompareAndMerge(QLabel *progressLabel, QProgressBar *progressBar, TF_Details *details, bool keepBackups,
                        const QString &temporaryFolder)
{
    QWidget *window = progressLabel->window();
    progressLabel->setText(sCompareFiles);
    const MergeRequest request = RequestForThisUnpack(keepBackups, temporaryFolder);
    SharedMergeObserver observer;
    QStringList transferred;
    // Often enough for the bar to move smoothly, seldom enough to cost nothing.
    constexpr std::chrono::milliseconds kProgressInterval(25);
    RunOnWorkerThread([&] { transferred = CompareAndMerge(request, observer); },
                      [&] { observer.ShowProgress(progressBar); }, kProgressInterval);
    observer.ShowProgress(progressBar);

    if (const QStringList failures = observer.Failures(); !failures.isEmpty())
        Prompts().ShowMessage(window, FailureSummary(failures, sFailuresListed));
    if (transferred.isEmpty())
        Prompts().ShowMessage(window, sNoNewFiles);
    else
        details->ShowEntries(transferred);
}

} // namespace zelq
