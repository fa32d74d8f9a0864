#include "compare_step.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include "brx_detail.h"
#include "brx_files.h"
#include "interface_texts.h"
#include "program_paths.h"
#include "program_state.h"
#include "user_prompts.h"

namespace zelq {

namespace {

// Shows a comparison on the main window. Window events are handled every few dozen
// milliseconds: often enough to feel immediate, seldom enough to cost nothing per file.
class WindowMergeObserver final : public MergeObserver {
public:
    WindowMergeObserver(QProgressBar *bar, QWidget *window)
        : bar_(bar), window_(window)
    {
        sincePump_.start();
    }

    void SetMaximum(int maximum) override { bar_->setMaximum(maximum); }
    void SetPosition(int position) override { bar_->setValue(position); }
    void PumpEvents() override
    {
        constexpr qint64 kPumpIntervalMs = 25;
        if (sincePump_.elapsed() < kPumpIntervalMs)
            return;
        QCoreApplication::processEvents();
        sincePump_.restart();
    }
    void ReportFailure(const QString &text) override { Prompts().ShowMessage(window_, text); }

private:
    QProgressBar *bar_;
    QWidget *window_;
    QElapsedTimer sincePump_;
};

MergeRequest RequestForThisUnpack(bool keepBackups)
{
    MergeRequest request;
    request.destinationRoot = UnpackDir;
    request.sourceRoot = CompareMode ? CompDir : UnpackDir + kPathSeparator + QStringLiteral("tmp");
    request.copyInsteadOfMove = CompareMode;
    request.keepBackups = keepBackups;
    request.removeSourceTree = !CompareMode;
    return request;
}

} // namespace

void RunCompareAndMerge(QLabel *progressLabel, QProgressBar *progressBar, TF_Details *details, bool keepBackups)
{
    QWidget *window = progressLabel->window();
    progressLabel->setText(sCompareFiles);
    WindowMergeObserver observer(progressBar, window);
    const QStringList transferred = CompareAndMerge(RequestForThisUnpack(keepBackups), observer);
    if (transferred.isEmpty())
        Prompts().ShowMessage(window, sNoNewFiles);
    else
        details->ShowEntries(transferred);
}

} // namespace zelq
