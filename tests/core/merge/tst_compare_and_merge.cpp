/*
 * Builds small source and output trees in temporary folders, runs the merge or one of its helpers
 * on them, and compares what comes back with what is expected: the entries listed, the failures
 * reported, and snapshots of the folders. A merge case creates a MergeScene, plants its files,
 * links and permissions through Source() and Target(), takes the snapshots it needs and only then
 * merges, because a merge in normal mode uses up its source tree. MergeScene::Merge() also waits
 * for the background removals, so checks made after it see the final state of the disk. The
 * observer in the scene gathers failures, progress and the folder kept for failed entries, to be
 * read once the merge has returned. Further cases call the listing, tree removal, leftover
 * clean-up and temporary-name functions directly.
 */
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

#include "core/base/native_path.h"
#include "core/base/worker_thread.h"
#include "core/merge/background_removal.h"
#include "core/merge/brx_files.h"
#include "core/merge/file_transfer.h"
#include "core/merge/leftover_folders.h"
#include "core/merge/temporary_names.h"
#include "core/settings/program_paths.h"
#include "merge_fixtures.h"
#include "symbolic_link.h"
#include "threads_refused.h"
#include "unprivileged_access.h"

using namespace zelq;
using namespace merge_fixtures;

namespace {

// Normal moves the entries out of a temporary folder that is then removed. AlternativeFolder
// copies them from a folder that must be left as it was.
enum class Mode { Normal, AlternativeFolder };

// Handed to the merge as the start of the name for a folder that keeps failed entries. The test of
// failed transfers expects this text, a space and something more as the folder's name.
const QString kKeptFolderName = QStringLiteral("Not put in place");

namespace fs = std::filesystem;

// The two trees of a merge inside one temporary folder, laid out as the program lays them:
// in normal mode the source is the temporary folder made for the unpack inside the output folder.
struct MergeScene {
    // Creates the output folder and the source folder but only names the folder outside, so a test
    // that needs that one has to put it on disk itself. The destination is set first because in
    // normal mode the source folder is created inside it.
    MergeScene(const QString &root, Mode mode, bool keepBackups) : outside(root + QStringLiteral("/outside"))
    {
        request.destinationRoot = root + QStringLiteral("/out");
        // In normal mode the source therefore shows up in any snapshot of the output folder taken
        // before the merge. Tests that compare such snapshots have to leave its lines out.
        request.sourceRoot = mode == Mode::Normal ? CreateTemporaryOutputFolder(request.destinationRoot).Value()
                                                  : root + QStringLiteral("/alt");
        // Copying and removing the source are set as opposites: a copy leaves the source tree
        // complete, and a move leaves behind only what should be thrown away.
        request.copyInsteadOfMove = mode == Mode::AlternativeFolder;
        request.removeSourceTree = mode == Mode::Normal;
        request.keptFolderName = kKeptFolderName;
        request.keepBackups = keepBackups;
        QDir().mkpath(request.destinationRoot);
        QDir().mkpath(request.sourceRoot);
    }

    // The relative path has to begin with a slash, since it is put straight after the root:
    // "/res/a.txt" gives root + "/res/a.txt". The root is read at each call, so a test that
    // changes or clears it gets other paths from then on.
    QString Source(const QString &relative) const { return request.sourceRoot + relative; }
    QString Target(const QString &relative) const { return request.destinationRoot + relative; }
#ifndef Q_OS_WIN
    // The same for names that may be any bytes.
    fs::path Source(const std::string &relative) const { return NativePath(request.sourceRoot).native() + relative; }
    fs::path Target(const std::string &relative) const
    {
        // The bytes are joined as they are. A detour through QString would replace a stray byte
        // such as 0xE9, and the path would name another file.
        return NativePath(request.destinationRoot).native() + relative;
    }
#endif

    // Runs the merge to its end, background work included, and returns the entries in sorted
    // order. The merge reports them in the order the file system gives, which a test can't know
    // beforehand. A test that needs the state before the background removal calls observer.Merge()
    // itself.
    QStringList Merge()
    {
        QStringList transferred = observer.Merge(request);
        // Without this wait a snapshot could catch the temporary tree, already renamed aside,
        // while it is still being removed.
        WaitForBackgroundRemovals();
        transferred.sort();
        return transferred;
    }

    // Tests may change the request between building the scene and merging, for instance to clear a
    // root or to point the source at another volume.
    MergeRequest request;
    QString outside; // a folder beside both trees
    RecordingObserver observer;
};

// Turns the slashes of a test's literal into the platform's separator, which is how the merge
// lists entries. The argument is taken by value because replace() works in place. Where the
// separator is a slash already, the text comes back unchanged.
QString Native(QString path) { return path.replace(u'/', kPathSeparator); }

// Reads one entry per line. The newline at the end of the file yields an empty last piece, which
// is skipped, and the sorting matches that of MergeScene::Merge(), so the two lists can be
// compared directly.
QStringList ExpectedEntries(const QString &listFile)
{
    QStringList entries;
    for (const QByteArray &line : ReadFile(listFile).split('\n'))
        if (!line.isEmpty())
            entries.append(Native(QString::fromUtf8(line)));
    entries.sort();
    return entries;
}

// The entries of a snapshot that a merge takes: the files that mark the program's temporary
// folder as its own are none.
int CountEntries(const QStringList &snapshot)
{
    // Files and folders both count, as each is an entry of its own to the merge's progress.
    return int(std::count_if(snapshot.begin(), snapshot.end(), [](const QString &line) {
        // Cuts the first path component out of a snapshot line. From "/res/locked/kept.txt = kept"
        // the leading slash is dropped, the part before the next slash is "res", and the cut at a
        // space changes nothing. From "/res folder" that last cut is what takes " folder" off.
        // Only the top component is looked at, so a file deeper down is counted whatever its name.
        const QString topName = line.mid(1).section(u'/', 0, 0).section(u' ', 0, 0);
        return !IsOwnershipFileName(NativePath(topName).native());
    }));
}

} // namespace

// Qt Test runs each private slot as a test, once for each row that the slot of the same name
// ending in _data adds. Each test makes temporary folders of its own, so rows share no files. The
// current folder, however, belongs to the whole process and has to be put back by a test that
// changes it.
class TestCompareAndMerge : public QObject {
    Q_OBJECT

    static constexpr Mode kModes[] = {Mode::Normal, Mode::AlternativeFolder};

    // Returns a plain C string because it serves both as a row name and as the argument for %s in
    // addRow().
    static const char *ModeName(Mode mode) { return mode == Mode::Normal ? "normal" : "alternative folder"; }

    // The table for tests whose rows differ in nothing but the mode. Such a test has to fetch the
    // column as "mode".
    static void AddModes()
    {
        QTest::addColumn<Mode>("mode");
        for (const Mode mode : kModes)
            QTest::newRow(ModeName(mode)) << mode;
    }

private Q_SLOTS:
    // Every folder below tests/data/merge is a case: before/ is the output folder before the
    // merge, new/ the fresh tree, expected/ the output folder afterwards, listed.txt the
    // entries shown, case.ini the options.
    void goldenCases_data()
    {
        QTest::addColumn<QString>("caseDir");
        QTest::addColumn<Mode>("mode");
        const QString casesDir = QStringLiteral(ZELQ_MERGE_CASES_DIR);
        // A wrong path or a folder without cases fails here, rather than leaving a table with no
        // rows and nothing tested.
        QVERIFY(QFileInfo(casesDir).isDir());
        const QStringList cases = QDir(casesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QVERIFY(!cases.isEmpty());
        for (const QString &name : cases) {
            // Each case runs in both modes against the same expected/ folder and the same
            // listed.txt, so moving and copying must lead to the same output folder and the same
            // list.
            QTest::addRow("%s, normal", qPrintable(name)) << casesDir + u'/' + name << Mode::Normal;
            QTest::addRow("%s, alternative folder", qPrintable(name))
                << casesDir + u'/' + name << Mode::AlternativeFolder;
        }
    }

    void goldenCases()
    {
        QFETCH(QString, caseDir);
        QFETCH(Mode, mode);
        const QSettings options(caseDir + QStringLiteral("/case.ini"), QSettings::IniFormat);
        QTemporaryDir root;
        // A case.ini without the key "backups" in its group "case" gives an invalid value, which
        // reads as false: no backups.
        MergeScene scene(root.path(), mode, options.value(QStringLiteral("case/backups")).toBool());
        // The scene already exists, so in normal mode this copies the old output around the
        // temporary folder that lies inside it.
        CopyTree(caseDir + QStringLiteral("/before"), scene.request.destinationRoot);
        CopyTree(caseDir + QStringLiteral("/new"), scene.request.sourceRoot);
        // Taken before the merge, since in normal mode nothing is left to count or compare
        // afterwards.
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);

        QCOMPARE(scene.Merge(), ExpectedEntries(caseDir + QStringLiteral("/listed.txt")));
        QCOMPARE(scene.observer.failures, QStringList());
        // The maximum covers the unchanged entries too, not just those that get transferred.
        QCOMPARE(scene.observer.maximum, CountEntries(sourceBefore));
        // Progress has to arrive at its maximum even when some entries needed no transfer.
        QCOMPARE(scene.observer.positions.constLast(), scene.observer.maximum);
        if (mode == Mode::Normal) {
            QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
        } else {
            QCOMPARE(Snapshot(scene.request.sourceRoot), sourceBefore);
        }
        // In normal mode this shows as well that neither the temporary folder nor a renamed
        // remainder of it is left in the output folder, as either would add lines to the snapshot.
        QCOMPARE(Snapshot(scene.request.destinationRoot), Snapshot(caseDir + QStringLiteral("/expected")));
    }

