// Times the difference of two snapshots of 1,000,000 files (each read from its file, as the
// program has them) against loading the listing of the same files into the content tree, in
// one run, and prints the ratio against its goal (the
// difference at most 0.3 of the load). For information it also times reading the long
// listing, marking the tree and making the unpack list of the changed files.
// Usage: bench_snapshot_difference [FILES] [LOCALE] [CHANGED_PER_MILLE]
//   FILES              files in each snapshot (default 1000000)
//   LOCALE             the collation locale, "C" (default) or a name such as "ru_RU"
//   CHANGED_PER_MILLE  of every thousand files, how many are new, changed and removed each
//                      (default 10: 1% new, 1% changed, 1% removed)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/base/atomic_file.h"
#include "core/changes/change_marking.h"
#include "core/changes/package_snapshot.h"
#include "core/changes/snapshot_difference.h"
#include "core/text/collation.h"
#include "core/tree/change_marks.h"
#include "core/tree/content_tree_model.h"
#include "core/tree/listing_loader.h"
#include "quiet_progress.h"

using namespace zelq;

namespace {

// A game's layout: zones of cells of objects, with a few extensions.
QString PathOf(quint64 number)
{
    static const char16_t *const kExtensions[] = {u"xml", u"lua", u"tbl", u"dds"};
    return QStringLiteral("world/zone_%1/cell_%2/obj_%3.")
               .arg(number / 1000, 4, 10, QLatin1Char('0'))
               .arg(number / 100 % 10, 2, 10, QLatin1Char('0'))
               .arg(number, 7, 10, QLatin1Char('0'))
           + QString::fromUtf16(kExtensions[number % 4]);
}

struct SnapshotPair {
    PackageSnapshot baseline;
    PackageSnapshot current;
};

// The current snapshot: of every thousand files, `perMille` removed, `perMille` changed, and as
// many new ones added; both in a shuffled order, as packages list their files.
SnapshotPair MakeSnapshots(quint64 files, quint64 perMille)
{
    std::mt19937_64 random(18);
    std::vector<SnapshotEntry> before;
    std::vector<SnapshotEntry> after;
    before.reserve(files);
    after.reserve(files + files * perMille / 1000);
    for (quint64 i = 0; i < files; ++i) {
        const SnapshotEntry entry{200 + random() % 30000, quint32(random()), PathOf(i)};
        before.push_back(entry);
        const quint64 slot = i % 1000;
        if (slot < perMille)
            continue; // removed
        after.push_back(entry);
        if (slot < 2 * perMille)
            after.back().crc ^= 1; // changed
    }
    for (quint64 i = 0; i < files * perMille / 1000; ++i)
        after.push_back({100, quint32(random()), PathOf(files + i)});
    std::shuffle(before.begin(), before.end(), random);
    std::shuffle(after.begin(), after.end(), random);
    return {PackageSnapshot(std::move(before)), PackageSnapshot(std::move(after))};
}

bool WriteListing(const QString &path, const Listing &listing)
{
    QFile file(path);
    const QByteArray bytes = "\xEF\xBB\xBF" + listing.text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const quint64 files = argc > 1 ? QByteArray(argv[1]).toULongLong() : 1000000;
    const QByteArray locale = argc > 2 ? QByteArray(argv[2]) : QByteArray("C");
    const quint64 perMille = argc > 3 ? QByteArray(argv[3]).toULongLong() : 10;
    Collation::SetLocale(locale);

    QTemporaryDir work;
    const QString longListing = work.filePath(QStringLiteral("long"));
    const QString saved = work.filePath(QStringLiteral("saved"));
    const QString listing = work.filePath(QStringLiteral("listing"));
    {
        const SnapshotPair made = MakeSnapshots(files, perMille);
        if (!WriteFileAtomically(longListing, made.current.LongListingLines()).Ok() || !made.baseline.Save(saved).Ok()
            || !WriteListing(listing, made.current.ShortListing())) {
            std::fprintf(stderr, "cannot write the listings into %s\n", qPrintable(work.path()));
            return 1;
        }
    }
    test::QuietProgress observer;
    QElapsedTimer clock;

    // The load that "Load contents" does: read, sort, build the tree.
    ContentTreeModel model;
    clock.start();
    const Result<TreeLoad> load = LoadContentTree(listing, model, observer);
    const qint64 loadMs = clock.elapsed();
    if (!load.Ok() || load.Value() != TreeLoad::Replaced) {
        std::fprintf(stderr, "the listing did not load: %s\n", load.Ok() ? "cancelled" : qPrintable(load.Error()));
        return 1;
    }

    // Both snapshots as the program has them: the baseline loaded, the current one read from
    // the unpacker's long listing.
    clock.start();
    const Result<PackageSnapshot> read = PackageSnapshot::FromLongListing(longListing);
    const qint64 readMs = clock.elapsed();
    const Result<PackageSnapshot> baseline = PackageSnapshot::Load(saved);
    if (!read.Ok() || !baseline.Ok()) {
        std::fprintf(stderr, "the snapshots did not read back\n");
        return 1;
    }
    const PackageSnapshot &current = read.Value();

    clock.start();
    const SnapshotDifference difference = CompareSnapshots(baseline.Value(), current);
    const qint64 differenceMs = clock.elapsed();

    clock.start();
    const ChangeMarks marks = MarkChanges(model.Tree(), difference);
    const qint64 marksMs = clock.elapsed();

    clock.start();
    const QStringList list = ChangedFilesUnpackList(model.Tree(), marks);
    const qint64 listMs = clock.elapsed();

    std::printf("Snapshots of %lld and %lld files (locale %s), %zu differences, %lld nodes in the tree\n",
                static_cast<long long>(baseline.Value().Count()), static_cast<long long>(current.Count()),
                locale.constData(), difference.files.size(), static_cast<long long>(model.Tree().NodeCount()));
    std::printf("  load the listing into the tree  %6lld ms\n", static_cast<long long>(loadMs));
    std::printf("  difference of the snapshots     %6lld ms   ratio %.2fx (goal <= 0.30x)\n",
                static_cast<long long>(differenceMs), double(differenceMs) / double(std::max<qint64>(loadMs, 1)));
    std::printf("  (read the long listing          %6lld ms)\n", static_cast<long long>(readMs));
    std::printf("  (mark the tree                  %6lld ms, %lld changed files)\n", static_cast<long long>(marksMs),
                static_cast<long long>(marks.ChangedFileCount()));
    std::printf("  (unpack list of the changes     %6lld ms, %lld entries)\n", static_cast<long long>(listMs),
                static_cast<long long>(list.size()));
    return 0;
}
