// The longest time the window goes without handling events while the comparison sums one
// pair of large equal files (2 GiB each by default, in the page cache): the comparison step as
// the program runs it (off the window thread) against the same merge run on the window thread,
// handling events between its steps. Prints both stalls and their ratio; the data lives under /tmp.
//   bench_merge_stall [file size in MiB, default 2048]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/base/native_path.h"
#include "core/merge/brx_files.h"
#include "core/merge/file_transfer.h"
#include "gui/brx_detail.h"
#include "gui/merge_result_view.h"
#include "gui/program_state.h"
#include "gui/progress_panel.h"
#include "gui/user_prompts.h"

using namespace zelq;

namespace {

const QString kDataDir = QStringLiteral("/tmp/zelq_bench/stall");

// Answers every message at once.
class QuietPrompts final : public UserPrompts {
public:
    void ShowMessage(QWidget *, const QString &) override {}
    void ShowError(QWidget *, const QString &) override {}
    QString AskText(QWidget *, const QString &, const QString &, const QString &defaultText) override
    {
        return defaultText;
    }
    QString PickFolder(QWidget *, const QString &, const QString &, bool) override { return {}; }
};

QString EnsureDataFile(qint64 size)
{
    QDir().mkpath(kDataDir);
    const QString path = kDataDir + QStringLiteral("/pristine_%1.bin").arg(size);
    if (QFileInfo(path).size() == size)
        return path;
    std::printf("writing %s ...\n", qPrintable(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("can't write %s", qPrintable(path));
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qint64 written = 0; written < size; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), qMin<qint64>(block.size(), size - written));
    }
    return path;
}

// An output folder holding the file and a temporary folder holding the same file again: two
// names of one file, so the pair costs no disk space and both halves are in the page cache.
QString LayPair(const QString &pristine)
{
    const QString out = kDataDir + QStringLiteral("/out");
    RemoveTree(NativePath(out));
    const QString temporary = out + QStringLiteral("/.~zelqtmp-bench");
    for (const QString &folder : {out + QStringLiteral("/res"), temporary + QStringLiteral("/res")}) {
        QDir().mkpath(folder);
        std::filesystem::create_hard_link(NativePath(pristine), NativePath(folder + QStringLiteral("/big.bin")));
    }
    UnpackDir = out;
    return temporary;
}

// The longest stretch without a handled timer event while `run` runs, in milliseconds.
double LongestStall(const std::function<void()> &run)
{
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        longest = qMax(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticker.start(1);
    sinceTick.start();
    run();
    longest = qMax(longest, sinceTick.nsecsElapsed());
    return double(longest) / 1e6;
}

// The merge handled on the window thread, events handled between its steps now and then.
class PumpingObserver final : public JobProgress {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void SetLabel(const QString &, const QString &) override {}
    void ProcessEvents() override { throttle_.Step(); }
    bool Cancelled() const override { return false; }

private:
    EventThrottle throttle_{[] { QCoreApplication::processEvents(); }};
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 2048) << 20;
    const QString pristine = EnsureDataFile(size);
    QuietPrompts prompts;
    SetPrompts(&prompts);
    QWidget window;
    QLabel label(&window);
    QProgressBar bar(&window);
    TF_Details details(&window);

    constexpr int kRounds = 3;
    double onWindowThread = 1e300;
    double offWindowThread = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QString temporary = LayPair(pristine);
        onWindowThread = qMin(onWindowThread, LongestStall([&] {
                                  MergeRequest request{temporary, UnpackDir, false, false, true, {}};
                                  PumpingObserver observer;
                                  CompareAndMerge(request, observer);
                              }));
        temporary = LayPair(pristine);
        offWindowThread = qMin(offWindowThread, LongestStall([&] {
                                   MergeRequest request{temporary, UnpackDir, false, false, true, {}};
                                   ProgressPanel progress(&bar, &label);
                                   ShowMergeResult(&window, &details, CompareAndMergeInBackground(request, progress));
                               }));
    }
    RemoveTree(NativePath(kDataDir + QStringLiteral("/out")));
    SetPrompts(nullptr);

    std::printf("one pair of equal %lld MiB files, in the page cache; best of %d rounds\n", size >> 20, kRounds);
    std::printf("longest stall, merge on the window thread:   %8.1f ms\n", onWindowThread);
    std::printf("longest stall, comparison step (worker):     %8.1f ms\n", offWindowThread);
    std::printf("ratio: %.4fx (goal: the window never waits for a sum)\n", offWindowThread / onWindowThread);
    return 0;
}