    // Checks three properties one after the other: which paths are listed, that everything inside
    // a folder comes before the folder itself, and that siblings keep the file system's order.
    // Deeper entries first means that a folder is reached only when its contents have been dealt
    // with.
    void listingIsPostOrderAndNeverFollowsLinks()
    {
        QTemporaryDir root;
        const QString top = root.path();
        QVERIFY(WriteFile(top + QStringLiteral("/a/b/c.txt"), "c"));
        QVERIFY(WriteFile(top + QStringLiteral("/a/.hidden"), "h"));
        QVERIFY(WriteFile(top + QStringLiteral("/d.txt"), "d"));
        QVERIFY(QDir().mkpath(top + QStringLiteral("/e")));
        // Each link would do damage if it were followed: this one leads back to the folder above
        // and would never end, and the next would list the whole system. The dangling one has no
        // target at all and must be listed as an entry all the same.
        QVERIFY(QFile::link(QStringLiteral(".."), top + QStringLiteral("/a/loop")));
        QVERIFY(QFile::link(QStringLiteral("/"), top + QStringLiteral("/a/top_of_system")));
        QVERIFY(QFile::link(QStringLiteral("nowhere"), top + QStringLiteral("/dangling")));
        // Temporary files of the unpacker and of the merge, and a temporary folder of the
        // program's (known by its marker), are no content; files and folders that merely bear
        // such names are.
        QVERIFY(WriteFile(top + QStringLiteral("/a/.~zelqunpack-812-3"), "partial"));
        QVERIFY(WriteFile(top + QStringLiteral("/.~zelqmerge-0badf00d"), "staged"));
        const Result<QString> ownFolder = CreateTemporaryOutputFolder(top);
        QVERIFY(ownFolder.Ok());
        // Lies in a folder that carries the program's marker, so neither this file nor the folder
        // may be listed. The folder in the next line has a similar name but no marker, and both it
        // and its file are expected.
        QVERIFY(WriteFile(ownFolder.Value() + QStringLiteral("/res/x.txt"), "x"));
        QVERIFY(WriteFile(top + QStringLiteral("/.~zelqtmp-mine/y.txt"), "the user's"));
        QVERIFY(WriteFile(top + QStringLiteral("/a/.~zelqsomething"), "a package's"));

        std::vector<fs::path> listed;
        ListFilesRecursive(NativePath(top), listed);
        // Let go of while the folder is still there.
        TakeOutputFolderLock(NativePath(ownFolder.Value()));
        QStringList list;
        for (const fs::path &path : listed)
            list.append(DisplayPath(path));

        QStringList expected{QStringLiteral("/a"),
                             QStringLiteral("/a/b"),
                             QStringLiteral("/a/b/c.txt"),
                             QStringLiteral("/a/.hidden"),
                             QStringLiteral("/a/loop"),
                             QStringLiteral("/a/top_of_system"),
                             QStringLiteral("/a/.~zelqsomething"),
                             QStringLiteral("/d.txt"),
                             QStringLiteral("/e"),
                             QStringLiteral("/dangling"),
                             QStringLiteral("/.~zelqtmp-mine"),
                             QStringLiteral("/.~zelqtmp-mine/y.txt")};
        // The listing gives full paths, so the expected entries get the root in front.
        for (QString &path : expected)
            path = top + Native(path);
        // Sorting a copy allows the contents to be compared without regard to order. The list
        // itself keeps its order for the two checks that follow.
        QStringList sorted = list;
        sorted.sort();
        expected.sort();
        QCOMPARE(sorted, expected);
        // Looks at each pair of an entry and a later one: if "/a/b" stood before "/a/b/c.txt", the
        // later path would begin with "/a/b" and a separator, and the check would fail. The
        // separator is needed so that a sibling such as "/a/b2" wouldn't be taken for something
        // inside "/a/b".
        for (qsizetype i = 0; i < list.size(); ++i)
            for (qsizetype later = i + 1; later < list.size(); ++later)
                QVERIFY2(!list[later].startsWith(list[i] + kPathSeparator),
                         qPrintable(list[later] + QStringLiteral(" comes after its folder")));

        // Siblings keep the order in which the file system gives them.
        QStringList topLevel;
        // The iterator doesn't sort and doesn't descend, so it yields the top level in the file
        // system's own order. QDir::System is needed for the dangling link, which Qt otherwise
        // leaves out.
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            // Passes over all names with the program's prefix, whether they count as content or
            // not. For the user's folder of that kind only the listing is checked, not its place
            // in the order.
            if (!name.startsWith(QStringLiteral(".~zelq")))
                topLevel.append(top + kPathSeparator + name);
        }
        // Picks the top-level entries out of the full listing without disturbing their order, so
        // that the comparison is one of sequence and not just of contents.
        QStringList listedTopLevel;
        for (const QString &path : list)
            if (topLevel.contains(path))
                listedTopLevel.append(path);
        QCOMPARE(listedTopLevel, topLevel);
    }

    void missingOrEmptyRootsTransferNothing_data()
    {
        // The row with both values false is the case of a source root that names a folder which is
        // no longer there.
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
        // Its lock file is held open, and Windows removes no open file.
        if (std::optional<FolderLock> lock = TakeOutputFolderLock(NativePath(scene.request.sourceRoot)))
            lock->Release();
        // Done for each row. The row with the empty destination puts the source back by writing a
        // file into it below.
        QVERIFY(QDir(scene.request.sourceRoot).removeRecursively());
        // An empty root must not stand for the current folder.
        QVERIFY(WriteFile(root.filePath(QStringLiteral("here.txt")), "here"));
        const QString previousCurrent = QDir::currentPath();
        // An empty path is easily taken for the current folder. With the current folder set to one
        // that holds here.txt, a merge making that mistake would have something to list or move
        // and be found out.
        QDir::setCurrent(root.path());
        if (emptySource)
            scene.request.sourceRoot.clear();
        if (emptyDestination) {
            // Written while both roots are still set, so that a real entry is waiting to be moved
            // and only the destination is missing.
            QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/a.txt")), "a"));
            scene.request.destinationRoot.clear();
        }
        const QStringList before = Snapshot(root.path());

        const QStringList transferred = scene.Merge();
        // Put back before the comparisons, because a QCOMPARE that fails returns from the test at
        // once and would leave the process in a folder about to be removed.
        QDir::setCurrent(previousCurrent);

        QCOMPARE(transferred, QStringList());
        // Not even the file waiting in the source is counted when there is no destination for it.
        QCOMPARE(scene.observer.maximum, 0);
        QCOMPARE(scene.observer.failures, QStringList());
        // Nothing was moved and nothing removed either: a source without a destination has to
        // stay, although the request asks for its removal.
        QCOMPARE(Snapshot(root.path()), before);
    }

    void linksAreTransferredAsLinksAndNothingOutsideIsTouched_data() { AddModes(); }

    void linksAreTransferredAsLinksAndNothingOutsideIsTouched()
    {
#ifdef Q_OS_WIN
        QSKIP("the scene's links are POSIX symbolic links; the unpacker's Windows link tests are in tst_entry_safety");
#endif
        QFETCH(Mode, mode);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/data.txt"), "outside data"));
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/inner/more.txt"), "more outside data"));
        QVERIFY(QDir().mkpath(scene.Source(QStringLiteral("/res"))));
        QVERIFY(QFile::link(QStringLiteral(".."), scene.Source(QStringLiteral("/res/loop"))));
        // A link to a folder could be mistaken for the folder. If the merge entered it, data.txt
        // and inner/more.txt would turn up in the list and be moved out of the folder outside.
        QVERIFY(QFile::link(scene.outside, scene.Source(QStringLiteral("/res/outside_folder"))));
        QVERIFY(QFile::link(scene.outside + QStringLiteral("/data.txt"),
                            scene.Source(QStringLiteral("/res/outside_file"))));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/shared.txt")), "new shared"));
        // The old output file is a link to a file outside: replacing it must not write there.
        QVERIFY(QDir().mkpath(scene.Target(QStringLiteral("/res"))));
        QVERIFY(
            QFile::link(scene.outside + QStringLiteral("/data.txt"), scene.Target(QStringLiteral("/res/shared.txt"))));
        const QStringList outsideBefore = Snapshot(scene.outside);
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);

        // The folder /res is missing here because the output has it already, and nothing from
        // behind the links appears.
        QStringList expected{Native(QStringLiteral("/res/loop")), Native(QStringLiteral("/res/outside_file")),
                             Native(QStringLiteral("/res/outside_folder")), Native(QStringLiteral("/res/shared.txt"))};
        expected.sort();
        QCOMPARE(scene.Merge(), expected);
        QCOMPARE(scene.observer.failures, QStringList());
        QCOMPARE(Snapshot(scene.outside), outsideBefore);
        // The text of the link is carried over as it is and not resolved, so a relative link now
        // refers to the folder around its new place.
        QCOMPARE(LinkText(scene.Target(QStringLiteral("/res/loop"))), QStringLiteral(".."));
        QCOMPARE(LinkText(scene.Target(QStringLiteral("/res/outside_folder"))), scene.outside);
        QCOMPARE(ReadFile(scene.Target(QStringLiteral("/res/shared.txt"))), QByteArray("new shared"));
        QVERIFY(!QFileInfo(scene.Target(QStringLiteral("/res/shared.txt"))).isSymLink());
        // The backup is the old link itself. A copy of the data it leads to would be a plain file
        // without a link text.
        QCOMPARE(LinkText(scene.Target(QStringLiteral("/res/shared.txt.bak"))),
                 scene.outside + QStringLiteral("/data.txt"));
        if (mode == Mode::Normal)
            QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
        else
            QCOMPARE(Snapshot(scene.request.sourceRoot), sourceBefore);
    }

    void removalOfTheTemporaryTreeGoesOnPastWhatItCantRemove()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no permission bits that keep a process out of a file or folder; a file another "
              "program holds open is tested in tst_crc32");
