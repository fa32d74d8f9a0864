/*
 * Counts the files and bytes that entries of an unpack list would take from a tree, and compares
 * them with known sums. Each test builds its tree from a snapshot and passes that snapshot along
 * as the source of the sizes, or a null pointer to get counts alone. MatchEntries() answers one
 * list of entries in a single call; an EntryMatcher is kept and asked again. The small snapshot
 * covers the forms an entry can take, the large folder the search among many names.
 */
#include <QTest>

#include "core/changes/entry_matches.h"
#include "core/text/collation.h"
#include "snapshot_fixtures.h"

using namespace zelq;
using namespace snapshot_fixtures;

class TestEntryMatches : public QObject {
    Q_OBJECT

    // Sizes are powers of two, so a byte count tells which files were taken.
    const PackageSnapshot snapshot_ = Snapshot({
        QStringLiteral("1 0 gui/a.png"), QStringLiteral("2 0 gui/b.xml"), QStringLiteral("4 0 gui/sub/c.png"),
        QStringLiteral("8 0 GUI/d.png"), QStringLiteral("16 0 gui2/e.png"), QStringLiteral("32 0 text/ru/Ж.txt"),
        QStringLiteral("64 0 text/\U0001F3AE.txt"), QStringLiteral("128 0 text/ab.txt"),
        QStringLiteral("256 0 config.xml"),
        QStringLiteral("512 0 gui/a.png"), // a later package's gui/a.png replaces the first
    });

private Q_SLOTS:
    // The trees are sorted when they are built, so the locale is set before the first of them.
    void initTestCase() { Collation::SetLocale("C"); }

