// Loads a listing into the content tree shown in a real tree view and prints the times and the
// memory of each step, with ratios against the goals.
// Usage: bench_content_tree LISTING LOCALE SORT_MS [SHAPE]
//   LISTING  a listing file (it is copied first: loading deletes the file it reads)
//   LOCALE   the collation locale, "C" or a name such as "ru_RU"
//   SORT_MS  the time of `LC_ALL=C sort -f LISTING` in this run, for the ratio
//   SHAPE    "flat" (default) or "deep" (most lines add folders): the load's goal differs

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <memory>

#include "core/text/collation.h"
#include "core/tree/content_tree_model.h"
#include "core/tree/listing_loader.h"
#include "core/tree/tree_search.h"
#include "gui/content_tree_view.h"
#include "gui/progress_panel.h"

using namespace zelq;

namespace {

// A figure of /proc/self/status in kB, such as "VmHWM" (the peak resident memory).
qint64 StatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double CpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double ThreadCpuMs() { return CpuMs(CLOCK_THREAD_CPUTIME_ID); }

// Lets the peak resident memory start again from the current one.
void ResetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The progress panel of the real window, also measuring the longest stretch without events.
class TimingObserver final : public JobProgress {
public:
    TimingObserver(QProgressBar *bar, QLabel *label) : panel_(bar, label)
    {
        sinceEvents.start();
        cpuAtEvents = ThreadCpuMs();
    }
    void SetMaximum(int maximum) override
    {
        buildStartMs = clock.elapsed();
        panel_.SetMaximum(maximum);
    }
    void SetPosition(int position) override { panel_.SetPosition(position); }
    void SetLabel(const QString &text, const QString &detail) override { panel_.SetLabel(text, detail); }
    void ProcessEvents() override
    {
        // Resident memory at each turn of the window, to tell which step reaches the peak.
        const qint64 residentKb = StatusKb("VmRSS");
        if (residentKb > largestResidentKb) {
            largestResidentKb = residentKb;
            largestResidentAtMs = clock.elapsed();
        }
        if (sinceEvents.elapsed() > longestStretchMs) {
            longestStretchMs = sinceEvents.elapsed();
            longestStretchEndMs = clock.elapsed();
        }
        longestOwnStretchMs = std::max(longestOwnStretchMs, ThreadCpuMs() - cpuAtEvents);
        panel_.ProcessEvents();
        sinceEvents.start();
        cpuAtEvents = ThreadCpuMs();
    }
    bool Cancelled() const override { return panel_.Cancelled(); }