#endif
        QTemporaryDir root;
        // QTemporaryDir gives access to its owner alone. The test goes on as another user, who
        // must be able to create and remove entries in here.
        QVERIFY(QFile::setPermissions(root.path(), QFile::Permissions(0x7777)));
        // Held in an optional so that the limited access can be given up in the middle of the test
        // and taken again afterwards.
        std::optional<UnprivilegedAccess> access(std::in_place);
        if (!access->PermissionsApply())
            QSKIP("the superuser may remove everything, and its file access can't be limited here");
        // Made by the user "nobody", with read-only entries the removal has to make writable.
        MergeScene scene(root.path(), Mode::Normal, false);
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/data.txt"), "outside data"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/ro/same.txt")), "same"));
        QVERIFY(QFile::setPermissions(scene.Source(QStringLiteral("/res/ro/same.txt")), QFile::ReadOwner));
        // Removing a file takes write permission on its folder, not on the file. The removal
        // therefore has to give this folder write permission before same.txt can go. The
        // restriction comes last because nothing could be created in the folder after it.
        QVERIFY(QFile::setPermissions(scene.Source(QStringLiteral("/res/ro")), QFile::ReadOwner | QFile::ExeOwner));
        // Folders their owner may not list, or not even enter, until the removal lets them.
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/unlisted/file.txt")), "unlisted"));
        // Write and execute without read: the folder can be entered, but its names can't be listed
        // until the removal adds the read permission.
        QVERIFY(
            QFile::setPermissions(scene.Source(QStringLiteral("/res/unlisted")), QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/closed/deeper/file.txt")), "closed"));
        // With no permission at all, not even the folder deeper can be reached, so access has to
        // be restored from the top down.
        QVERIFY(QFile::setPermissions(scene.Source(QStringLiteral("/res/closed")), QFile::Permissions()));
        QVERIFY(QFile::link(scene.outside, scene.Source(QStringLiteral("/res/outside"))));
        // A folder of another user, which "nobody" can't empty.
        access.reset();
        // Written with the rights the test started with, so the folder belongs to a user whose
        // permissions "nobody" may not change.
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/locked/kept.txt")), "kept"));
        access.emplace();

        // The limited access holds for this thread only: the removal runs here.
        RemoveTree(NativePath(scene.request.sourceRoot));
        // The folder that couldn't be emptied stays, and so does /res above it, which isn't empty.
        // All their siblings are gone, so one failure doesn't end the removal.
        QCOMPARE(Snapshot(scene.request.sourceRoot),
                 (QStringList{QStringLiteral("/res folder"), QStringLiteral("/res/locked folder"),
                              QStringLiteral("/res/locked/kept.txt = kept")}));
        QCOMPARE(ReadFile(scene.outside + QStringLiteral("/data.txt")), QByteArray("outside data"));
    }

    void removalNeverFollowsLinks_data()
    {
        QTest::addColumn<bool>("twoThreads");
        QTest::newRow("one thread") << false;
        QTest::newRow("two threads") << true;
    }

    // Folders side by side, as the background removal shares them out between two threads,
    // each with links to what lies outside the tree.
    void removalNeverFollowsLinks()
    {
#ifdef Q_OS_WIN
        QSKIP("the tree's links are POSIX symbolic links");
#endif
        QFETCH(bool, twoThreads);
        QTemporaryDir root;
        const QString outside = root.filePath(QStringLiteral("outside"));
        QVERIFY(WriteFile(outside + QStringLiteral("/data.txt"), "outside data"));
        const QString tree = root.filePath(QStringLiteral("tree"));
        // Several folders of the same shape give both threads something to do, and each holds
        // links, so a mistake in either thread would reach the folder outside.
        for (int i = 0; i < 6; ++i) {
            const QString folder = tree + QStringLiteral("/res/d%1").arg(i);
            QVERIFY(WriteFile(folder + QStringLiteral("/file.txt"), "file"));
            QVERIFY(WriteFile(folder + QStringLiteral("/deeper/more.txt"), "more"));
            QVERIFY(QFile::link(outside, folder + QStringLiteral("/outside_folder")));
            QVERIFY(QFile::link(outside + QStringLiteral("/data.txt"), folder + QStringLiteral("/outside_file")));
        }
        // This link lies beside the folders instead of inside one, so it is met where the work is
        // shared out and not by the removal of a single folder.
        QVERIFY(QFile::link(outside, tree + QStringLiteral("/res/outside_folder")));
        // Takes write permission from one of the folders: the removal has to restore it here too,
        // with one thread or with two, or d3 and everything above it would remain.
        QVERIFY(QFile::setPermissions(tree + QStringLiteral("/res/d3"), QFile::ReadOwner | QFile::ExeOwner));

        if (twoThreads)
            RemoveTreeOnTwoThreads(NativePath(tree));
        else
            RemoveTree(NativePath(tree));
        QVERIFY(!QFileInfo::exists(tree));
        // The listing shows that no name outside was removed, and the next check that the contents
        // are intact.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("data.txt")});
        QCOMPARE(ReadFile(outside + QStringLiteral("/data.txt")), QByteArray("outside data"));
    }

    // The merge returns once the files are in place: the temporary tree is renamed aside at
    // once and removed in the background, without following its links.
    void temporaryTreeIsSetAsideAndRemovedInTheBackground_data() { test::AddThreadsRefusedRows(); }

    void temporaryTreeIsSetAsideAndRemovedInTheBackground()
    {
        QFETCH(bool, threadsRefused);
        // Has to live until the test ends, as the refusal should still hold while the removal
        // runs. When no thread can be had, the tree must disappear all the same.
        const test::ThreadsRefused refused(threadsRefused);
        QTemporaryDir root;
        MergeScene scene(root.path(), Mode::Normal, false);
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/data.txt"), "outside data"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/same.txt")), "same"));
        // The same contents on both sides leave nothing to transfer, so the new copy stays in the
        // temporary tree and has to go with it.
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/same.txt")), "same"));
        QVERIFY(QDir().mkpath(scene.Source(QStringLiteral("/res/deep"))));
        QVERIFY(QFile::link(scene.outside, scene.Source(QStringLiteral("/res/deep/outside"))));
        // A folder at the link's target keeps the link in the temporary tree.
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/deep/outside/mine.txt")), "the user's file"));

        // Goes past MergeScene::Merge(), which would wait for the removal. The check after next is
        // about the moment when the merge returns: the temporary tree must be gone from its path
        // by then.
        const QStringList transferred = scene.observer.Merge(scene.request);
        QCOMPARE(transferred, QStringList());
        QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
        WaitForBackgroundRemovals();
        // After the wait the renamed tree is gone too. Hidden names are listed because the
        // temporary folders begin with a dot.
        QCOMPARE(QDir(scene.request.destinationRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("res")});
        QCOMPARE(ReadFile(scene.outside + QStringLiteral("/data.txt")), QByteArray("outside data"));
        QCOMPARE(ReadFile(scene.Target(QStringLiteral("/res/deep/outside/mine.txt"))), QByteArray("the user's file"));
    }

    // What a stopped run left in the output folder goes at the next start: a folder of such a
    // name that the program marked as its own and whose owner is gone. Nothing else there,
    // whatever its name, nothing of a copy that still runs, and nothing a link points to.
    void leftoverTemporaryFoldersGoAndNothingElse_data()
    {
        // Each row that stays lacks one condition for removal: a fitting name, the program's own
        // marker, an owner that is gone, a place directly in the output folder, or being a real
        // folder.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("output folder, owner gone") << u".~zelqtmp-Ab3dEf"_qs << u"owner gone"_qs << true;
        QTest::newRow("folder set aside, owner gone") << u".~zelqgone-0123abcd"_qs << u"owner gone"_qs << true;
        QTest::newRow("output folder, owner running") << u".~zelqtmp-Ab3dEf"_qs << u"owner running"_qs << false;
        QTest::newRow("the user's folder of that name") << u".~zelqtmp-Ab3dEf"_qs << u"unmarked"_qs << false;
        QTest::newRow("a marker in other words") << u".~zelqgone-0123abcd"_qs << u"other marker"_qs << false;
        QTest::newRow("marked, of another name") << u"tmp"_qs << u"owner gone"_qs << false;
        QTest::newRow("marked, deeper down") << u"res/.~zelqtmp-Deeper1"_qs << u"owner gone"_qs << false;
        QTest::newRow("a file of that name") << u".~zelqtmp-a-file"_qs << u"file"_qs << false;
        QTest::newRow("a link of that name") << u".~zelqgone-link"_qs << u"link"_qs << false;
    }

    void leftoverTemporaryFoldersGoAndNothingElse()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir root;
        const QString out = root.filePath(u"out"_qs);
        const QString outside = root.filePath(u"outside"_qs);
        QVERIFY(WriteFile(outside + u"/data.txt"_qs, "outside data"));
        QVERIFY(WriteFile(out + u"/res/a.txt"_qs, "the user's"));
        const QString folder = out + u'/' + name;
        // Declared outside the branches so that the lock of a running owner is held until the test
        // ends, beyond the clean-up.
        std::optional<FolderLock> owner;
        if (kind == u"file") {
            QVERIFY(WriteFile(folder, "a file, not a folder"));
        } else if (kind == u"link") {
            PLANT_LINK(outside, folder);
        } else {
            QVERIFY(WriteFile(folder + u"/res/b.txt"_qs, "left by a run"));
            if (kind == u"other marker") {
                // A file with the marker's name but other contents. It's the contents that decide,
                // so this folder remains the user's.
                QVERIFY(WriteFile(folder + u"/.~zelqowner"_qs, "the user's own notes"));
            } else if (kind != u"unmarked") {
                // The lock belongs to this block. Unless it is moved to owner below, it is let go
                // of at the closing brace while the marker stays on disk, which is how a stopped
                // run leaves its folder.
                Result<FolderLock> marked = FolderLock::MarkAsOwn(NativePath(folder));
                QVERIFY2(marked.Ok(), qPrintable(marked.Error()));
                if (kind == u"owner running")
                    owner.emplace(std::move(marked.Value()));
            }
        }
        const QStringList before = Snapshot(out);
        const QStringList outsideBefore = Snapshot(outside);

        RemoveLeftoverTemporaryFolders(out);
        WaitForBackgroundRemovals();
        // exists() follows a link and would be false for one whose target is gone, so the link
        // itself is asked for as well.
        QCOMPARE(QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(), !removed);
        QStringList expected = before;
        // Drops the line of the folder and the lines of everything in it, as they all begin with
        // its path.
        if (removed)
            expected.removeIf([&](const QString &line) { return line.startsWith(u'/' + name); });
        QCOMPARE(Snapshot(out), expected);
        QCOMPARE(Snapshot(outside), outsideBefore);
    }

    // Which files are unchanged is found before the first transfer, on two threads: the same
    // answer for every file as one by one, in both modes, and when no second thread can be had.
    void manyFilesAreSortedOutBeforeTheTransfers_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("threadsRefused");
        for (const Mode mode : kModes) {
            QTest::addRow("%s", ModeName(mode)) << mode << false;
            QTest::addRow("%s, no thread to be had", ModeName(mode)) << mode << true;
        }
    }

    void manyFilesAreSortedOutBeforeTheTransfers()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, threadsRefused);
        // With no second thread to be had, the comparison has to give the same answer on the
        // calling thread.
        const test::ThreadsRefused refused(threadsRefused);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        QStringList expected;
        // The four kinds below take turns, 100 files each, so 300 of the 400 are expected in the
        // list.
        constexpr int kFiles = 400;
        for (int i = 0; i < kFiles; ++i) {
            // Seven folders and four kinds have no common factor, so each folder gets files of
            // each kind. Because of that each folder also exists in the output before the merge,
            // and none is listed as new.
            const QString relative = QStringLiteral("/res/d%1/f%2.bin").arg(i % 7).arg(i);
            // The size grows with the number of the file and the letter changes along with it, so
            // a result assigned to the wrong file would show as a wrong list.
            const QByteArray old = QByteArray(100 + i, char('a' + i % 26));
            QByteArray fresh = old;
            switch (i % 4) {
            case 0: // unchanged
                break;
            case 1: // changed, same size: only the checksum tells
                // The index lies inside the file, as half of i is less than 100 + i: file 1 has
                // 101 bytes and its byte 0 is changed. The character is no lower-case letter, so
                // it always differs from the one it replaces.
                fresh[i / 2] = '#';
                break;
            case 2: // changed size
                fresh.append('+');
                break;
            case 3: // new
                expected.append(Native(relative));
                QVERIFY(WriteFile(scene.Source(relative), fresh));
                // Goes on to the next file without writing an old one, which is what makes this
                // file new.
                continue;
            }
            // Leaves out the unchanged files. The new ones were added above and don't get here.
            if (i % 4 != 0)
                expected.append(Native(relative));
            QVERIFY(WriteFile(scene.Target(relative), old));
            QVERIFY(WriteFile(scene.Source(relative), fresh));
        }
        expected.sort();
        QCOMPARE(scene.Merge(), expected);
        QCOMPARE(scene.observer.failures, QStringList());
    }

    // A backup made during the merge changes a target that a later entry is compared with:
    // that entry is compared with what the target holds then, as it would be one by one. The
    // pairs have names of their own and are made in both orders, so that the file system lists
    // some file before its backup, whatever order it keeps.
    void backupMadeDuringTheMergeIsComparedAfresh()
    {
        QTemporaryDir root;
        MergeScene scene(root.path(), Mode::Normal, true);
        constexpr int kPairs = 16;
        // A single arg() fills both places with the same number, so pair 3 is "/res/d3/f3.txt".
        // With a folder for each pair, the order within one pair doesn't depend on the others.
        const auto file = [](int pair) { return QStringLiteral("/res/d%1/f%1.txt").arg(pair); };
        const auto backup = [&](int pair) { return file(pair) + QStringLiteral(".bak"); };
        for (int pair = 0; pair < kPairs; ++pair) {
            QVERIFY(WriteFile(scene.Target(file(pair)), "old"));
            QVERIFY(WriteFile(scene.Target(backup(pair)), "older"));
            const bool fileFirst = pair % 2 == 0;
            // Even pairs write the file first and odd pairs the backup. Whether a file system
            // lists by age, newest first or by some other rule, this varies the order of the two.
            QVERIFY(WriteFile(scene.Source(fileFirst ? file(pair) : backup(pair)), fileFirst ? "new" : "older"));
            QVERIFY(WriteFile(scene.Source(fileFirst ? backup(pair) : file(pair)), fileFirst ? "older" : "new"));
        }
        std::vector<fs::path> order;
        ListFilesRecursive(NativePath(scene.request.sourceRoot), order);
        QStringList expected;
        QList<bool> fileListedFirst;
        for (int pair = 0; pair < kPairs; ++pair) {
            const auto at = [&](const QString &relative) {
                // The position in the listing, which serves as the order in which the merge will
                // take the entries.
                return std::find(order.begin(), order.end(), NativePath(scene.Source(relative))) - order.begin();
            };
            // Two outcomes are possible. If the file goes first, its backup replaces the old
            // "older" with "old", so the entry "older" now differs and is transferred. If the
            // backup goes first, it equals its target and isn't listed, and the file then backs up
            // "old" over it.
            fileListedFirst.append(at(file(pair)) < at(backup(pair)));
            expected.append(Native(file(pair)));
            // After the file went over it, the backup holds "old" and differs from the entry "older".
            if (fileListedFirst.constLast())
                expected.append(Native(backup(pair)));
        }
        expected.sort();
        // Without at least one such pair the test would pass even if the comparison made
        // beforehand were never renewed.
        QVERIFY(fileListedFirst.contains(true));

        QCOMPARE(scene.Merge(), expected);
        for (int pair = 0; pair < kPairs; ++pair) {
            QCOMPARE(ReadFile(scene.Target(file(pair))), QByteArray("new"));
            // The last one to write the backup wins: the transferred entry "older" if the file
            // came first, otherwise the backup "old" made for the file.
            QCOMPARE(ReadFile(scene.Target(backup(pair))), QByteArray(fileListedFirst[pair] ? "older" : "old"));
        }
    }

    // A transfer that fails is reported, and its entry, new all the same, is listed. The entries
    // that could not be put in place stay where the user finds them: in normal mode the temporary
    // folder is kept as a visible folder of the user's in the output folder, holding just those,
    // which no clean-up removes; in alternative-folder mode they stay in the alternative folder.
    // The output folder keeps what it had.
    void failedTransfersAreListedAndKept_data()
    {
        QTest::addColumn<Mode>("mode");
        // The blocker names the obstacle that the test builds. The list failed holds the entries
        // that can't be put in place, and failures the number of reports expected for them.
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<int>("failures");
        for (const Mode mode : kModes) {
            const char *modeName = ModeName(mode);
            // Both the file and its new folder fail.
            QTest::addRow("%s: a file where a folder must go", modeName)
                << mode << u"file in the way"_qs << QStringList{u"/res/gui"_qs, u"/res/gui/a.txt"_qs} << 2;
            QTest::addRow("%s: a folder where the backup must go", modeName)
                << mode << u"folder at backup"_qs << QStringList{u"/res/a.txt"_qs} << 1;
            QTest::addRow("%s: a new folder where a file is", modeName)
                << mode << u"folder onto file"_qs << QStringList{u"/res/x"_qs} << 1;
            QTest::addRow("%s: an output folder that is a link", modeName)
                << mode << u"link on the way"_qs << QStringList{u"/res/linked/a.txt"_qs} << 1;
        }
    }

    void failedTransfersAreListedAndKept()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, blocker);
        QFETCH(QStringList, failed);
        QFETCH(int, failures);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        // This file has nothing in its way and must arrive in each row: one failed entry doesn't
        // stop the others. The unchanged file beside it may appear neither in the list nor among
        // what is kept.
        QVERIFY(WriteFile(scene.Source(u"/res/fine.txt"_qs), "fine"));
        QVERIFY(WriteFile(scene.Source(u"/res/same.txt"_qs), "same"));
        QVERIFY(WriteFile(scene.Target(u"/res/same.txt"_qs), "same"));
        if (blocker == u"file in the way") {
            QVERIFY(WriteFile(scene.Source(u"/res/gui/a.txt"_qs), "new a"));
            // A plain file has the name that the new folder needs, so the folder can't be made and
            // the file inside it has nowhere to go.
            QVERIFY(WriteFile(scene.Target(u"/res/gui"_qs), "a file"));
        } else if (blocker == u"folder at backup") {
            QVERIFY(WriteFile(scene.Source(u"/res/a.txt"_qs), "new a"));
            QVERIFY(WriteFile(scene.Target(u"/res/a.txt"_qs), "old a"));
            // A folder with contents stands where the backup would go. The old file has to stay
            // untouched, as it may not be replaced when it can't be backed up.
            QVERIFY(WriteFile(scene.Target(u"/res/a.txt.bak/inner.txt"_qs), "inner"));
        } else if (blocker == u"folder onto file") {
            QVERIFY(QDir().mkpath(scene.Source(u"/res/x"_qs)));
            QVERIFY(WriteFile(scene.Target(u"/res/x"_qs), ""));
        } else {
            QVERIFY(WriteFile(scene.Source(u"/res/linked/a.txt"_qs), "new a"));
            QVERIFY(QDir().mkpath(scene.outside));
            PLANT_LINK(scene.outside, scene.Target(u"/res/linked"_qs));
        }
        // The source folder of normal mode lies inside the output folder, so its lines are taken
        // out of the earlier snapshot. After the merge that folder is gone, and the two snapshots
        // would otherwise never match.
        const auto inTemporaryFolder = [](const QString &line) { return line.startsWith(u"/.~zelqtmp-"_qs); };
        QStringList outputBefore = Snapshot(scene.request.destinationRoot);
        outputBefore.removeIf(inTemporaryFolder);
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);
        // What a kept temporary folder holds: the failed entries and the folders on their way.
        QStringList keptBefore = sourceBefore;
        // Keeps a line if its path is a failed entry or a folder above one. For the failed
        // "/res/gui/a.txt" the line "/res folder" stays, since the entry begins with "/res/",
        // while "/res/fine.txt = fine" goes. The markers of the temporary folder fall out in the
        // same way.
        keptBefore.removeIf([&](const QString &line) {
            return std::none_of(failed.begin(), failed.end(), [&](const QString &entry) {
                return entry == line.section(u' ', 0, 0) || entry.startsWith(line.section(u' ', 0, 0) + u'/');
            });
        });

        // What failed is listed along with what arrived, so the list doesn't tell the two apart.
        // The failures of the observer do.
        QStringList listed = failed;
        listed.append(u"/res/fine.txt"_qs);
        for (QString &entry : listed)
            entry = Native(entry);
        listed.sort();
        QCOMPARE(scene.Merge(), listed);
        QCOMPARE(scene.observer.failures.size(), failures);
        QStringList outputAfter = Snapshot(scene.request.destinationRoot);
        // The one entry that went in is taken out, so that the rest can be compared with the state
        // before the merge.
        outputAfter.removeAll(u"/res/fine.txt = fine"_qs);
        const QString kept = scene.observer.keptFolder;
        if (mode == Mode::Normal) {
            QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
            QCOMPARE(QFileInfo(kept).dir(), QDir(scene.request.destinationRoot));
            QVERIFY2(QFileInfo(kept).fileName().startsWith(kKeptFolderName + u' '), qPrintable(kept));
            // Once the folder holds the user's files it must have lost its marker, or the next
            // clean-up would take it for a leftover. The call that follows runs such a clean-up to
            // show that it doesn't.
            QVERIFY(!IsMarkedFolder(NativePath(kept)));
            RemoveLeftoverTemporaryFolders(scene.request.destinationRoot);
            WaitForBackgroundRemovals();
            const QString keptName = u'/' + QFileInfo(kept).fileName();
            // The snapshot was taken before the clean-up and contains the kept folder. Its lines
            // are removed because its contents are compared separately.
            outputAfter.removeIf([&](const QString &line) { return line.startsWith(keptName); });
            // Taken after the clean-up, so it shows both that the folder survived and that it
            // holds the failed entries and nothing more.
            QCOMPARE(Snapshot(kept), keptBefore);
        } else {
            // In this mode no folder is made for the failures. The alternative folder, still
            // complete, is where they are kept.
            QCOMPARE(kept, scene.request.sourceRoot);
            QCOMPARE(Snapshot(kept), sourceBefore);
        }
        QCOMPARE(outputAfter, outputBefore);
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
#ifdef Q_OS_WIN
        QSKIP("Windows has no permission bits that keep a process out of a file or folder; a file another "
              "program holds open is tested in tst_crc32");