    void matches_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<quint64>("files");
        QTest::addColumn<quint64>("bytes");
        // Ten lines make nine files, as the second gui/a.png replaces the first: 1023 - 1 = 1022
        // bytes.
        QTest::newRow("everything") << QStringLiteral("res\\*.*") << quint64(9) << quint64(1022);
        // -x takes gui/*.* for every folder named gui in any case (A-Z), not for gui2.
        QTest::newRow("folder entry") << QStringLiteral("res\\gui\\*.*") << quint64(4) << quint64(512 + 2 + 4 + 8);
        // The 512 bytes show that the later a.png is counted, not the first with its 1 byte.
        QTest::newRow("file entry") << QStringLiteral("res\\gui\\a.png") << quint64(1) << quint64(512);
        // The res prefix is taken in either case as well.
        QTest::newRow("other letter case") << QStringLiteral("RES\\GUI\\A.PNG") << quint64(1) << quint64(512);
        // A folder's bare name stands for what lies below it, here c.png with 4 bytes.
        QTest::newRow("folder without pattern") << QStringLiteral("res\\gui\\sub") << quint64(1) << quint64(4);
        // The pattern reaches into gui, gui/sub, GUI and gui2, though it is written directly below
        // res.
        QTest::newRow("pattern at any depth")
            << QStringLiteral("res\\*.png") << quint64(4) << quint64(512 + 4 + 8 + 16);
        // Takes b.xml but not config.xml, which lies outside gui.
        QTest::newRow("pattern below a folder") << QStringLiteral("res\\gui\\*.xml") << quint64(1) << quint64(2);
        // '?' takes one character, also one beyond the 16-bit range.
        QTest::newRow("one character") << QStringLiteral("res\\text\\?.txt") << quint64(2) << quint64(32 + 64);
        QTest::newRow("free entry without res") << QStringLiteral("gui2\\*.*") << quint64(1) << quint64(16);
        QTest::newRow("a file at the top") << QStringLiteral("res\\config.xml") << quint64(1) << quint64(256);
        // With a snapshot at hand, no match gives 0 bytes, not a missing value.
        QTest::newRow("nothing there") << QStringLiteral("res\\maps\\*.*") << quint64(0) << quint64(0);
        // Names are matched whole: "gu" takes neither gui nor gui2.
        QTest::newRow("part of a name") << QStringLiteral("res\\gu") << quint64(0) << quint64(0);
        QTest::newRow("empty entry") << QString() << quint64(0) << quint64(0);
        // The entry matches nothing, although gui/a.png exists: the leading ".." parts are not
        // simply dropped.
        QTest::newRow("climbing out") << QStringLiteral("..\\..\\gui\\a.png") << quint64(0) << quint64(0);
    }

    // Each entry on its own, as the unpack job's filter of it makes -x extract.
    void matches()
    {
        QFETCH(QString, entry);
        QFETCH(quint64, files);
        QFETCH(quint64, bytes);
        const ContentTree tree = TreeOf(snapshot_);
        const std::vector<EntryMatch> withSizes = MatchEntries(tree, &snapshot_, {entry});
        QCOMPARE(withSizes.size(), std::size_t(1));
        QCOMPARE(withSizes[0].files, files);
        QCOMPARE(withSizes[0].bytes, std::optional<quint64>(bytes));
        // Without a snapshot the files are still counted, but the bytes are unknown, which must
        // stay distinct from 0.
        const std::vector<EntryMatch> withoutSizes = MatchEntries(tree, nullptr, {entry});
        QCOMPARE(withoutSizes[0].files, files);
        QCOMPARE(withoutSizes[0].bytes, std::nullopt);
    }

    void matchesInALargeFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<quint64>("files");
        QTest::addColumn<quint64>("bytes");
        // Each numbered file has its own number as its size, so 17 bytes can only be f17.dat.
        QTest::newRow("one file") << QStringLiteral("res\\big\\f17.dat") << quint64(1) << quint64(17);
        // Two files whose names differ only in case are both taken, as -x takes them.
        QTest::newRow("names in either case")
            << QStringLiteral("res\\BIG\\SAME.TXT") << quint64(2) << quint64(1000 + 2000);
        // The folder sub is a child of big beside the files and must be found among them.
        QTest::newRow("a folder among the files")
            << QStringLiteral("res\\big\\sub\\*.*") << quint64(1) << quint64(3000);
        // The numbers end at 39.
        QTest::newRow("no such file") << QStringLiteral("res\\big\\f99.dat") << quint64(0) << quint64(0);
        // The 40 numbered files, the two named alike and sub/x.png make 43. The sizes 0 to 39 add
        // up to 780, the other three to 6000.
        QTest::newRow("the whole folder")
            << QStringLiteral("res\\big\\*.*") << quint64(43) << quint64(40 * 39 / 2 + 6000);
    }

    // A folder with many files is searched by its names' hashes: the same files are found.
    void matchesInALargeFolder()
    {
        QFETCH(QString, entry);
        QFETCH(quint64, files);
        QFETCH(quint64, bytes);
        QStringList lines{QStringLiteral("1000 0 big/Same.txt"), QStringLiteral("2000 0 big/same.txt"),
                          QStringLiteral("3000 0 big/sub/x.png")};
        // arg() replaces both %1 marks, so the number is the size and part of the name. File
        // f0.dat counts as a file but adds no bytes.
        for (int i = 0; i < 40; ++i)
            lines.append(QStringLiteral("%1 0 big/f%1.dat").arg(i));
        const PackageSnapshot snapshot = Snapshot(lines);
        const ContentTree tree = TreeOf(snapshot);
        // Asked twice of one matcher: the second answer comes from what the first one made.
        const EntryMatcher matcher(tree, &snapshot);
        for (int round = 0; round < 2; ++round) {
            const std::vector<EntryMatch> matches = matcher.Match({entry});
            QCOMPARE(matches[0].files, files);
            QCOMPARE(matches[0].bytes, std::optional<quint64>(bytes));
        }
    }

    // Each entry is counted on its own, at its own place in the result: a.png is in the first
    // count and again in the second, so the counts of overlapping entries can't be added up.
    void severalEntriesInOrder()
    {
        const ContentTree tree = TreeOf(snapshot_);
        const std::vector<EntryMatch> matches =
            MatchEntries(tree, &snapshot_,
                         {QStringLiteral("res\\gui\\*.*"), QStringLiteral("res\\gui\\a.png"), QStringLiteral("x")});
        QCOMPARE(matches.size(), std::size_t(3));
        QCOMPARE(matches[0].files, quint64(4));
        QCOMPARE(matches[1].files, quint64(1));
        QCOMPARE(matches[2].files, quint64(0));
    }

    // A tree without any node still gives one answer for each entry, with no files in it.
    void emptyTree()
    {
        const std::vector<EntryMatch> matches = MatchEntries(ContentTree(), nullptr, {QStringLiteral("res\\*.*")});
        QCOMPARE(matches.size(), std::size_t(1));
        QCOMPARE(matches[0].files, quint64(0));
    }
};

QTEST_APPLESS_MAIN(TestEntryMatches)
#include "tst_entry_matches.moc"
