/*
 * Drives the main window by mouse clicks and compares what it shows and writes with what the
 * command line tools and the demo packages give. Each test gets a fresh program folder from the
 * fixture, with the unpacker and the demo packages put into it, then starts the window, sets the
 * folders and clicks. Results are read from three places: the controls, the files below the output
 * folder and the messages caught by the prompts double. Tests that compare or look for leftovers
 * in the output folder first wait for the background removal of temporary trees.
 */
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/base/worker_thread.h"
#include "core/merge/background_removal.h"
#include "core/text/interface_texts.h"
#include "core/tree/content_tree_model.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/changes_window.h"
#include "gui/program_state.h"
#include "main_window_fixture.h"
#include "platform/version_resource.h"
#include "test_doubles.h"

using namespace zelq;
using namespace zelq::test;

// The program with the real reference unpacker on the demo packages: nothing is stood in for
// but the message boxes.
class TestEndToEnd : public QObject, public MainWindowFixture {
    Q_OBJECT

    QString binDir = qEnvironmentVariable("ZELQ_BIN_DIR");

    // The demo listing as the unpacker gives it, without its mark and line ends.
    QStringList DemoListing() const
    {
        QProcess unpacker;
        unpacker.start(binDir + u"/zelqunpack"_qs, {u"-l"_qs, binDir + u"/res_packages"_qs});
        unpacker.waitForFinished();
        QString text = QString::fromUtf8(unpacker.readAllStandardOutput());
        text.remove(QChar(0xFEFF));
        // Lines are split at CR LF on every platform. The empty part after the last line end is
        // dropped, so the size of the result is the number of listed files.
        return text.split(u"\r\n"_qs, Qt::SkipEmptyParts);
    }

    // Walks down from the root, one level per part, so {res, gui, icons} takes three steps. Names
    // must match exactly, case included. A part that is not found gives NoNode, and an empty list
    // gives the root itself.
    NodeId FindPath(TF_Main &main, const QStringList &parts)
    {
        const ContentTree &tree = FindControl<ContentTreeView>(main, u"VT"_qs)->Tree();
        NodeId node = RootNode;
        for (const QString &part : parts) {
            // Reset on each level, so that a missing part is not mistaken for the node found one
            // level higher.
            NodeId child = NoNode;
            for (qsizetype row = 0; row < tree.ChildCount(node); ++row) {
                if (tree.Name(tree.Child(node, row)) == part)
                    child = tree.Child(node, row);
            }
            if (child == NoNode)
                return NoNode;
            node = child;
        }
        return node;
    }

    // Packs `files` (path below res/ and content) into `package` with the project's packer.
    bool Pack(const QString &package, const std::vector<std::pair<QString, QByteArray>> &files)
    {
        // The source tree is deleted when this function returns, so the packer has to be waited
        // for before that.
        QTemporaryDir tree;
        for (const auto &[path, content] : files) {
            // The parent folders are made first, because opening a file for writing does not
            // create them.
            QDir(tree.path()).mkpath(QFileInfo(tree.filePath(path)).path());
            ProgramFolder::WriteFile(tree.filePath(path), content);
        }
        // The old package is removed first, so the exists check at the end can only be met by a
        // file the packer has just written.
        QFile::remove(package);
        QProcess packer;
#ifdef Q_OS_WIN
        packer.start(binDir + u"/zelqpack.exe"_qs, {u"pack"_qs, tree.path(), package});
#else
        packer.start(binDir + u"/zelqpack"_qs, {u"pack"_qs, tree.path(), package});
#endif
        // False when the packer does not start, does not end within Qt's default wait, returns an
        // error code or leaves no package.
        return packer.waitForFinished() && packer.exitCode() == 0 && QFile::exists(package);
    }

    // Copies the demo packages into `packages` (made if missing); false when one could not be.
    bool CopyDemoPackages(const QString &packages) const
    {
        const QDir demo(binDir + u"/res_packages"_qs);
        bool copied = QDir().mkpath(packages);
        // The copy stands left of &&, so the remaining files are still copied after one has
        // failed. QFile::copy does not overwrite: a name already present in `packages` makes the
        // result false.
        for (const QString &name : demo.entryList(QDir::Files))
            copied = QFile::copy(demo.filePath(name), packages + u'/' + name) && copied;
        return copied;
    }

