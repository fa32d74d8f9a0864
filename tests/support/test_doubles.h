#pragma once

#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "core/base/job_progress.h"
#include "core/jobs/child_runner.h"
#include "core/jobs/file_manager.h"
#include "core/jobs/unpack_job.h"

namespace zelq::test {

// Records every program start and answers in place of the program.
class FakeChildRunner : public ChildRunner {
public:
    struct Run {
        QString program;
        QStringList arguments;
        QString outputFile; // RunToFile's; empty for RunAndWait
    };

    Result<ChildEnd> RunAndWait(const QString &program, const QStringList &arguments,
                                const OutputReader &read = {}) override
    {
        const Result<WaitEnd> wait = Answer({program, arguments, {}}, false);
        if (!wait.Ok())
            return Fail(wait.Error());
        ChildEnd end{wait.Value(), {}};
        if (onOutput) {
            const auto [output, failure] = onOutput(runs.constLast());
            if (read)
                read(output);
            end.failure = failure;
        }
        return end;
    }
    Result<WaitEnd> RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile,
                              const QString & /*endOf*/) override
    {
        return Answer({program, arguments, outputFile}, true);
    }
    // Like the real runner, ends the wait in progress: that run answers Interrupted.
    void InterruptWaits() override { interrupted_ = true; }
    // Like the real runner, ends a RunToFile run in progress: it answers Cancelled.
    void CancelRuns() override { cancelled_ = true; }

    QList<Run> runs;
    // Runs in place of the program; may return an error text to report a failed run.
    std::function<std::optional<QString>(const Run &)> onRun;
    // What a RunAndWait program wrote and how its end failed (ChildEnd::failure), after onRun.
    std::function<std::pair<QByteArray, QString>(const Run &)> onOutput;
    // Where each start is noted as "run" and its last argument, when set.
    QStringList *log = nullptr;

private:
    // `endable`: Cancel ends the run, as it ends RunToFile's.
    Result<WaitEnd> Answer(Run run, bool endable)
    {
        if (log)
            log->append(QStringLiteral("run ") + run.arguments.value(run.arguments.size() - 1));
        runs.append(std::move(run));
        interrupted_ = false;
        cancelled_ = false;
        const std::optional<QString> failure = onRun ? onRun(runs.constLast()) : std::nullopt;
        if (failure)
            return Fail(*failure);
        if (interrupted_)
            return WaitEnd::Interrupted;
        return cancelled_ && endable ? WaitEnd::Cancelled : WaitEnd::ChildEnded;
    }

    bool interrupted_ = false;
    bool cancelled_ = false;
};

// Records every call of the file manager.
class RecordingFileManager : public FileManager {
public:
    Result<> OpenFolder(const QString &folder) override
    {
        if (log)
            log->append(QStringLiteral("open ") + folder);
        openedFolders.append(folder);
        return Answer();
    }
    Result<> RevealFile(const QString &file) override
    {
        revealedFiles.append(file);
        return Answer();
    }

    QStringList openedFolders;
    QStringList revealedFiles;
    // What the calls answer: empty for success, else the error text.
    QString fileManagerFailure;
    // Where each OpenFolder is noted as "open" and the folder, when set.
    QStringList *log = nullptr;

private:
    Result<> Answer() const
    {
        if (fileManagerFailure.isEmpty())
            return {};
        return Fail(fileManagerFailure);
    }
};

// Notes in `log`, in order, what a job asked of its window: "busy", "idle", "comparison",
// "message: " and the text, "merge result"; keeps the merge results.
class RecordingJobWindow final : public UnpackWindow {
public:
    void ShowMessage(const QString &text) override { log.append(QStringLiteral("message: ") + text); }
    void EnterBusy() override { log.append(QStringLiteral("busy")); }
    void LeaveBusy() override { log.append(QStringLiteral("idle")); }
    void ComparisonBegins() override { log.append(QStringLiteral("comparison")); }
    void ShowMergeResult(const MergeResult &result) override
    {
        log.append(QStringLiteral("merge result"));
        merges.append(result);
    }

    QStringList log;
    QList<MergeResult> merges;
};

// Records what a job shows and calls `onEvents` each time it lets the window handle events,
// which is at every step: the interval is zero. Cancelled once `cancelled` is set.
class RecordingProgress final : public JobProgress {
public:
    void SetMaximum(int value) override { maximum = value; }
    void SetPosition(int value) override
    {
        position = value;
        positions.append(value);
    }
    void SetLabel(const QString &text, const QString &detail = {}) override { labels.append(text + detail); }
    void ProcessEvents() override
    {
        ++eventRounds;
        if (onEvents)
            onEvents();
    }
    bool Cancelled() const override { return cancelled; }
    std::chrono::milliseconds EventInterval() const override { return std::chrono::milliseconds(0); }

    int maximum = -2;
    int position = -2;
    QList<int> positions;
    QStringList labels;
    int eventRounds = 0;
    bool cancelled = false;
    std::function<void()> onEvents;
};

} // namespace zelq::test