#endif
        QFETCH(Mode, mode);
        QFETCH(bool, keepBackups);
        QTemporaryDir root;
        QVERIFY(QFile::setPermissions(root.path(), QFile::Permissions(0x7777)));
        const UnprivilegedAccess access;
        if (!access.PermissionsApply())
            QSKIP("the superuser writes everywhere, and its file access can't be limited here");
        MergeScene scene(root.path(), mode, keepBackups);
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/a.txt")), "new a"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/b.txt")), "new b"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/a.txt")), "old a"));
        // Without write permission on the folder no name in it can be created, replaced or
        // removed, though its files can still be read and compared. The scene was made under the
        // limited access, so its user is the owner these bits apply to.
        QVERIFY(QFile::setPermissions(scene.Target(QStringLiteral("/res")), QFile::ReadOwner | QFile::ExeOwner));

        // Both are new, and listed, though neither could be put in place.
        QCOMPARE(scene.Merge(), (QStringList{Native(u"/res/a.txt"_qs), Native(u"/res/b.txt"_qs)}));
        QCOMPARE(scene.observer.failures.size(), 2);
        QCOMPARE(ReadFile(scene.Target(QStringLiteral("/res/a.txt"))), QByteArray("old a"));
        // Neither the new b.txt nor a backup of a.txt has appeared: a transfer that fails leaves
        // no half of its work under these names.
        QCOMPARE(QDir(scene.Target(QStringLiteral("/res"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("a.txt")});
        // Gives the owner write permission again, so that the temporary folder can be emptied when
        // the test ends.
        QVERIFY(QFile::setPermissions(scene.Target(QStringLiteral("/res")), QFile::Permissions(0x7700)));
    }

    // A file that can't be read can't be shown to be unchanged: it is moved, or its failed
    // copy is reported, but it never stays behind unreported.
    void unreadableFilesCountAsChanged_data()
    {
        // Only one of the four combinations fails. A move renames the file and needn't read it,
        // and replacing an old file doesn't read that one either, but copying a new file that
        // can't be read is impossible.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("sourceUnreadable");
        QTest::addColumn<bool>("transferred");
        QTest::newRow("normal, unreadable new file") << Mode::Normal << true << true;
        QTest::newRow("normal, unreadable old file") << Mode::Normal << false << true;
        QTest::newRow("alternative folder, unreadable new file") << Mode::AlternativeFolder << true << false;
        QTest::newRow("alternative folder, unreadable old file") << Mode::AlternativeFolder << false << true;
    }

    void unreadableFilesCountAsChanged()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no permission bits that keep a process out of a file or folder; a file another "
              "program holds open is tested in tst_crc32");
