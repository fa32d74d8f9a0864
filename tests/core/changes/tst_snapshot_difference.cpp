/*
 * Checks how two snapshots, a baseline and a current one, are compared into a sorted list of new,
 * changed and removed files. Each row builds both from "<size> <crc> <path>" strings, passes them
 * to CompareSnapshots and compares the result as text, order included. A second test compares some
 * 20000 generated files and counts the kinds. Collation is set once before the tests, because the
 * expected order depends on it.
 */
#include <QTest>

#include "core/changes/snapshot_difference.h"
#include "core/text/collation.h"
#include "snapshot_fixtures.h"

using namespace zelq;
using namespace snapshot_fixtures;

namespace {

// "New 5 path", "Changed 5 path", "Removed 5 path".
QStringList Described(const SnapshotDifference &difference)
{
    // Indexed by the value of FileChange, so the order must follow the enumeration.
    static const char *const kNames[] = {"New", "Changed", "Removed"};
    QStringList described;
    for (const ChangedFile &file : difference.files)
        described
            << QStringLiteral("%1 %2 %3").arg(QLatin1String(kNames[int(file.change)])).arg(file.size).arg(file.path);
    return described;
}

} // namespace

class TestSnapshotDifference : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the first test. A fixed locale keeps the expected order the same on
    // every machine.
    void initTestCase() { Collation::SetLocale("C"); }

    void difference_data()
    {
        QTest::addColumn<QStringList>("baseline");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("expected");
        const QStringList base{QStringLiteral("5 a1 gui/a.png"), QStringLiteral("6 b1 gui/b.png"),
                               QStringLiteral("7 c1 text/c.txt")};
        QTest::newRow("unchanged") << base << base << QStringList();
        // Files are matched by path, so their position in the listing doesn't matter.
        QTest::newRow("unchanged, other order") << base << QStringList{base[2], base[0], base[1]} << QStringList();
        QTest::newRow("new file") << base << base + QStringList{QStringLiteral("9 d1 gui/new/d.png")}
                                  << QStringList{QStringLiteral("New 9 gui/new/d.png")};
        QTest::newRow("same size, other CRC-32")
            << base << QStringList{base[0], QStringLiteral("6 b2 gui/b.png"), base[2]}
            << QStringList{QStringLiteral("Changed 6 gui/b.png")};
        // Size and CRC-32 both count: a difference in either makes a change. The size reported is
        // the current one, 16 and not 6.
        QTest::newRow("same CRC-32, other size")
            << base << QStringList{base[0], QStringLiteral("16 b1 gui/b.png"), base[2]}
            << QStringList{QStringLiteral("Changed 16 gui/b.png")};
        // A removed file has no current entry, so its size comes from the baseline.
        QTest::newRow("removed") << base << QStringList{base[0], base[2]}
                                 << QStringList{QStringLiteral("Removed 6 gui/b.png")};
        QTest::newRow("all removed") << base << QStringList()
                                     << QStringList{QStringLiteral("Removed 5 gui/a.png"),
                                                    QStringLiteral("Removed 6 gui/b.png"),
                                                    QStringLiteral("Removed 7 text/c.txt")};
        QTest::newRow("no baseline") << QStringList() << QStringList{base[1]}
                                     << QStringList{QStringLiteral("New 6 gui/b.png")};
        // Renamed only in letter case: the same file for a case-blind file system.
        QTest::newRow("case-only rename")
            << base << QStringList{QStringLiteral("5 a1 GUI/A.png"), base[1], base[2]} << QStringList();
        // U+10400 and U+10428 are a capital and its small letter outside the Basic Multilingual
        // Plane. Folding case one UTF-16 unit at a time would miss the pair and report a removed
        // and a new file.
        QTest::newRow("case-only rename, non-ASCII")
            << QStringList{QStringLiteral("3 f text/ru/Справка.txt"), QStringLiteral("4 e \U00010400.txt")}
            << QStringList{QStringLiteral("3 f TEXT/RU/СПРАВКА.TXT"), QStringLiteral("4 e \U00010428.txt")}
            << QStringList();
        // The path is reported in its current spelling, gui/A.PNG, not in the baseline's.
        QTest::newRow("case-only rename, content changed")
            << base << QStringList{QStringLiteral("5 a2 gui/A.PNG"), base[1], base[2]}
            << QStringList{QStringLiteral("Changed 5 gui/A.PNG")};
        // The same name is a file in one snapshot and a folder in the other. These are separate
        // paths, so it is a removal with additions and not a change; the shorter path sorts first.
        QTest::newRow("file became a folder")
            << base
            << QStringList{base[0], QStringLiteral("1 1 gui/b.png/x.dds"), QStringLiteral("2 2 gui/b.png/y.dds"),
                           base[2]}
            << QStringList{QStringLiteral("Removed 6 gui/b.png"), QStringLiteral("New 1 gui/b.png/x.dds"),
                           QStringLiteral("New 2 gui/b.png/y.dds")};
        QTest::newRow("folder became a file")
            << QStringList{QStringLiteral("1 1 maps/m1/a.xml"), QStringLiteral("2 2 maps/m1/b.xml")}
            << QStringList{QStringLiteral("3 3 maps/m1")}
            << QStringList{QStringLiteral("New 3 maps/m1"), QStringLiteral("Removed 1 maps/m1/a.xml"),
                           QStringLiteral("Removed 2 maps/m1/b.xml")};
        // A path listed twice: the later package's entry is the one extracted.
        QTest::newRow("replaced file, unchanged")
            << QStringList{QStringLiteral("5 a1 gui/a.png"), QStringLiteral("8 a8 gui/a.png")}
            << QStringList{QStringLiteral("5 a1 gui/a.png"), QStringLiteral("8 a8 gui/a.png")} << QStringList();
        // Both snapshots hold the same two entries, but the last one wins: 8 a8 before, 5 a1 now.
        // Comparing them as sets would find no change.
        QTest::newRow("replacement changed")
            << QStringList{QStringLiteral("5 a1 gui/a.png"), QStringLiteral("8 a8 gui/a.png")}
            << QStringList{QStringLiteral("8 a8 gui/a.png"), QStringLiteral("5 a1 gui/a.png")}
            << QStringList{QStringLiteral("Changed 5 gui/a.png")};
        // Kinds are mixed in one order by path. Letter case doesn't group the names, so B.txt
        // stands between a.txt and c/y.txt.
        QTest::newRow("sorted as the tree sorts")
            << QStringList{QStringLiteral("1 1 b.txt"), QStringLiteral("2 2 D/x.txt")}
            << QStringList{QStringLiteral("1 9 B.txt"), QStringLiteral("3 3 a.txt"), QStringLiteral("4 4 c/y.txt")}
            << QStringList{QStringLiteral("New 3 a.txt"), QStringLiteral("Changed 1 B.txt"),
                           QStringLiteral("New 4 c/y.txt"), QStringLiteral("Removed 2 D/x.txt")};
    }

    void difference()
    {
        QFETCH(QStringList, baseline);
        QFETCH(QStringList, current);
        QFETCH(QStringList, expected);
        QCOMPARE(Described(CompareSnapshots(Snapshot(baseline), Snapshot(current))), expected);
    }

    // Every file of a large pair lands in the right kind, found through the hash whatever
    // the collisions of its slots.
    void manyFiles()
    {
        QStringList baseline;
        QStringList current;
        // The last digit of i decides what happens to a file: 1 is removed, 2 gets another CRC-32,
        // 3 only has its path in upper case, and the others stay as they are. Each digit occurs
        // 2000 times in 20000.
        for (int i = 0; i < 20000; ++i) {
            const QString path = QStringLiteral("zone_%1/obj_%2.xml").arg(i / 1000).arg(i);
            baseline << QStringLiteral("10 %1 ").arg(i, 0, 16) + path;
            if (i % 10 == 1)
                continue; // removed
            current << QStringLiteral("10 %1 ").arg(i % 10 == 2 ? i + 1 : i, 0, 16)
                           + (i % 10 == 3 ? path.toUpper() : path);
        }
        for (int i = 0; i < 500; ++i)
            current << QStringLiteral("1 1 new/n%1").arg(i);
        const SnapshotDifference difference = CompareSnapshots(Snapshot(baseline), Snapshot(current));
        int counts[3] = {};
        for (const ChangedFile &file : difference.files)
            ++counts[int(file.change)];
        // The 2000 upper-case paths must appear nowhere. If letter case counted, they would add
        // 2000 to both the new and the removed files.
        QCOMPARE(counts[int(FileChange::New)], 500);
        QCOMPARE(counts[int(FileChange::Changed)], 2000);
        QCOMPARE(counts[int(FileChange::Removed)], 2000);
        // Each neighbouring pair is checked with the collation set in initTestCase(), which proves
        // the whole list sorted.
        for (std::size_t i = 1; i < difference.files.size(); ++i)
            QVERIFY(Collation::Compare(difference.files[i - 1].path, difference.files[i].path) <= 0);
    }
};

QTEST_APPLESS_MAIN(TestSnapshotDifference)
#include "tst_snapshot_difference.moc"