    QElapsedTimer clock;
    QElapsedTimer sinceEvents;
    qint64 buildStartMs = 0;
    qint64 longestStretchMs = 0;
    qint64 longestStretchEndMs = 0; // when it ended, from the start of the load
    // The window thread's own processor time between events: on a busy machine a stretch also
    // holds the time the thread waited for a processor, which this leaves out.
    double cpuAtEvents = 0;
    double longestOwnStretchMs = 0;
    qint64 largestResidentKb = 0;
    qint64 largestResidentAtMs = 0;

private:
    ProgressPanel panel_;
};

template <typename Work>
double TimeMs(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void PrintGoal(const char *what, double value, const char *unit, double goal, bool below = false)
{
    const bool met = below ? value < goal : value <= goal;
    std::printf("  %-44s %10.1f %-10s goal %s %g: %s\n", what, value, unit, below ? "<" : "<=", goal,
                met ? "met" : "MISSED");
}

qint64 CountLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 count = 0;
    while (!file.atEnd())
        count += file.read(1 << 20).count('\n');
    return count;
}

NodeId BiggestFolder(const ContentTree &tree)
{
    NodeId biggest = RootNode;
    for (NodeId node = tree.First(); node != NoNode; node = tree.Next(node)) {
        if (tree.ChildCount(node) > tree.ChildCount(biggest))
            biggest = node;
    }
    return biggest;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s LISTING LOCALE SORT_MS [SHAPE]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString listingPath = QString::fromLocal8Bit(argv[1]);
    const QByteArray locale = argv[2];
    const double sortMs = QByteArray(argv[3]).toDouble();
    const QByteArray shape = argc > 4 ? QByteArray(argv[4]) : QByteArray("flat");
    const double loadGoal = shape == "deep" ? 1.3 : 1.2;
    Collation::SetLocale(locale);

    QTemporaryDir dir;
    const QString contentsFile = dir.filePath(QStringLiteral("contents.txt"));
    if (!QFile::copy(listingPath, contentsFile)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 1;
    }

    ContentTreeModel model;
    ContentTreeView view;
    view.ShowModel(&model);
    view.resize(320, 600);
    view.show();
    QProgressBar bar;
    QLabel label;
    QApplication::processEvents();

    const qint64 beforeKb = StatusKb("VmRSS");
    ResetPeakMemory();
    TimingObserver observer(&bar, &label);
    // Processor time survives a busy machine better than the clock: the window thread's, and
    // the whole program's (the load's helper threads included).
    const double threadCpuBefore = ThreadCpuMs();
    const double processCpuBefore = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    observer.clock.start();
    const Result<TreeLoad> result = LoadContentTree(contentsFile, *view.Model(), observer);
    const double loadMs = double(observer.clock.nsecsElapsed()) / 1e6;
    const double loadThreadCpuMs = ThreadCpuMs() - threadCpuBefore;
    const double loadProcessCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore;
    if (observer.sinceEvents.elapsed() > observer.longestStretchMs) {
        observer.longestStretchMs = observer.sinceEvents.elapsed();
        observer.longestStretchEndMs = observer.clock.elapsed();
    }
    observer.longestOwnStretchMs = std::max(observer.longestOwnStretchMs, ThreadCpuMs() - observer.cpuAtEvents);
    const qint64 peakKb = StatusKb("VmHWM");
    if (!result.Ok() || result.Value() != TreeLoad::Replaced) {
        std::fprintf(stderr, "load failed: %s\n", result.Ok() ? "cancelled" : qPrintable(result.Error()));
        return 1;
    }
    QApplication::processEvents();

    const ContentTree &tree = view.Tree();
    const qint64 lineCount = CountLines(listingPath);

    std::printf("%s listing, locale %s: %lld lines, %lld nodes (%.2f per line)\n", shape.constData(),
                locale.constData(), lineCount, qint64(tree.NodeCount()), double(tree.NodeCount()) / double(lineCount));
    std::printf("  %-44s %10.1f ms\n", "LC_ALL=C sort -f of the same file", sortMs);
    std::printf("  %-44s %10.1f ms  (read, decode, sort: %lld; build, model: %.1f)\n", "load", loadMs,
                observer.buildStartMs, loadMs - double(observer.buildStartMs));
    PrintGoal("load / sort -f", loadMs / sortMs, "x", loadGoal);
    std::printf("  %-44s %10.1f ms  (all threads: %.1f)\n", "  processor time, window thread", loadThreadCpuMs,
                loadProcessCpuMs);
    PrintGoal("longest stretch without window events", double(observer.longestStretchMs), "ms", 50);
    std::printf("  %-44s %10lld ms\n", "  ending at (from the start of the load)", observer.longestStretchEndMs);
    std::printf("  %-44s %10.1f ms\n", "  longest, the window thread's own time", observer.longestOwnStretchMs);
    std::printf("  %-44s %10.1f MB  (%.1f MB before the load)\n", "peak memory", double(peakKb) / 1024,
                double(beforeKb) / 1024);
    std::printf("  %-44s %10.1f MB  (at %lld ms)\n", "  largest seen between window events",
                double(observer.largestResidentKb) / 1024, observer.largestResidentAtMs);
    PrintGoal("peak memory per line", double(peakKb) * 1024 / double(lineCount), "bytes", 250);
    std::printf("  %-44s %10.1f bytes\n", "  of which the load's own",
                double(peakKb - beforeKb) * 1024 / double(lineCount));

    // Expanding: the largest folder with its ancestors open, then everything.
    const NodeId big = BiggestFolder(tree);
    const QModelIndex bigIndex = view.Model()->IndexOf(big);
    for (QModelIndex up = bigIndex.parent(); up.isValid(); up = up.parent())
        view.expand(up);
    QApplication::processEvents();
    const double expandBigMs = TimeMs([&] {
        view.expand(bigIndex);
        view.viewport()->repaint();
    });
    PrintGoal(qPrintable(QStringLiteral("expand the folder of %1 children").arg(tree.ChildCount(big))), expandBigMs,
              "ms", 50);
    view.collapseAll();
    QApplication::processEvents();
    const double expandAllMs = TimeMs([&] {
        view.expandAll();
        view.viewport()->repaint();
    });
    PrintGoal("expandAll", expandAllMs, "ms", 1000);
    view.collapseAll();
    QApplication::processEvents();

    // Searches: a text found nowhere walks every node.
    NodeId found = RootNode;
    const double findMs = TimeMs([&] { found = FindNextMatch(tree, RootNode, u"#nowhere#"); });
    PrintGoal(found == NoNode ? "FindNextMatch over the whole tree" : "FindNextMatch (found something!)", findMs, "ms",
              100, true);
    const double missMs = TimeMs([&] { view.keyboardSearch(QStringLiteral("#")); });
    PrintGoal("type-ahead step, no match", missMs, "ms", 50, true);
    const NodeId lastInBig = tree.Child(big, tree.ChildCount(big) - 1);
    const QString target = tree.Name(lastInBig).toString();
    QThread::msleep(ContentTreeView::TypeAheadTimeoutMs + 50);
    const double hitMs = TimeMs([&] {
        view.keyboardSearch(target);
        view.viewport()->repaint();
    });
    const bool hitTarget = view.Model()->NodeOf(view.currentIndex()) == lastInBig;
    PrintGoal(hitTarget ? "type-ahead step, hit in the big folder" : "type-ahead step (another node hit!)", hitMs, "ms",
              50, true);

    // The same with every folder open: the view then holds a row for every node.
    view.expandAll();
    view.setCurrentIndex(view.Model()->IndexOf(tree.First()));
    QThread::msleep(ContentTreeView::TypeAheadTimeoutMs + 50);
    const double expandedHitMs = TimeMs([&] {
        view.keyboardSearch(target);
        view.viewport()->repaint();
    });
    PrintGoal("type-ahead step, hit, every folder open", expandedHitMs, "ms", 50, true);

    std::printf("  %-44s %10.1f MB\n", "peak memory with the view's work", double(StatusKb("VmHWM")) / 1024);
    const double teardownMs = TimeMs([&] { view.Model()->SetTree(ContentTree()); });
    std::printf("  %-44s %10.1f ms\n", "clearing the expanded tree", teardownMs);
    return 0;
}
