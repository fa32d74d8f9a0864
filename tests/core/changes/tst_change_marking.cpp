/*
 * Builds a tree from a short text snapshot, marks it with the difference from a second snapshot
 * and turns the marks into an unpack list, checking each result. The data run through Snapshot()
 * and TreeOf(), then CompareSnapshots() and MarkChanges(), and last ChangedFilesUnpackList().
 * Lists are checked twice: against entries written out by hand, and by running the filters made of
 * them over the tree's files, which must give just the new and changed ones. The second check
 * finds an entry that looks right but takes too much.
 */
#include <QTest>

#include "common/entry_filter.h"
#include "core/changes/change_marking.h"
#include "core/text/collation.h"
#include "core/tree/change_marks.h"
#include "core/unpack_list/unpack_filters.h"
#include "snapshot_fixtures.h"

using namespace zelq;
using namespace snapshot_fixtures;

namespace {

// The files that the unpack job extracts for the list: the list reduced to the job's
// filters, each matched against every file of the tree as the unpacker's -x matches it.
QStringList ExtractedBy(const QStringList &list, const ContentTree &tree)
{
    // Collects the files over all filters, so the result answers for the whole list and not for
    // single entries.
    QStringList extracted;
    const QStringList files = FilesOf(tree);
    for (const QString &filter : ReduceToFilters(list)) {
        // The filter is read back from the end of the extraction arguments, so it is matched in
        // the form the unpacker is given, not as ReduceToFilters() returned it.
        const EntryFilter unpackerFilter(ExtractionArguments({}, {}, filter).constLast().toStdString());
        for (const QString &file : files) {
            // A file that two filters match is kept once. Overlapping entries therefore don't show
            // here, only in the comparison with the expected list.
            if (unpackerFilter.Matches(file.toStdString()) && !extracted.contains(file))
                extracted << file;
        }
    }
    // Tree order differs from plain string order, so callers must sort the files they compare with
    // in the same way.
    extracted.sort();
    return extracted;
}

// The tree of `files`, marked with the difference from a baseline in which the files
// `changed` had other content and the files `added` were missing.
struct MarkedTree {
    // The marks are asked for by this tree's node ids, so the two have to stay together.
    ContentTree tree;
    ChangeMarks marks;
};

// Every file has size 1, so only the CRC-32 tells changed content. With files a, b and c, b
// changed and c added, the current lines are "1 1 a", "1 1 b", "1 1 c" and the baseline lines "1 1
// a", "1 2 b". A file named in both lists counts as added, because that check comes first. No file
// is ever removed in this set-up.
MarkedTree Marked(const QStringList &files, const QStringList &changed, const QStringList &added)
{
    QStringList baseline;
    QStringList current;
    for (const QString &file : files) {
        current << QStringLiteral("1 1 ") + file;
        if (!added.contains(file))
            baseline << (changed.contains(file) ? QStringLiteral("1 2 ") : QStringLiteral("1 1 ")) + file;
    }
    const PackageSnapshot now = Snapshot(current);
    ContentTree tree = TreeOf(now);
    const ChangeMarks marks = MarkChanges(tree, CompareSnapshots(Snapshot(baseline), now));
    // The marks were made while the tree was still whole here; only now is it moved out.
    return {std::move(tree), marks};
}

} // namespace

