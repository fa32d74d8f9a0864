/*
 * Runs whole merges of a fresh file tree into an output folder on the real file system and checks
 * what is left on both sides. MergeScene lays out the two trees and the request; a test fills
 * them, calls Merge, then compares the returned entries, what the observer recorded, and snapshots
 * of the folders. Many tests run in both modes, because one moves files and removes the source
 * tree while the other copies and must leave it as it was. Tests on permissions first give up the
 * superuser's rights and are skipped where that can't be done.
 */
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "brx_files.h"
#include "file_transfer.h"
#include "merge_fixtures.h"
#include "program_paths.h"
#include "unprivileged_access.h"

using namespace zelq;
using namespace merge_fixtures;

namespace {

// Normal moves the files and removes the source tree; AlternativeFolder copies them and keeps it.
enum class Mode { Normal, AlternativeFolder };

// The two trees of a merge inside one temporary folder, laid out as the program lays them:
// in normal mode the source is the temporary tree inside the output folder.
struct MergeScene {
    // Creates both roots but not the outside folder, which comes into being when a test writes
    // into it.
    MergeScene(const QString &root, Mode mode, bool keepBackups)
        : outside(root + QStringLiteral("/outside"))
    {
        request.destinationRoot = root + QStringLiteral("/out");
        // In normal mode the source lies inside the destination, so a snapshot of the output taken
        // before the merge also shows the /tmp tree.
        request.sourceRoot = mode == Mode::Normal ? request.destinationRoot + QStringLiteral("/tmp")
                                                  : root + QStringLiteral("/alt");
        request.copyInsteadOfMove = mode == Mode::AlternativeFolder;
        request.removeSourceTree = mode == Mode::Normal;
        request.keepBackups = keepBackups;
        QDir().mkpath(request.destinationRoot);
        QDir().mkpath(request.sourceRoot);
    }

    // The two parts are simply joined, so the relative path must begin with a slash.
    QString Source(const QString &relative) const { return request.sourceRoot + relative; }
    QString Target(const QString &relative) const { return request.destinationRoot + relative; }

    QStringList Merge()
    {
        QStringList transferred = CompareAndMerge(request, observer);
        // The transfer order follows the file system's listing, which differs between machines;
        // sorting makes the result comparable.
        transferred.sort();
        return transferred;
    }

    MergeRequest request;
    QString outside;  // a folder beside both trees
    RecordingObserver observer;
};

// Test data is written with forward slashes, while the merge returns paths with the system's
// separator.
QString Native(QString path) { return path.replace(u'/', kPathSeparator); }

QStringList ExpectedEntries(const QString &listFile)
{
    QStringList entries;
    // Empty lines are skipped, so a line break at the end of the list doesn't become an entry.
    for (const QByteArray &line : ReadFile(listFile).split('\n'))
        if (!line.isEmpty())
            entries.append(Native(QString::fromUtf8(line)));
    // Sorted after the separators are replaced, because they take part in the order; Merge sorts
    // its result in the same way.
    entries.sort();
    return entries;
}

// A snapshot has one line per file, link or folder, so its size can be compared with the int of
// the progress maximum.
int CountEntries(const QStringList &snapshot) { return int(snapshot.size()); }

} // namespace

// Each test builds its trees in a new QTemporaryDir, which is removed when the test returns, so
// tests share no files. The tables come from the _data methods, which Qt Test pairs with the tests
// by name.
class TestCompareAndMerge : public QObject {
    Q_OBJECT