    static QStringList FilesBelow(const QString &root)
    {
        QStringList files;
        // Hidden files are included, so that a leftover with a hidden name would show up in the
        // comparisons too.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(root).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test. The fixture comes first, since `folder` is used by all the steps
        // below.
        SetUp(false, false);
#ifdef Q_OS_WIN
        // The copied unpacker finds its DLLs in the build's program folder; Qt's links are
        // shortcut files on Windows, so the demo packages are copied.
        qputenv("PATH", (QDir::toNativeSeparators(binDir) + u';' + qEnvironmentVariable("PATH")).toLocal8Bit());
        QVERIFY(QFile::copy(binDir + u"/zelqunpack.exe"_qs, folder->Unpacker()));
        QVERIFY(CopyDemoPackages(folder->File(u"res_packages"_qs)));
#else
        QVERIFY(QFile::copy(binDir + u"/zelqunpack"_qs, folder->File(u"zelqunpack"_qs)));
        // QFile::link fails if the name is taken, so the folder of that name is removed first.
        // rmdir removes only an empty folder; if it stayed, the check on the link would fail.
        QDir(folder->Path()).rmdir(u"res_packages"_qs);
        QVERIFY(QFile::link(binDir + u"/res_packages"_qs, folder->File(u"res_packages"_qs)));
#endif
    }
    // Called by Qt Test after each test, also after a failed one, so the next init starts anew.
    void cleanup() { TearDown(); }