class TestChangeMarking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first test, so that all trees and lists are sorted by the same rules
    // whatever the machine's language is.
    void initTestCase() { Collation::SetLocale("C"); }

    // New and changed files are marked as such, every folder above them holds changes, and
    // nothing else is marked; a removed file has no node and marks nothing.
    void marksNodes()
    {
        // All sizes are 5, so b.png differs by its CRC-32 alone (1, then 2). The other differences
        // are gone.ogg, which only the baseline has, and n.xml, which only the current list has.
        const QStringList baseline{QStringLiteral("5 1 gui/a.png"), QStringLiteral("5 1 gui/icons/b.png"),
                                   QStringLiteral("5 1 maps/m.xml"), QStringLiteral("5 1 sounds/gone.ogg"),
                                   QStringLiteral("5 1 sounds/keep.ogg")};
        const QStringList current{QStringLiteral("5 1 gui/a.png"), QStringLiteral("5 2 gui/icons/b.png"),
                                  QStringLiteral("5 1 maps/m.xml"), QStringLiteral("5 1 maps/new/n.xml"),
                                  QStringLiteral("5 1 sounds/keep.ogg")};
        const PackageSnapshot now = Snapshot(current);
        const ContentTree tree = TreeOf(now);
        const ChangeMarks marks = MarkChanges(tree, CompareSnapshots(Snapshot(baseline), now));
        // Holds a row for each node below the root, so a mark too many fails as surely as a
        // missing one.
        const QList<std::pair<QString, quint8>> expected{
            {QString(), HoldsChanges}, // res
            {QStringLiteral("gui"), HoldsChanges},
            {QStringLiteral("gui/a.png"), NoChange},
            {QStringLiteral("gui/icons"), HoldsChanges},
            {QStringLiteral("gui/icons/b.png"), ChangedContent},
            {QStringLiteral("maps"), HoldsChanges},
            {QStringLiteral("maps/m.xml"), NoChange},
            {QStringLiteral("maps/new"), HoldsChanges},
            {QStringLiteral("maps/new/n.xml"), NewFile},
            {QStringLiteral("sounds"), NoChange},
            {QStringLiteral("sounds/keep.ogg"), NoChange},
        };
        for (const auto &[path, mark] : expected) {
            // The empty path stands for res itself. NodeAt() can't find it that way: "res/" splits
            // into "res" and an empty name, which no child bears.
            const NodeId node = path.isEmpty() ? tree.First() : NodeAt(tree, path);
            QVERIFY2(node != NoNode, qPrintable(path));
            QCOMPARE(marks.Of(node), mark);
        }
        // Counts b.png and n.xml: neither the folders marked HoldsChanges nor the removed gone.ogg
        // add to it.
        QCOMPARE(marks.ChangedFileCount(), 2);
        QVERIFY(!marks.IsEmpty());
        // The root above res stays unmarked, although changes lie below it.
        QCOMPARE(marks.Of(RootNode), quint8(NoChange));
        // An id past the tree's last node is answered with NoChange too.
        QCOMPARE(marks.Of(NodeId(tree.NodeCount() + 5)), quint8(NoChange));
    }

    // Comparing a snapshot with itself must leave even res without HoldsChanges, and the unpack
    // list empty.
    void noChangeMarksNothing()
    {
        const PackageSnapshot now = SnapshotOf({QStringLiteral("gui/a.png"), QStringLiteral("b.txt")});
        const ContentTree tree = TreeOf(now);
        const ChangeMarks marks = MarkChanges(tree, CompareSnapshots(now, now));
        QVERIFY(marks.IsEmpty());
        for (NodeId node = tree.First(); node != NoNode; node = tree.Next(node))
            QCOMPARE(marks.Of(node), quint8(NoChange));
        QCOMPARE(ChangedFilesUnpackList(tree, marks), QStringList());
    }

    // The expected entries are compared in order, so each row has to give them as the list sorts
    // them.
    void unpackList_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        // Folder gui has two files of its own and two in sub, so it can be changed in part or as a
        // whole.
        const QStringList game{QStringLiteral("gui/a.png"),     QStringLiteral("gui/b.png"),
                               QStringLiteral("gui/sub/c.png"), QStringLiteral("gui/sub/d.png"),
                               QStringLiteral("gui2/e.png"),    QStringLiteral("text/f.txt")};
        // The unchanged a.png keeps gui from becoming a folder entry.
        QTest::newRow("one changed file") << game << QStringList{QStringLiteral("gui/b.png")} << QStringList()
                                          << QStringList{QStringLiteral("res\\gui\\b.png")};
        // The topmost folder that is wholly new makes the entry; deep, below it, gets none of its
        // own.
        QTest::newRow("a new folder")
            << game + QStringList{QStringLiteral("gui/new/x.png"), QStringLiteral("gui/new/deep/y.png")}
            << QStringList() << QStringList{QStringLiteral("gui/new/x.png"), QStringLiteral("gui/new/deep/y.png")}
            << QStringList{QStringLiteral("res\\gui\\new\\*.*")};
        // New and changed files count alike when a folder is judged to be wholly affected.
        QTest::newRow("folder of changed and new files")
            << game << QStringList{QStringLiteral("gui/sub/c.png")} << QStringList{QStringLiteral("gui/sub/d.png")}
            << QStringList{QStringLiteral("res\\gui\\sub\\*.*")};
        // Only a.png is unchanged: gui can't be taken whole, but sub still can.
        QTest::newRow("all but one below a folder")
            << game
            << QStringList{QStringLiteral("gui/b.png"), QStringLiteral("gui/sub/c.png"),
                           QStringLiteral("gui/sub/d.png")}
            << QStringList() << QStringList{QStringLiteral("res\\gui\\b.png"), QStringLiteral("res\\gui\\sub\\*.*")};
        // "gui" must not take the files of "gui2", whose name begins the same.
        QTest::newRow("folder and a folder named like it")
            << game
            << QStringList{QStringLiteral("gui/a.png"), QStringLiteral("gui/b.png"), QStringLiteral("gui/sub/c.png"),
                           QStringLiteral("gui/sub/d.png")}
            << QStringList() << QStringList{QStringLiteral("res\\gui\\*.*")};
        // With no unchanged file left, res itself is the one folder entry.
        QTest::newRow("everything") << game << game << QStringList() << QStringList{QStringLiteral("res\\*.*")};
        // The unpacker takes "gui/*.*" for GUI too (A-Z in either case): a folder entry for gui
        // would extract GUI's unchanged file.
        QTest::newRow("folder named alike in other case")
            << QStringList{QStringLiteral("gui/a.png"), QStringLiteral("gui/b.png"), QStringLiteral("GUI/c.png")}
            << QStringList{QStringLiteral("gui/a.png"), QStringLiteral("gui/b.png")} << QStringList()
            << QStringList{QStringLiteral("res\\gui\\a.png"), QStringLiteral("res\\gui\\b.png")};
        // One entry covers both folders, since its filter matches either case; a second one for
        // GUI would be redundant. The unchanged x.txt keeps the list from shrinking to everything.
        QTest::newRow("both folders named alike changed")
            << QStringList{QStringLiteral("gui/a.png"), QStringLiteral("GUI/c.png"), QStringLiteral("x.txt")}
            << QStringList{QStringLiteral("gui/a.png"), QStringLiteral("GUI/c.png")} << QStringList()
            << QStringList{QStringLiteral("res\\gui\\*.*")};
        // The only file in de changed, so its folder is taken; in ru one file is unchanged, so the
        // new one is named alone.
        QTest::newRow("non-ASCII names") << QStringList{QStringLiteral("text/ru/Справка.txt"),
                                                        QStringLiteral("text/ru/Меню.txt"),
                                                        QStringLiteral("text/de/Übersicht.txt")}
                                         << QStringList{QStringLiteral("text/de/Übersicht.txt")}
                                         << QStringList{QStringLiteral("text/ru/Меню.txt")}
                                         << QStringList{QStringLiteral("res\\text\\de\\*.*"),
                                                        QStringLiteral("res\\text\\ru\\Меню.txt")};
        // In the list's order: "*" before letters, letter case ignored.
        QTest::newRow("sorted as the list")
            << QStringList{QStringLiteral("b/x.png"),   QStringLiteral("B2.txt"),  QStringLiteral("a.txt"),
                           QStringLiteral("b/y/z.png"), QStringLiteral("b/q.png"), QStringLiteral("c.txt")}
            << QStringList{QStringLiteral("b/x.png"), QStringLiteral("B2.txt"), QStringLiteral("a.txt"),
                           QStringLiteral("b/y/z.png")}
            << QStringList()
            << QStringList{QStringLiteral("res\\a.txt"), QStringLiteral("res\\b\\x.png"),
                           QStringLiteral("res\\b\\y\\*.*"), QStringLiteral("res\\B2.txt")};
    }

    // The shortest list of folder and file entries, and the unpack job's filters made of it
    // extract exactly the new and changed files.
    void unpackList()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        const MarkedTree marked = Marked(files, changed, added);
        const QStringList list = ChangedFilesUnpackList(marked.tree, marked.marks);
        QCOMPARE(list, expected);
        // A row must not name a file as both changed and added: it would stand here twice, but
        // only once in what ExtractedBy() returns.
        QStringList wanted = changed + added;
        wanted.sort();
        QCOMPARE(ExtractedBy(list, marked.tree), wanted);
    }

    // A large folder where every tenth file changed: one file entry each, all of them.
    void manyFiles()
    {
        QStringList files;
        QStringList changed;
        for (int i = 0; i < 5000; ++i) {
            // Gives ten folders of 500 files each: number 1234 becomes zone_2/obj_1234.xml.
            files << QStringLiteral("zone_%1/obj_%2.xml").arg(i / 500).arg(i);
            // Numbers from 4500 on are all of zone_9, which thus changes as a whole, while the
            // other nine folders keep unchanged files.
            if (i % 10 == 0 || i >= 4500)
                changed << files.last();
        }
        const MarkedTree marked = Marked(files, changed, {});
        const QStringList list = ChangedFilesUnpackList(marked.tree, marked.marks);
        // The 4500 files before zone_9 give 4500 / 10 = 450 file entries; its 500 files add a
        // single folder entry.
        QCOMPARE(list.size(), 450 + 1);
        QVERIFY(list.contains(QStringLiteral("res\\zone_9\\*.*")));
        // The files were added by number, but as strings obj_100 sorts before obj_20.
        changed.sort();
        QCOMPARE(ExtractedBy(list, marked.tree), changed);
    }
};

// Makes no application object, so a test added here can't rely on an event loop.
QTEST_APPLESS_MAIN(TestChangeMarking)
#include "tst_change_marking.moc"