    static void AddModes()
    {
        // This helper stands outside the slots section; among the slots Qt Test would run it as a
        // test.
        QTest::addColumn<Mode>("mode");
        QTest::newRow("normal") << Mode::Normal;
        QTest::newRow("alternative folder") << Mode::AlternativeFolder;
    }

private Q_SLOTS:
    // Every folder below tests/data/merge is a case: before/ is the output folder before the
    // merge, new/ the fresh tree, expected/ the output folder afterwards, listed.txt the
    // entries shown, case.ini the options.
    void goldenCases_data()
    {
        QTest::addColumn<QString>("caseDir");
        QTest::addColumn<Mode>("mode");
        const QString casesDir = QFINDTESTDATA("../data/merge");
        // An empty path would make QDir stand for the current folder, and its subfolders would be
        // taken for cases.
        QVERIFY(!casesDir.isEmpty());
        const QStringList cases = QDir(casesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QVERIFY(!cases.isEmpty());
        for (const QString &name : cases) {
            QTest::addRow("%s, normal", qPrintable(name)) << casesDir + u'/' + name << Mode::Normal;
            QTest::addRow("%s, alternative folder", qPrintable(name)) << casesDir + u'/' + name << Mode::AlternativeFolder;
        }
    }

    void goldenCases()
    {
        QFETCH(QString, caseDir);
        QFETCH(Mode, mode);
        const QSettings options(caseDir + QStringLiteral("/case.ini"), QSettings::IniFormat);
        QTemporaryDir root;
        // A case without the option runs without backups, since a missing value converts to false.
        MergeScene scene(root.path(), mode, options.value(QStringLiteral("case/backups")).toBool());
        CopyTree(caseDir + QStringLiteral("/before"), scene.request.destinationRoot);
        CopyTree(caseDir + QStringLiteral("/new"), scene.request.sourceRoot);
        // Taken before the merge, because in normal mode the source tree is gone afterwards.
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);

        QCOMPARE(scene.Merge(), ExpectedEntries(caseDir + QStringLiteral("/listed.txt")));
        QCOMPARE(scene.observer.failures, QStringList());
        // Progress counts every entry of the source tree, folders and unchanged files included,
        // not just those transferred.
        QCOMPARE(scene.observer.maximum, CountEntries(sourceBefore));
        QCOMPARE(scene.observer.positions.constLast(), scene.observer.maximum);
        if (mode == Mode::Normal) {
            QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
        } else {
            QCOMPARE(Snapshot(scene.request.sourceRoot), sourceBefore);
        }
        // One expected tree serves both modes: in normal mode the source inside the output folder
        // has been removed by now, in the other it never lay there.
        QCOMPARE(Snapshot(scene.request.destinationRoot), Snapshot(caseDir + QStringLiteral("/expected")));
    }