    void loadSelectAddAndUnpack()
    {
        TF_Main &main = Start();
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        // Errors reach the user as messages, so an empty list means the load went well. If not,
        // the joined texts become the failure output.
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        // The load must leave neither a contents file nor a listing script on disk.
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
        QVERIFY(!QFile::exists(main.Paths().ListingScript));

        const QStringList listing = DemoListing();
        // Guards the comparison at the end: with an empty listing the expected files would be
        // empty as well.
        QVERIFY(listing.size() > 100);
        const NodeId icons = FindPath(main, {u"res"_qs, u"gui"_qs, u"icons"_qs});
        const NodeId mainScript = FindPath(main, {u"res"_qs, u"scripts"_qs, u"main.lua"_qs});
        QVERIFY(icons != NoNode);
        QVERIFY(mainScript != NoNode);

        ContentTreeView *tree = FindControl<ContentTreeView>(main, u"VT"_qs);
        // Select adds to the selection instead of replacing it, so both nodes stay selected.
        // Selecting through the model sends no mouse click, hence the direct call of VTClick
        // afterwards.
        for (NodeId node : {icons, mainScript})
            tree->selectionModel()->select(tree->Model()->IndexOf(node), QItemSelectionModel::Select);
        main.VTClick();
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_AddToList"_qs), Qt::LeftButton);
        // A folder becomes a mask for all it holds, a file its plain path, both with backslashes
        // and below res.
        QCOMPARE(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->Entries().Entries(),
                 (QStringList{u"res\\gui\\icons\\*.*"_qs, u"res\\scripts\\main.lua"_qs}));

        UnpackDir = folder->File(u"out"_qs);
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));

        QStringList expected;
        for (const QString &line : listing) {
            // Listing lines have no res in front while the written files do: scripts/main.lua is
            // expected as res/scripts/main.lua. The folder is matched without regard to case.
            if (line.startsWith(u"gui/icons/"_qs, Qt::CaseInsensitive) || line == u"scripts/main.lua"_qs)
                expected.append(u"res/"_qs + line);
        }
        // A path listed more than once still gives one file on disk. The sort matches the order of
        // FilesBelow.
        expected.removeDuplicates();
        expected.sort();
        QCOMPARE(FilesBelow(UnpackDir), expected);
    }

    void comparisonKeepsOnlyNewFiles()
    {
        TF_Main &main = Start();
        FindControl<QCheckBox>(*main.F_Settings, u"Chb_CheckCRC"_qs)->setChecked(true);
        FindControl<QCheckBox>(*main.F_Settings, u"Chb_BackupFiles"_qs)->setChecked(true);
        // The last check compares the whole message list, so it must start empty here. It also
        // proves that the first two unpacks were silent.
        prompts->messages.clear();
        UnpackDir = folder->File(u"out"_qs);
        FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->Entries().SetEntries({u"res\\scripts\\*.*"_qs});
        // The entries were set directly and not through the window, so the button is brought up to
        // date by hand. A click on a disabled button would do nothing.
        main.UpdateUnpackButton(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs));

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        // The temporary tree goes in the background; what is left of it is no output.
        WaitForBackgroundRemovals();
        const QStringList firstFiles = FilesBelow(UnpackDir);
        QVERIFY(firstFiles.size() > 10);
        // The output folder was empty, so every unpacked file counts as new and has its row in the
        // details.
        QCOMPARE(FindControl<QListWidget>(*main.F_Details, u"LB_Details"_qs)->count(), firstFiles.size());

        // A changed file and a lost one: the second unpack brings back exactly those two.
        ProgramFolder::WriteFile(UnpackDir + u"/res/scripts/main.lua"_qs, "edited");
        // The size check above makes sure there is a last file to remove.
        QVERIFY(QFile::remove(UnpackDir + u"/"_qs + firstFiles.constLast()));
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        WaitForBackgroundRemovals();
        QCOMPARE(FindControl<QListWidget>(*main.F_Details, u"LB_Details"_qs)->count(), 2);
        QCOMPARE(ProgramFolder::ReadFile(UnpackDir + u"/res/scripts/main.lua.bak"_qs), QByteArray("edited"));
        // One more than before: the lost file is back, and main.lua.bak has joined the edited
        // file's fresh copy. With 12 files after the first unpack there would now be 13.
        QCOMPARE(FilesBelow(UnpackDir).size(), firstFiles.size() + 1);
        // The top level holds res alone, hidden entries included, so no temporary tree is left.
        QCOMPARE(QDir(UnpackDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"res"_qs});

        // Nothing differs any more, so the third unpack gives a single message that there are no
        // new files.
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);
        QCOMPARE(prompts->messages, QStringList{sNoNewFiles});
    }

    // A folder named tmp in the output folder is the user's: an unpack with comparison leaves
    // it as it was, byte for byte, even where it holds a file of the unpacked path, and still merges.
    void usersTmpFolderSurvivesAComparison()
    {
        TF_Main &main = Start();
        FindControl<QCheckBox>(*main.F_Settings, u"Chb_CheckCRC"_qs)->setChecked(true);
        prompts->messages.clear();
        UnpackDir = folder->File(u"out"_qs);
        QVERIFY(QDir().mkpath(UnpackDir + u"/tmp/res/scripts"_qs));
        // Has the same path below tmp as the file to be unpacked has below the output folder, but
        // other content, so writing or merging through tmp would be noticed.
        ProgramFolder::WriteFile(UnpackDir + u"/tmp/res/scripts/main.lua"_qs, "the user's own");
        ProgramFolder::WriteFile(UnpackDir + u"/tmp/notes.txt"_qs, "the user's notes");
        FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->Entries().SetEntries({u"res\\scripts\\main.lua"_qs});
        main.UpdateUnpackButton(FindControl<UnpackListBox>(main, u"LB_Unpack"_qs));

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Unpack"_qs), Qt::LeftButton);

        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QCOMPARE(FilesBelow(UnpackDir + u"/tmp"_qs), (QStringList{u"notes.txt"_qs, u"res/scripts/main.lua"_qs}));
        QCOMPARE(ProgramFolder::ReadFile(UnpackDir + u"/tmp/res/scripts/main.lua"_qs), QByteArray("the user's own"));
        QCOMPARE(ProgramFolder::ReadFile(UnpackDir + u"/tmp/notes.txt"_qs), QByteArray("the user's notes"));
        // main.lua is missing from res, so it is the one new file. What lies in tmp does not count
        // as an earlier copy.
        QCOMPARE(FindControl<QListWidget>(*main.F_Details, u"LB_Details"_qs)->count(), 1);
        QVERIFY(!ProgramFolder::ReadFile(UnpackDir + u"/res/scripts/main.lua"_qs).isEmpty());
        WaitForBackgroundRemovals();
        // Checked after the wait, because a temporary tree still being removed would appear here
        // as a third entry.
        QCOMPARE(QDir(UnpackDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{u"res"_qs, u"tmp"_qs}));
    }

    void hostilePackagesFolderNameRunsNothing()
    {
        // A copy of the demo packages: QFile::link makes a shortcut file on Windows.
        const QString hostile = folder->File(u"a'b $(touch x) %PATH% ;c"_qs);
        QVERIFY(CopyDemoPackages(hostile));
        TF_Main &main = Start();
        PackDir = hostile;
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        // Finding the script shows that the folder was really read under this name, and not that
        // nothing happened at all.
        QVERIFY(FindPath(main, {u"res"_qs, u"scripts"_qs, u"main.lua"_qs}) != NoNode);
        // Had a shell run the substitution, a file x would exist. It is looked for in the program
        // folder and, by the relative name, in the current folder.
        QVERIFY(!QFile::exists(folder->File(u"x"_qs)));
        QVERIFY(!QFile::exists(u"x"_qs));
    }

    // The demo packages and one more are listed; that one is replaced by one with two changed
    // files, one new and one removed. The next load marks exactly those, the report lists them,
    // the command puts the three files into the list, and the unpack writes exactly them.
    void updateShowsAndUnpacksWhatChanged()
    {
        // The test adds and replaces a package, so it works on its own copy. Outside Windows the
        // res_packages folder is a link into the build's folder, and a package written there would
        // stay for the other tests.
        const QString packages = folder->File(u"packages"_qs);
        QVERIFY(CopyDemoPackages(packages));
        const QString patch = packages + u"/patch_02.pkg"_qs;
        QVERIFY(Pack(patch, {{u"extra/a.txt"_qs, "first a"},
                             {u"extra/b.txt"_qs, "first b"},
                             {u"extra/c.txt"_qs, "first c"},
                             {u"extra/same.txt"_qs, "same"}}));

        TF_Main &main = Start();
        PackDir = packages;
        auto *load = main.findChild<QPushButton *>(u"Btn_GetContents"_qs);
        auto *view = main.findChild<ContentTreeView *>(u"VT"_qs);
        auto *list = main.findChild<UnpackListBox *>(u"LB_Unpack"_qs);
        // The first load has nothing to be compared with, so it leaves no marks. It is the state
        // the second load is measured against.
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QVERIFY(FindPath(main, {u"res"_qs, u"extra"_qs, u"c.txt"_qs}) != NoNode);
        QVERIFY(view->Model()->Marks().IsEmpty());

        // b.txt keeps its length of 7 bytes and differs in one letter, so its size alone would not
        // reveal the change. c.txt is left out, d.txt is new, and same.txt must stay unmarked.
        QVERIFY(Pack(patch, {{u"extra/a.txt"_qs, "second a, longer"},
                             {u"extra/b.txt"_qs, "first B"},
                             {u"extra/d.txt"_qs, "new d"},
                             {u"extra/same.txt"_qs, "same"}}));
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));

        // The tree: exactly the three files are marked, and the folders above them.
        const ContentTree &tree = view->Tree();
        const ChangeMarks &marks = view->Model()->Marks();
        QStringList marked;
        for (NodeId node = tree.First(); node != NoNode; node = tree.Next(node)) {
            // Marks are bit flags, tested one by one. Folders above a change carry HoldsChanges,
            // which is not asked for here, so the list holds no folder that merely contains
            // changes.
            if (marks.Of(node) & (NewFile | ChangedContent))
                marked.append(tree.PathParts(node).join(u'/')
                              + (marks.Of(node) & NewFile ? u" new"_qs : u" changed"_qs));
        }
        QCOMPARE(marked, (QStringList{u"res/extra/a.txt changed"_qs, u"res/extra/b.txt changed"_qs,
                                      u"res/extra/d.txt new"_qs}));
        QVERIFY(marks.Of(FindPath(main, {u"res"_qs, u"extra"_qs})) & HoldsChanges);

        // The report: the three and the removed one, with their sizes.
        QTest::mouseClick(main.findChild<QPushButton *>(u"Btn_Changes"_qs), Qt::LeftButton);
        // The report window belongs to the main window and is shown by the click just before.
        QVERIFY(main.F_Changes->isVisible());
        QStringList reported;
        for (const ChangedFile &file : main.F_Changes->Difference().files)
            reported.append(QString::number(int(file.change)) + u' ' + QString::number(file.size) + u' ' + file.path);
        // Change, size and path, in path order: 0 is new, 1 changed, 2 removed. a.txt has its new
        // size, 16, while c.txt, gone from the package, is given with its old size, 7. These paths
        // have no res in front, unlike those in the tree.
        QCOMPARE(reported, (QStringList{u"1 16 extra/a.txt"_qs, u"1 7 extra/b.txt"_qs, u"2 7 extra/c.txt"_qs,
                                        u"0 5 extra/d.txt"_qs}));

        // The command fills the list, and the unpack writes exactly the three files.
        QTest::mouseClick(main.F_Changes->findChild<QPushButton *>(u"Btn_AddChanged"_qs), Qt::LeftButton);
        // The unchanged same.txt lies in the same folder, so the files are named one by one and
        // not as extra\*.*. The removed c.txt gets no entry, as there is nothing to unpack.
        QCOMPARE(list->Entries().Entries(),
                 (QStringList{u"res\\extra\\a.txt"_qs, u"res\\extra\\b.txt"_qs, u"res\\extra\\d.txt"_qs}));
        UnpackDir = folder->File(u"out"_qs);
        QTest::mouseClick(main.findChild<QPushButton *>(u"Btn_Unpack"_qs), Qt::LeftButton);
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join(u'\n')));
        QCOMPARE(FilesBelow(UnpackDir),
                 (QStringList{u"res/extra/a.txt"_qs, u"res/extra/b.txt"_qs, u"res/extra/d.txt"_qs}));
        // The new contents prove that the files come from the replaced package and not from the
        // first one.
        QCOMPARE(ProgramFolder::ReadFile(UnpackDir + u"/res/extra/a.txt"_qs), QByteArray("second a, longer"));
        QCOMPARE(ProgramFolder::ReadFile(UnpackDir + u"/res/extra/d.txt"_qs), QByteArray("new d"));
    }

    void programCarriesItsVersion()
    {
#ifdef Q_OS_WIN
        const QString suffix = u".exe"_qs;
#else
        const QString suffix;
#endif
        // The version is read from the program files in the build folder, not from the running
        // test. The expected text has to be changed together with the program's version.
        QCOMPARE(VersionResource::FileVersion(binDir + u"/zelq-unpacker-gui"_qs + suffix), u"1.0.4.40"_qs);
        // The unpacker is expected to carry no version, which is reported as an empty string.
        QCOMPARE(VersionResource::FileVersion(binDir + u"/zelqunpack"_qs + suffix), QString());
    }

    void unpackerErrorIsShown()
    {
        TF_Main &main = Start();
        PackDir = folder->File(u"empty"_qs);
        // The folder exists but holds no packages, so the error comes from the unpacker's run on
        // an empty folder.
        QDir().mkpath(PackDir);
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);
        // The count is checked first: QCOMPARE leaves the test when it fails, so the first message
        // is not read from an empty list.
        QCOMPARE(prompts->messages.size(), 1);
        QVERIFY2(prompts->messages[0].startsWith(u"[ERROR] "_qs), qPrintable(prompts->messages[0]));
    }
};

// The tests use widgets, so this main creates a full QApplication. The moc file follows because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