#endif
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
        // Leaves the owner write permission alone, so the file can't be opened for reading. This
        // comes after both files are written.
        QVERIFY(QFile::setPermissions(sourceUnreadable ? source : target, QFile::WriteOwner));
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);

        // Listed either way: a failed copy too is of a file that may be new.
        QCOMPARE(scene.Merge(), QStringList{Native(QStringLiteral("/res/a.txt"))});
        QCOMPARE(scene.observer.failures.size(), transferred ? 0 : 1);
        // The permissions tell which file is now the target. A moved unreadable file brings its
        // missing read permission with it: both values are true and no permission is expected. In
        // the other three rows the values differ and the target is readable, being either the
        // readable new file or, after the failed copy, the old one.
        QCOMPARE(QFileInfo(target).permissions() & QFile::ReadOwner,
                 (transferred == sourceUnreadable) ? QFile::Permissions() : QFile::Permissions(QFile::ReadOwner));
        if (mode == Mode::AlternativeFolder)
            QCOMPARE(Snapshot(scene.request.sourceRoot), sourceBefore);
    }

    // A rename can't move between volumes: the move becomes a copy and a removal.
    void movesAcrossVolumes()
    {
        QTemporaryDir onDisk;
        // A folder held in memory, where the system offers one. If it can't be made, or turns out
        // to be on the same device, the move would be a plain rename and the test is skipped.
        QTemporaryDir inMemory(QStringLiteral("/dev/shm/tst_compare_and_merge-XXXXXX"));
        if (!inMemory.isValid() || QStorageInfo(inMemory.path()).device() == QStorageInfo(onDisk.path()).device())
            QSKIP("no second volume at hand");
        MergeScene scene(onDisk.path(), Mode::Normal, true);
        // Takes the place of the temporary folder that the scene made in the output folder. That
        // one stays there unused, so the snapshot below looks at /res only and not at the whole
        // output folder.
        scene.request.sourceRoot = inMemory.path();
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/new.txt")), "new"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/changed.txt")), "changed new"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/changed.txt")), "changed old"));
        QVERIFY(QDir().mkpath(scene.Source(QStringLiteral("/res/empty/inner"))));

        // The inner folder is listed but not /res/empty above it: a folder comes after its
        // contents, and by then making the inner one has brought it into being.
        QCOMPARE(scene.Merge(),
                 (QStringList{Native(QStringLiteral("/res/changed.txt")), Native(QStringLiteral("/res/empty/inner")),
                              Native(QStringLiteral("/res/new.txt"))}));
        QCOMPARE(scene.observer.failures, QStringList());
        QCOMPARE(Snapshot(scene.request.destinationRoot + QStringLiteral("/res")),
                 (QStringList{QStringLiteral("/changed.txt = changed%20new"),
                              QStringLiteral("/changed.txt.bak = changed%20old"), QStringLiteral("/empty folder"),
                              QStringLiteral("/empty/inner folder"), QStringLiteral("/new.txt = new")}));
        QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
    }

    void pumpsAndProgress()
    {
        QTemporaryDir root;
        MergeScene scene(root.path(), Mode::Normal, false);
        for (int i = 0; i < 5; ++i)
            QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/f%1.txt").arg(i)), "x"));
        scene.Merge();
        // Five files and the folder /res, which is an entry too although it appears last.
        QCOMPARE(scene.observer.maximum, 6);
        // The first position is 0, before any entry is done, and then each entry adds one, without
        // gaps or repeats.
        QCOMPARE(scene.observer.positions, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        // At least one pump for each entry keeps a caller responsive. More would do no harm, so
        // only the lower bound is checked.
        QVERIFY(scene.observer.pumps >= 6);
    }

    // A folder of the user's named tmp in the output folder is none of the unpack's business:
    // the unpack writes into a fresh folder of its own, and the merge takes its files from there.
    void usersTmpFolderSurvivesAnUnpackWithComparison()
    {
        QTemporaryDir root;
        const QString out = root.filePath(QStringLiteral("out"));
        QVERIFY(WriteFile(out + QStringLiteral("/tmp/res/a.txt"), "the user's own a"));
        QVERIFY(WriteFile(out + QStringLiteral("/tmp/notes.txt"), "the user's notes"));
        QVERIFY(WriteFile(out + QStringLiteral("/res/a.txt"), "old a"));
        // The whole folder is recorded before the unpack, so that an addition, a removal or a
        // change in it would show up afterwards.
        const QStringList usersTmp = Snapshot(out + QStringLiteral("/tmp"));

        const Result<QString> made = CreateTemporaryOutputFolder(out);
        QVERIFY(made.Ok());
        const QString temporary = made.Value();
        QVERIFY2(temporary.startsWith(out + QStringLiteral("/.~zelqtmp-")), qPrintable(temporary));
        // QDir::isEmpty() passes over hidden entries by default, so the files that mark the folder
        // as the program's don't count here.
        QVERIFY(QDir(temporary).isEmpty());
        // What the unpacker extracts: one file at the same relative path as the user's in tmp.
        QVERIFY(WriteFile(temporary + QStringLiteral("/res/a.txt"), "new a"));
        QVERIFY(WriteFile(temporary + QStringLiteral("/res/b.txt"), "new b"));
        // Filled in by hand because a MergeScene would choose the folders itself, whereas here the
        // user's files have to exist before the temporary folder is made.
        MergeRequest request;
        request.sourceRoot = temporary;
        request.destinationRoot = out;
        request.removeSourceTree = true;
        request.keepBackups = true;
        RecordingObserver observer;

        QStringList merged = observer.Merge(request);
        QVERIFY(!QFileInfo::exists(temporary));
        // The path of the temporary folder is already free when the merge returns. The wait is for
        // its renamed remainder, which the listing of the output folder below would otherwise
        // still find.
        WaitForBackgroundRemovals();
        merged.sort();
        QCOMPARE(merged, (QStringList{Native(QStringLiteral("/res/a.txt")), Native(QStringLiteral("/res/b.txt"))}));
        QCOMPARE(observer.failures, QStringList());
        QCOMPARE(Snapshot(out + QStringLiteral("/tmp")), usersTmp);
        QCOMPARE(ReadFile(out + QStringLiteral("/res/a.txt")), QByteArray("new a"));
        QCOMPARE(ReadFile(out + QStringLiteral("/res/a.txt.bak")), QByteArray("old a"));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("res"), QStringLiteral("tmp")}));
    }

    // The unpacker's half-written files and what the merge prepares are known by their whole
    // names; a package's file whose name merely begins the same way is content.
    void temporaryFileNamesAreKnownWhole_data()
    {
        // Unpacker names end in one number or two joined by a hyphen, and merge names in exactly
        // eight hexadecimal digits: "0badf00" is one digit short, and "0badfood" has the letter o
        // in it. The name of a temporary folder is not matched here, as folders are known by their
        // marker.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("unpacker's, with its process") << u".~zelqunpack-812-3"_qs << true;
        QTest::newRow("unpacker's, without") << u".~zelqunpack-17"_qs << true;
        QTest::newRow("merge's") << u".~zelqmerge-0badf00d"_qs << true;
        QTest::newRow("unpacker's prefix, no number") << u".~zelqunpack-"_qs << false;
        QTest::newRow("unpacker's prefix, words") << u".~zelqunpack-notes"_qs << false;
        QTest::newRow("unpacker's prefix, three numbers") << u".~zelqunpack-1-2-3"_qs << false;
        QTest::newRow("merge's prefix, too short") << u".~zelqmerge-0badf00"_qs << false;
        QTest::newRow("merge's prefix, not hexadecimal") << u".~zelqmerge-0badfood"_qs << false;
        QTest::newRow("an output folder's name") << u".~zelqtmp-Ab3dEf"_qs << false;
        QTest::newRow("any other") << u".~zelqsomething"_qs << false;
    }

    void temporaryFileNamesAreKnownWhole()
    {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        QCOMPARE(IsUnpackerOrMergeTemporaryName(NativePath(name).native()), temporary);
    }

    void temporaryOutputFolderIsFreshEachTimeOrTellsWhy()
    {
        QTemporaryDir root;
        // Neither folder of this path exists yet, so the call has to create the output folder as
        // well as the one inside it.
        const QString out = root.filePath(QStringLiteral("not yet there/out"));
        const Result<QString> first = CreateTemporaryOutputFolder(out);
        const Result<QString> second = CreateTemporaryOutputFolder(out);
        QVERIFY(QFileInfo(first.Value()).isDir());
        QVERIFY(QFileInfo(second.Value()).isDir());
        QVERIFY(first.Value() != second.Value());
        // Each is marked as the program's, and held: no clean-up takes it over while it is used.
        for (const QString &made : {first.Value(), second.Value()}) {
            QVERIFY(IsMarkedFolder(NativePath(made)));
            // While the lock is held, a clean-up gets nothing and has to leave the folder alone.
            QVERIFY(!FolderLock::TakeOverLeftover(NativePath(made)));
            // Takes the lock out of the program's keeping. The returned lock is a temporary and is
            // let go of at the end of this statement, so from the next line on the folder counts
            // as left over and can be taken. Swapping the lines would change both results.
            QVERIFY(TakeOutputFolderLock(NativePath(made)));
            QVERIFY(FolderLock::TakeOverLeftover(NativePath(made)));
        }

        // A plain file stands where a parent folder is needed, so the output folder can't be
        // created. The error has to end with the path that was asked for.
        QVERIFY(WriteFile(root.filePath(QStringLiteral("a file")), "not a folder"));
        const QString below = root.filePath(QStringLiteral("a file/out"));
        const Result<QString> failed = CreateTemporaryOutputFolder(below);
        QVERIFY(!failed.Ok());
        QVERIFY2(failed.Error().endsWith(u' ' + below), qPrintable(failed.Error()));
    }

    // A killed unpacker or merge leaves a temporary file: it never passes for content, and
    // the merge's own leftovers in the folders it writes to go.
    void temporaryFilesAreNoContentAndStaleOnesGo_data() { AddModes(); }

    void temporaryFilesAreNoContentAndStaleOnesGo()
    {
        QFETCH(Mode, mode);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        // Names of both temporary kinds lie in the source. Neither may be transferred, listed or
        // counted.
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/.~zelqunpack-4242-1")), "partial"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/.~zelqmerge-00c0ffee")), "staged"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/a.txt")), "new a"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/a.txt")), "old a"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/.~zelqmerge-0badf00d")), "stale"));
        // A leftover of the merge may also be a folder, and one with contents, so removing it
        // takes more than deleting a single file.
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/.~zelqmerge-1badf00d/inner.txt")), "stale folder"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/.~zelqunpack-1-1")), "not the merge's"));
        // Clean-up reaches just the folders that the merge writes to. No entry goes to /untouched,
        // so its leftover stays.
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/untouched/.~zelqmerge-2badf00d")), "in no folder merged to"));
        const QStringList sourceBefore = Snapshot(scene.request.sourceRoot);

        QCOMPARE(scene.Merge(), QStringList{Native(QStringLiteral("/res/a.txt"))});
        QCOMPARE(scene.observer.failures, QStringList());
        // The folder /res and a.txt. The two temporary files would have made it four.
        QCOMPARE(scene.observer.maximum, 2);
        // Both leftovers of the merge are gone, the file and the folder, while the unpacker's
        // stays: the merge clears away only names of its own kind.
        QCOMPARE(Snapshot(scene.Target(QStringLiteral("/res"))),
                 (QStringList{QStringLiteral("/.~zelqunpack-1-1 = not%20the%20merge%27s"),
                              QStringLiteral("/a.txt = new%20a"), QStringLiteral("/a.txt.bak = old%20a")}));
        QVERIFY(QFileInfo::exists(scene.Target(QStringLiteral("/untouched/.~zelqmerge-2badf00d"))));
        if (mode == Mode::Normal)
            QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
        else
            QCOMPARE(Snapshot(scene.request.sourceRoot), sourceBefore);
    }

    // A merge stopped after its backup and before its move leaves the backup as a second name
    // of the old file; merging again keeps that backup and leaves no temporary name behind.
    void backupThatIsTheTargetItself_data() { AddModes(); }

    void backupThatIsTheTargetItself()
    {
        QFETCH(Mode, mode);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/a.txt")), "new a"));
        QVERIFY(WriteFile(scene.Target(QStringLiteral("/res/a.txt")), "old a"));
        // Both names now belong to one file. On POSIX systems, renaming one name of a file onto
        // another name of the same file does nothing and leaves both, so a backup prepared under a
        // temporary name could leave that name behind here.
        std::filesystem::create_hard_link(scene.Target(QStringLiteral("/res/a.txt")).toStdString(),
                                          scene.Target(QStringLiteral("/res/a.txt.bak")).toStdString());

        QCOMPARE(scene.Merge(), QStringList{Native(QStringLiteral("/res/a.txt"))});
        QCOMPARE(scene.observer.failures, QStringList());
        // The list of the whole folder shows the backup intact and no third name beside the two.
        QCOMPARE(Snapshot(scene.Target(QStringLiteral("/res"))),
                 (QStringList{QStringLiteral("/a.txt = new%20a"), QStringLiteral("/a.txt.bak = old%20a")}));
    }

    // The merge's temporary names are short, so a name that fits the file system can be
    // copied, replaced and backed up.
    void namesNearTheLimit_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("keepBackups");
        QTest::newRow("normal") << Mode::Normal << false;
        QTest::newRow("normal, backups") << Mode::Normal << true;
        QTest::newRow("alternative folder") << Mode::AlternativeFolder << false;
        QTest::newRow("alternative folder, backups") << Mode::AlternativeFolder << true;
    }

    void namesNearTheLimit()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, keepBackups);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, keepBackups);
        // With ".bak" the name comes to 254 bytes and still fits the usual limit of 255. Anything
        // added to the full name for a temporary file would soon go beyond it.
        const QString changed = QStringLiteral("/res/") + QString(246, u'c') + QStringLiteral(".txt"); // 250 bytes
        // Fills the limit exactly, so there is no room for even one more character. The file is
        // new, so it needs no backup, whose name would be too long.
        const QString fresh = QStringLiteral("/res/") + QString(251, u'f') + QStringLiteral(".txt");   // 255 bytes
        QVERIFY(WriteFile(scene.Source(changed), "new"));
        QVERIFY(WriteFile(scene.Target(changed), "old"));
        QVERIFY(WriteFile(scene.Source(fresh), "fresh"));

        QStringList expected{Native(changed), Native(fresh)};
        expected.sort();
        QCOMPARE(scene.Merge(), expected);
        QCOMPARE(scene.observer.failures, QStringList());
        QCOMPARE(ReadFile(scene.Target(changed)), QByteArray("new"));
        QCOMPARE(ReadFile(scene.Target(fresh)), QByteArray("fresh"));
        // When backups are off there is nothing to read under this name, and the result is
        // compared with an empty array.
        QCOMPARE(ReadFile(scene.Target(changed) + QStringLiteral(".bak")),
                 keepBackups ? QByteArray("old") : QByteArray());
    }

    // Names are bytes: one that is no valid UTF-8 is compared, moved or copied like any
    // other, and shown with its stray bytes as \xNN.
    void namesThatAreNotUtf8_data() { AddModes(); }

    void namesThatAreNotUtf8()
    {
#ifdef Q_OS_WIN
        QSKIP("names on Windows are UTF-16 text, never stray bytes");
#else
        QFETCH(Mode, mode);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        // An escape such as \xE9 takes in all hexadecimal digits that follow it. It ends here
        // because a dot comes next; a letter from a to f would become part of the number.
        const std::string changed = "/res/caf\xE9.txt";
        const std::string fresh = "/res/\xFF\xFE/name.txt";
        QVERIFY(WriteFile(scene.Source(changed), "new caf\xE9"));
        QVERIFY(WriteFile(scene.Target(changed), "old caf\xE9"));
        QVERIFY(WriteFile(scene.Source(fresh), "fresh"));
        // Found unchanged by its name in its folder, like any other.
        const std::string same = "/res/\xFF\xFE/s\xE9me.txt";
        // The folder and the file both have stray bytes in their names. If either were altered on
        // the way, the old file wouldn't be found and this one would be listed as new.
        QVERIFY(WriteFile(scene.Source(same), "same"));
        QVERIFY(WriteFile(scene.Target(same), "same"));

        // The expected text has a real backslash, an x and two digits for each stray byte, since
        // that is how such names are shown. The checks of the files below use the true bytes.
        QStringList expected{Native(QStringLiteral("/res/caf\\xE9.txt")),
                             Native(QStringLiteral("/res/\\xFF\\xFE/name.txt"))};
        expected.sort();
        QCOMPARE(scene.Merge(), expected);
        QCOMPARE(scene.observer.failures, QStringList());
        QCOMPARE(ReadFile(scene.Target(changed)), QByteArray("new caf\xE9"));
        QCOMPARE(ReadFile(BackupName(scene.Target(changed))), QByteArray("old caf\xE9"));
        QCOMPARE(ReadFile(scene.Target(fresh)), QByteArray("fresh"));
        QCOMPARE(ReadFile(scene.Target(same)), QByteArray("same"));
        // An unchanged file is left alone, so it gets no backup although backups are on.
        QVERIFY(!fs::exists(BackupName(scene.Target(same))));
        if (mode == Mode::Normal) {
            QVERIFY(!QFileInfo::exists(scene.request.sourceRoot));
        } else {
            QCOMPARE(ReadFile(scene.Source(changed)), QByteArray("new caf\xE9"));
            QCOMPARE(ReadFile(scene.Source(fresh)), QByteArray("fresh"));
        }
        // Qt's own removal passes over such names.
        RemoveTree(NativePath(root.path()));
#endif
    }

    // A link in the output folder leads elsewhere: nothing is written through it, and every
    // entry below it is a failure that names it, listed as new all the same.
    void nothingIsWrittenThroughALinkInTheOutput_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("linked");
        QTest::addColumn<int>("failures");
        for (const Mode mode : kModes) {
            const char *modeName = ModeName(mode);
            QTest::addRow("%s: the entries' folder", modeName) << mode << QStringLiteral("/res/gui") << 2;
            // The folder gui too would be made below the link.
            QTest::addRow("%s: a folder above", modeName) << mode << QStringLiteral("/res") << 3;
        }
    }

    void nothingIsWrittenThroughALinkInTheOutput()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, linked);
        QFETCH(int, failures);
        QTemporaryDir root;
        MergeScene scene(root.path(), mode, true);
        QVERIFY(WriteFile(scene.outside + QStringLiteral("/gui/a.png"), "outside a"));
        // The folder above the link has to exist, while the link's own name must still be free.
        // For /res this is the output folder itself, for /res/gui it is /res.
        QVERIFY(QDir().mkpath(QFileInfo(scene.Target(linked)).path()));
        // Both rows are set so that /res/gui/a.png in the output leads to the same gui/a.png
        // outside. A merge that followed the link would find that file and overwrite it.
        const QString linkTarget = linked == u"/res" ? scene.outside : scene.outside + QStringLiteral("/gui");
        PLANT_LINK(linkTarget, scene.Target(linked));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/gui/a.png")), "new a"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/res/gui/b.png")), "new b"));
        QVERIFY(WriteFile(scene.Source(QStringLiteral("/fine.txt")), "fine"));
        const QStringList outsideBefore = Snapshot(scene.outside);

        const QStringList listed = scene.Merge();
        // The entries that failed and fine.txt, which has no link on its way and arrives as usual.
        QCOMPARE(listed.size(), 1 + failures);
        for (const QString &entry : {u"/fine.txt"_qs, u"/res/gui/a.png"_qs, u"/res/gui/b.png"_qs})
            QVERIFY2(listed.contains(Native(entry)), qPrintable(listed.join(u", ")));
        QCOMPARE(scene.observer.failures.size(), failures);
        // The text comes from the system for the error "too many symbolic link levels", so the
        // test doesn't depend on its wording.
        const QString loopText =
            QString::fromStdString(std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
        // Each failure names the link that is in the way, not the entry that couldn't be written,
        // so all of them read the same.
        for (const QString &failure : scene.observer.failures)
            QCOMPARE(failure, loopText + u' ' + scene.Target(linked));
        // Beyond the old contents this rules out a new b.png or a backup written outside.
        QCOMPARE(Snapshot(scene.outside), outsideBefore);
    }

    void failureSummaryListsTheFirstTwentyAndTheCount_data()
    {
        // The row with twenty is the last that lists everything. From twenty-one on, a line with
        // the two numbers follows the first twenty.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("one") << 1 << QStringLiteral("failure 1");
        QTest::newRow("twenty") << 20 << QStringLiteral("failure 20");
        QTest::newRow("twenty-one") << 21 << QStringLiteral("20 of 21");
        QTest::newRow("many") << 1000 << QStringLiteral("20 of 1000");
    }

    void failureSummaryListsTheFirstTwentyAndTheCount()
    {
        QFETCH(int, count);
        QFETCH(QString, lastLine);
        QStringList failures;
        for (int i = 1; i <= count; ++i)
            failures.append(QStringLiteral("failure %1").arg(i));
        const QStringList lines = FailureSummary(failures, QStringLiteral("%1 of %2")).split(u'\n');
        // A list within the limit has one line for each failure. A longer one has the limit plus
        // one: 21 failures and 1000 failures both give 21 lines.
        QCOMPARE(lines.size(), qMin(count, kListedFailures) + (count > kListedFailures ? 1 : 0));
        QCOMPARE(lines.constFirst(), QStringLiteral("failure 1"));
        QCOMPARE(lines.constLast(), lastLine);
    }

    void backupNameIsTheTargetWithBak()
    {
        // The suffix is added after the old extension and doesn't replace it, so a.png and a.txt
        // in one folder have different backups.
        QCOMPARE(BackupName(fs::path("/out/res/a.png")), fs::path("/out/res/a.png.bak"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The generated file included
// after it holds the meta-object code for the class, which is needed here because the class is
// declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCompareAndMerge)
#include "tst_compare_and_merge.moc"