    void listingIsPostOrderAndNeverFollowsLinks()
    {
        QTemporaryDir root;
        const QString top = root.path();
        QVERIFY(WriteFile(top + QStringLiteral("/a/b/c.txt"), "c"));
        QVERIFY(WriteFile(top + QStringLiteral("/a/.hidden"), "h"));
        QVERIFY(WriteFile(top + QStringLiteral("/d.txt"), "d"));
        QVERIFY(QDir().mkpath(top + QStringLiteral("/e")));
        // The link points from a back to the top folder: a listing that followed it would go round
        // in circles, and the next one would lead through the whole system.
        QVERIFY(QFile::link(QStringLiteral(".."), top + QStringLiteral("/a/loop")));
        QVERIFY(QFile::link(QStringLiteral("/"), top + QStringLiteral("/a/top_of_system")));
        QVERIFY(QFile::link(QStringLiteral("nowhere"), top + QStringLiteral("/dangling")));

        QStringList list;
        ListFilesRecursive(top, list);

        QStringList expected{QStringLiteral("/a"), QStringLiteral("/a/b"), QStringLiteral("/a/b/c.txt"),
                             QStringLiteral("/a/.hidden"), QStringLiteral("/a/loop"), QStringLiteral("/a/top_of_system"),
                             QStringLiteral("/d.txt"), QStringLiteral("/e"), QStringLiteral("/dangling")};
        // The listing gives full paths, so the root is put in front of each expected one.
        for (QString &path : expected)
            path = top + Native(path);
        // A sorted copy is compared for content; the list itself keeps its order for the checks
        // that follow.
        QStringList sorted = list;
        sorted.sort();
        expected.sort();
        QCOMPARE(sorted, expected);
        // No later entry may lie below an earlier one: /a/b/c.txt has to come before /a/b, and
        // that before /a. The separator is added so that a folder named ab wouldn't count as lying
        // in a.
        for (qsizetype i = 0; i < list.size(); ++i)
            for (qsizetype later = i + 1; later < list.size(); ++later)
                QVERIFY2(!list[later].startsWith(list[i] + kPathSeparator),
                         qPrintable(list[later] + QStringLiteral(" comes after its folder")));

        // Siblings keep the order in which the file system gives them.
        QStringList topLevel;
        // QDir::System is needed for the dangling link, which would otherwise be left out.
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext())
            topLevel.append(top + kPathSeparator + QFileInfo(it.next()).fileName());
        QStringList listedTopLevel;
        // Picks the direct children of the top folder out of the full list without changing their
        // order.
        for (const QString &path : list)
            if (topLevel.contains(path))
                listedTopLevel.append(path);
        QCOMPARE(listedTopLevel, topLevel);
    }

    void missingOrEmptyRootsTransferNothing_data()
    {
        QTest::addColumn<bool>("emptySource");
        QTest::addColumn<bool>("emptyDestination");
        QTest::newRow("missing source tree") << false << false;
        QTest::newRow("empty source root") << true << false;
        QTest::newRow("empty destination root") << false << true;
    }

    void missingOrEmptyRootsTransferNothing()
    {
        QFETCH(bool, emptySource);
        QFETCH(bool, emptyDestination);
        QTemporaryDir root;
        MergeScene scene(root.path(), Mode::Normal, false);
        // The constructor has created the source root, so it is removed here; the first row, with
        // both flags false, tests just that.
        QVERIFY(QDir(scene.request.sourceRoot).removeRecursively());
        // An empty root must not stand for the current folder.
        QVERIFY(WriteFile(root.filePath(QStringLiteral("here.txt")), "here"));
        const QString previousCurrent = QDir::currentPath();
        // An empty root taken for a relative path would now lead to here.txt, and the snapshot or
        // the progress would show it.
        QDir::setCurrent(root.path());
        if (emptySource)
            scene.request.sourceRoot.clear();
        if (emptyDestination) {
            // Here the source tree exists again and has a file to move, so the empty destination
            // alone must stop the merge.
            QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/a.txt")), "a"));
            scene.request.destinationRoot.clear();
        }
        const QStringList before = Snapshot(root.path());

        const QStringList transferred = scene.Merge();
        // Put back before the checks: a failed QCOMPARE returns at once and would leave later
        // tests in a folder that has been deleted.
        QDir::setCurrent(previousCurrent);

        QCOMPARE(transferred, QStringList());
        QCOMPARE(scene.observer.maximum, 0);
        QCOMPARE(scene.observer.failures, QStringList());
        QCOMPARE(Snapshot(root.path()), before);
    }

    void linksAreTransferredAsLinksAndNothingOutsideIsTouched_data() { AddModes(); }

    void linksAreTransferredAsLinksAndNothingOutsideIsTouched()
    {
        QFETCH(Mode, mode);
        QTemporaryDir root;
        // Backups are on, so that the link replaced at shared.txt has to survive under its .bak
        // name.
        MergeScene scene(root.path(), mode, true);
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/data.txt"), "outside data"));
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/inner/more.txt"), "more outside data"));
        QVERIFY(QDir().mkpath(scene.Source(QStringLiteral("/res"))));
        QVERIFY(QFile::link(QStringLiteral(".."), scene.Source(QStringLiteral("/res/loop"))));
        QVERIFY(QFile::link(scene.outside, scene.Source(QStringLiteral("/res/outside_folder"))));
        QVERIFY(QFile::link(scene.outside + QStringLiteral("/data.txt"), scene.Source(QStringLiteral("/res/outside_file"))));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/shared.txt")), "new shared"));
        // The old output file is a link to a file outside: replacing it must not write there.
        QVERIFY(QDir().mkpath(scene.Target(QStringLiteral("/res"))));
        QVERIFY(QFile::link(scene.outside + QStringLiteral("/data.txt"), scene.Target(QStringLiteral("/res/shared.txt"))));
        // Compared after the merge, this shows a write or a removal that went through one of the
        // links.
        const QStringList outsideBefore = Snapshot(scene.outside);
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);

        QStringList expected{Native(QStringLiteral("/res/loop")), Native(QStringLiteral("/res/outside_file")),
                             Native(QStringLiteral("/res/outside_folder")), Native(QStringLiteral("/res/shared.txt"))};
        expected.sort();
        QCOMPARE(scene.Merge(), expected);
        QCOMPARE(scene.observer.failures, QStringList());
        QCOMPARE(Snapshot(scene.outside), outsideBefore);
        // The text of the link is carried over as it is, so a relative link now leads from its new
        // place.
        QCOMPARE(LinkText(scene.Target(QStringLiteral("/res/loop"))), QStringLiteral(".."));
        QCOMPARE(LinkText(scene.Target(QStringLiteral("/res/outside_folder"))), scene.outside);
        QCOMPARE(ReadFile(scene.Target(QStringLiteral("/res/shared.txt"))), QByteArray("new shared"));
        QVERIFY(!QFileInfo(scene.Target(QStringLiteral("/res/shared.txt"))).isSymLink());
        // The backup is the old link itself, not a copy of the file it points to.
        QCOMPARE(LinkText(scene.Target(QStringLiteral("/res/shared.txt.bak"))), scene.outside + QStringLiteral("/data.txt"));
        if (mode == Mode::Normal)
            QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
        else
            QCOMPARE(Snapshot(scene.request.sourceRoot), sourceBefore);
    }

    void removalOfTheTemporaryTreeGoesOnPastWhatItCantRemove()
    {
        QTemporaryDir root;
        // Everybody gets all rights to the folder, or the user "nobody" couldn't create the trees
        // in it.
        QVERIFY(QFile::setPermissions(root.path(), QFile::Permissions(0x7777)));
        // Optional, because the test has to take the rights back halfway and give them up a second
        // time.
        std::optional<UnprivilegedAccess> access(std::in_place);
        if (!access->PermissionsApply())
            QSKIP("the superuser may remove everything, and its file access can't be limited here");
        // Made by the user "nobody", with read-only entries the removal has to make writable.
        MergeScene scene(root.path(), Mode::Normal, false);
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/data.txt"), "outside data"));
        // The same content on both sides: the file isn't transferred, so it is still in the source
        // tree when the removal starts.
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/ro/same.txt")), "same"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/ro/same.txt")), "same"));
        QVERIFY(QFile::setPermissions(scene.Source(QStringLiteral("/res/ro/same.txt")), QFile::ReadOwner));
        // Without write permission on the folder its entries can't be deleted, even by the owner,
        // until the permission is given back.
        QVERIFY(QFile::setPermissions(scene.Source(QStringLiteral("/res/ro")), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(scene.outside, scene.Source(QStringLiteral("/res/outside"))));
        // A folder of another user, which "nobody" can't empty.
        access.reset();
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/locked/kept.txt")), "kept"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/locked/kept.txt")), "kept"));
        access.emplace();

        // The link is the only entry that is new; both text files equal their counterparts.
        QCOMPARE(scene.Merge(), QStringList{Native(QStringLiteral("/res/outside"))});
        QCOMPARE(scene.observer.failures, QStringList());
        // What stays is the locked file and the folders above it. The read-only folder and the
        // link are gone, so the removal went on past the failure, and the failure isn't reported
        // to the observer.
        QCOMPARE(Snapshot(scene.request.sourceRoot),
                 (QStringList{QStringLiteral("/res folder"), QStringLiteral("/res/locked folder"),
                              QStringLiteral("/res/locked/kept.txt = kept")}));
        QCOMPARE(ReadFile(scene.outside + QStringLiteral("/data.txt")), QByteArray("outside data"));
    }

    void failedTransfersAreReportedAndNotListed_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<int>("failures");
        // Three blockers in two modes give six rows, each with the number of failures it must
        // report.
        for (const Mode mode : {Mode::Normal, Mode::AlternativeFolder}) {
            const char *modeName = mode == Mode::Normal ? "normal" : "alternative folder";
            // Both the file and its new folder fail.
            QTest::addRow("%s: a file where a folder must go", modeName) << mode << QStringLiteral("file in the way") << 2;
            QTest::addRow("%s: a folder where the backup must go", modeName) << mode << QStringLiteral("folder at backup") << 1;
            QTest::addRow("%s: a new folder where a file is", modeName) << mode << QStringLiteral("folder onto file") << 1;
        }
    }

    void failedTransfersAreReportedAndNotListed()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, blocker);
        QFETCH(int, failures);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        // This file has nothing in its way and must arrive in each row, which shows that a failure
        // doesn't end the merge.
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/fine.txt")), "fine"));
        if (blocker == u"file in the way") {
            // The target has a file named gui, so neither the folder gui nor a.txt inside it can
            // be made: two failures.
            QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/gui/a.txt")), "new a"));
            QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/gui")), "a file"));
        } else if (blocker == u"folder at backup") {
            // The old a.txt can't be renamed, because a folder that isn't empty has the backup's
            // name. The old file must then stay where it is.
            QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/a.txt")), "new a"));
            QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/a.txt")), "old a"));
            QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/a.txt.bak/inner.txt")), "inner"));
        } else {
            QVERIFY(QDir().mkpath(scene.Source(QStringLiteral("/res/x"))));
            QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/x")), ""));
        }
        const QStringList outputBefore = Snapshot(scene.request.destinationRoot);

        QCOMPARE(scene.Merge(), QStringList{Native(QStringLiteral("/res/fine.txt"))});
        QCOMPARE(scene.observer.failures.size(), failures);
        QStringList outputAfter = Snapshot(scene.request.destinationRoot);
        // Apart from fine.txt the output must be as it was before the merge.
        outputAfter.removeAll(QStringLiteral("/res/fine.txt = fine"));
        // In normal mode the source tree is part of the output snapshot and changes through the
        // merge, so its lines are left out on both sides.
        outputAfter.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("/tmp")); });
        QStringList expected = outputBefore;
        expected.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("/tmp")); });
        QCOMPARE(outputAfter, expected);
    }

    void permissionsStopTheTransfer_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("keepBackups");
        QTest::newRow("normal") << Mode::Normal << false;
        QTest::newRow("normal, backups") << Mode::Normal << true;
        QTest::newRow("alternative folder") << Mode::AlternativeFolder << false;
        QTest::newRow("alternative folder, backups") << Mode::AlternativeFolder << true;
    }

    void permissionsStopTheTransfer()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, keepBackups);
        QTemporaryDir root;
        QVERIFY(QFile::setPermissions(root.path(), QFile::Permissions(0x7777)));
        // Declared after the temporary folder and so destroyed before it: the folder is removed
        // with the former rights.
        const UnprivilegedAccess access;
        if (!access.PermissionsApply())
            QSKIP("the superuser writes everywhere, and its file access can't be limited here");
        MergeScene scene(root.path(), mode, keepBackups);
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/a.txt")), "new a"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/b.txt")), "new b"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/a.txt")), "old a"));
        // Only the folder loses its write permission, so no entry in it can be added, renamed or
        // removed. The file a.txt stays writable itself; its old content afterwards shows that it
        // wasn't written in place.
        QVERIFY(QFile::setPermissions(scene.Target(QStringLiteral("/res")), QFile::ReadOwner | QFile::ExeOwner));

        QCOMPARE(scene.Merge(), QStringList());
        // One failure for a.txt and one for b.txt; the folder res exists already and adds none.
        QCOMPARE(scene.observer.failures.size(), 2);
        QCOMPARE(ReadFile(scene.Target(QStringLiteral("/res/a.txt"))), QByteArray("old a"));
        QCOMPARE(QDir(scene.Target(QStringLiteral("/res"))).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
        // The permission is given back so that the temporary folder can be deleted.
        QVERIFY(QFile::setPermissions(scene.Target(QStringLiteral("/res")), QFile::Permissions(0x7700)));
    }

    // A file that can't be read can't be shown to be unchanged: it is moved, or its failed
    // copy is reported, but it never stays behind unreported.
    void unreadableFilesCountAsChanged_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("sourceUnreadable");
        QTest::addColumn<bool>("transferred");
        // A move is a rename and needs no read permission, so an unreadable new file still
        // arrives. A copy has to read it, which is why the same case fails with the alternative
        // folder.
        QTest::newRow("normal, unreadable new file") << Mode::Normal << true << true;
        QTest::newRow("normal, unreadable old file") << Mode::Normal << false << true;
        QTest::newRow("alternative folder, unreadable new file") << Mode::AlternativeFolder << true << false;
        QTest::newRow("alternative folder, unreadable old file") << Mode::AlternativeFolder << false << true;
    }

    void unreadableFilesCountAsChanged()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, sourceUnreadable);
        QFETCH(bool, transferred);
        QTemporaryDir root;
        QVERIFY(QFile::setPermissions(root.path(), QFile::Permissions(0x7777)));
        const UnprivilegedAccess access;
        if (!access.PermissionsApply())
            QSKIP("the superuser reads every file, and its file access can't be limited here");
        MergeScene scene(root.path(), mode, false);
        // Both empty: checksums of 0 alike, yet nothing shows that they are equal.
        const QString source = scene.Source(QStringLiteral("/res/a.txt"));
        const QString target = scene.Target(QStringLiteral("/res/a.txt"));
        QVERIFY(WriteFile(source, ""));
        QVERIFY(WriteFile(target, ""));
        // Write permission alone remains, so the chosen file can't be opened for the comparison.
        QVERIFY(QFile::setPermissions(sourceUnreadable ? source : target, QFile::WriteOwner));
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);

        QCOMPARE(scene.Merge(), transferred ? QStringList{Native(QStringLiteral("/res/a.txt"))} : QStringList());
        QCOMPARE(scene.observer.failures.size(), transferred ? 0 : 1);
        // The target may be unreadable in one row alone: normal mode with an unreadable new file,
        // where that file was moved in with its permissions. Otherwise it is a readable new file
        // or, after the failed copy, the readable old one.
        QCOMPARE(QFileInfo(target).permissions() & QFile::ReadOwner,
                 (transferred == sourceUnreadable) ? QFile::Permissions() : QFile::Permissions(QFile::ReadOwner));
        if (mode == Mode::AlternativeFolder)
            QCOMPARE(Snapshot(scene.request.sourceRoot), sourceBefore);
    }

    // A rename can't move between volumes: the move becomes a copy and a removal.
    void movesAcrossVolumes()
    {
        QTemporaryDir onDisk;
        QTemporaryDir inMemory(QStringLiteral("/dev/shm/tst_compare_and_merge-XXXXXX"));
        // Without /dev/shm the folder isn't valid; with it, the two devices must still differ, or
        // a plain rename would do and the test would show nothing.
        if (!inMemory.isValid() || QStorageInfo(inMemory.path()).device() == QStorageInfo(onDisk.path()).device())
            QSKIP("no second volume at hand");
        MergeScene scene(onDisk.path(), Mode::Normal, true);
        // Replaces the source root made by the constructor; that one stays behind as an empty tmp
        // folder in the output.
        scene.request.sourceRoot = inMemory.path();
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/new.txt")), "new"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/changed.txt")), "changed new"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/changed.txt")), "changed old"));
        QVERIFY(QDir().mkpath(scene.Source(QStringLiteral("/res/empty/inner"))));

        // Of the two new folders just the inner one is listed, though the snapshot below finds
        // both.
        QCOMPARE(scene.Merge(), (QStringList{Native(QStringLiteral("/res/changed.txt")),
                                             Native(QStringLiteral("/res/empty/inner")), Native(QStringLiteral("/res/new.txt"))}));
        QCOMPARE(scene.observer.failures, QStringList());
        // Limited to res, because the output root still holds the unused tmp folder. Spaces in
        // file contents appear as %20 in a snapshot.
        QCOMPARE(Snapshot(scene.request.destinationRoot + QStringLiteral("/res")),
                 (QStringList{QStringLiteral("/changed.txt = changed%20new"), QStringLiteral("/changed.txt.bak = changed%20old"),
                              QStringLiteral("/empty folder"), QStringLiteral("/empty/inner folder"),
                              QStringLiteral("/new.txt = new")}));
        QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
    }

    void pumpsAndProgress()
    {
        QTemporaryDir root;
        MergeScene scene(root.path(), Mode::Normal, false);
        for (int i = 0; i < 5; ++i)
            QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/f%1.txt").arg(i)), "x"));
        scene.Merge();
        // Five files and the folder res make six entries.
        QCOMPARE(scene.observer.maximum, 6);
        // The progress starts at 0 and then moves by one for each entry, without gaps or repeats.
        QCOMPARE(scene.observer.positions, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        // A lower bound, one pump per entry; more are allowed.
        QVERIFY(scene.observer.pumps >= 6);
    }

    void backupNameIsTheTargetWithBak()
    {
        // The ending is added after the old one instead of replacing it, so a.png and a.xml get
        // different backups.
        QCOMPARE(BackupName(QStringLiteral("/out/res/a.png")), QStringLiteral("/out/res/a.png.bak"));
    }
};

QTEST_GUILESS_MAIN(TestCompareAndMerge)
#include "tst_compare_and_merge.moc"
