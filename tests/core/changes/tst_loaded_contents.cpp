// The contents a load left and what changed when the packages last changed: the baseline kept
// between loads for each packages folder, the difference kept with it, the marks in the tree
// and the unpack list of the changes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/changes/loaded_contents.h"
#include "core/text/collation.h"
#include "snapshot_fixtures.h"

using namespace zelq;
using namespace snapshot_fixtures;

namespace {

PackageSnapshot First() { return Snapshot({u"5 1 gui/a.xml"_qs, u"6 2 gui/b.xml"_qs, u"7 3 old.txt"_qs}); }

// gui/b.xml changed, old.txt removed, new.txt and the folder maps new.
PackageSnapshot Second()
{
    return Snapshot(
        {u"5 1 gui/a.xml"_qs, u"9 4 gui/b.xml"_qs, u"1 5 new.txt"_qs, u"2 6 maps/x.map"_qs, u"3 7 maps/y.map"_qs});
}

// gui/a.xml changed since Second().
PackageSnapshot Third()
{
    return Snapshot(
        {u"6 8 gui/a.xml"_qs, u"9 4 gui/b.xml"_qs, u"1 5 new.txt"_qs, u"2 6 maps/x.map"_qs, u"3 7 maps/y.map"_qs});
}

QString FolderA() { return QDir::temp().filePath(u"packs A"_qs); }
QString FolderB() { return QDir::temp().filePath(u"packs B"_qs); }

// A load as "Load contents" ends one: the tree in the model, then the snapshot it came from.
void LoadLongListing(LoadedContents &contents, const PackageSnapshot &snapshot, const QString &folder = FolderA())
{
    contents.Model().SetTree(TreeOf(snapshot));
    contents.TakeLoad(snapshot, folder);
}

// A load from the short listing: the same tree, but no snapshot.
void LoadShortListing(LoadedContents &contents, const PackageSnapshot &snapshot)
{
    contents.Model().SetTree(TreeOf(snapshot));
    contents.TakeLoad(std::nullopt, FolderA());
}

QStringList Described(const SnapshotDifference &difference)
{
    static const QString kChanges[] = {u"new"_qs, u"changed"_qs, u"removed"_qs};
    QStringList described;
    for (const ChangedFile &file : difference.files)
        described.append(kChanges[int(file.change)] + u' ' + file.path);
    return described;
}

} // namespace

class TestLoadedContents : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString Program() const { return dir.filePath(u"zelq-unpacker-gui"_qs); }
    QString BaselineFile(const QString &folder = FolderA()) const
    {
        return PackageSnapshot::FileBeside(Program(), folder);
    }
    QStringList SnapshotFiles() const { return QDir(dir.path()).entryList({u"*.snapshot"_qs}, QDir::Files); }

    static quint8 MarkOf(LoadedContents &contents, const QString &path)
    {
        return contents.Model().Marks().Of(NodeAt(contents.Tree(), path));
    }

    static void VerifyNothingCompared(LoadedContents &contents)
    {
        QVERIFY(!contents.Compared());
        QVERIFY(contents.Difference().IsEmpty());
        QVERIFY(contents.Model().Marks().IsEmpty());
        QVERIFY(contents.ChangedFilesList().isEmpty());
    }

private Q_SLOTS:
    void initTestCase() { Collation::SetLocale("C"); }
    void init()
    {
        for (const QString &file : SnapshotFiles())
            QVERIFY(QFile::remove(dir.filePath(file)));
    }

    // The first load has nothing to compare with: it only keeps its snapshot as the baseline.
    void firstLoadComparesNothing()
    {
        LoadedContents contents(Program());
        LoadLongListing(contents, First());
        VerifyNothingCompared(contents);
        QCOMPARE(contents.Snapshot()->Count(), 3);
        const Result<PackageSnapshot> kept = PackageSnapshot::Load(BaselineFile());
        QVERIFY(kept.Ok());
        QCOMPARE(kept.Value().Count(), 3);
    }

    // The next load compares with what the first kept, marks its new and changed files, and
    // keeps its own snapshot for the load after it.
    void nextLoadMarksTheChanges()
    {
        LoadedContents contents(Program());
        LoadLongListing(contents, First());
        LoadLongListing(contents, Second());

        QVERIFY(contents.Compared());
        QCOMPARE(Described(contents.Difference()),
                 (QStringList{u"changed gui/b.xml"_qs, u"new maps/x.map"_qs, u"new maps/y.map"_qs, u"new new.txt"_qs,
                              u"removed old.txt"_qs}));
        QCOMPARE(MarkOf(contents, u"gui/b.xml"_qs), quint8(ChangedContent));
        QCOMPARE(MarkOf(contents, u"new.txt"_qs), quint8(NewFile));
        QCOMPARE(MarkOf(contents, u"gui/a.xml"_qs), quint8(NoChange));
        QCOMPARE(MarkOf(contents, u"gui"_qs), quint8(HoldsChanges));
        // A folder of nothing but new files is one entry.
        QCOMPARE(contents.ChangedFilesList(),
                 (QStringList{u"res\\gui\\b.xml"_qs, u"res\\maps\\*.*"_qs, u"res\\new.txt"_qs}));
    }

    // A load that finds nothing new, in this run or the next, goes on showing the difference
    // found when the packages last changed, and when it was found, until they change again.
    void loadsWithoutChangesKeepTheLastDifference()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QStringList shown;
        QDateTime found;
        {
            LoadedContents contents(Program());
            LoadLongListing(contents, First());
            QVERIFY(!contents.DifferenceFound().isValid());
            LoadLongListing(contents, Second());
            shown = Described(contents.Difference());
            found = contents.DifferenceFound();
            QVERIFY(found >= before && found <= QDateTime::currentDateTimeUtc());
            LoadLongListing(contents, Second());
            QCOMPARE(Described(contents.Difference()), shown);
            QCOMPARE(contents.DifferenceFound(), found);
        }
        LoadedContents restarted(Program());
        LoadLongListing(restarted, Second());
        QVERIFY(restarted.Compared());
        QCOMPARE(Described(restarted.Difference()), shown);
        QCOMPARE(restarted.DifferenceFound(), found);
        QCOMPARE(MarkOf(restarted, u"gui/b.xml"_qs), quint8(ChangedContent));
        QCOMPARE(MarkOf(restarted, u"new.txt"_qs), quint8(NewFile));
        QCOMPARE(restarted.ChangedFilesList(),
                 (QStringList{u"res\\gui\\b.xml"_qs, u"res\\maps\\*.*"_qs, u"res\\new.txt"_qs}));

        // A new difference replaces the kept one.
        LoadLongListing(restarted, Third());
        QCOMPARE(Described(restarted.Difference()), QStringList{u"changed gui/a.xml"_qs});
        QCOMPARE(MarkOf(restarted, u"gui/b.xml"_qs), quint8(NoChange));
        QCOMPARE(MarkOf(restarted, u"gui/a.xml"_qs), quint8(ChangedContent));
    }

    // Clearing forgets the difference, in this run and the next, until the packages change.
    void clearingForgetsTheDifference()
    {
        LoadedContents contents(Program());
        LoadLongListing(contents, First());
        LoadLongListing(contents, Second());
        const Result<> cleared = contents.ClearChanges();
        QVERIFY2(cleared.Ok(), qPrintable(cleared.Ok() ? QString() : cleared.Error()));
        QVERIFY(contents.Compared());
        QVERIFY(contents.Difference().IsEmpty());
        QVERIFY(!contents.DifferenceFound().isValid());
        QVERIFY(contents.Model().Marks().IsEmpty());
        QVERIFY(contents.ChangedFilesList().isEmpty());

        LoadedContents restarted(Program());
        LoadLongListing(restarted, Second());
        QVERIFY(restarted.Compared());
        QVERIFY(restarted.Difference().IsEmpty());
        LoadLongListing(restarted, Third());
        QCOMPARE(Described(restarted.Difference()), QStringList{u"changed gui/a.xml"_qs});
    }

    // Each packages folder is compared with its own baseline: a load of another folder finds
    // none the first time and shows nothing as changed; coming back finds the first folder's
    // baseline and its difference as they were.
    void eachFolderHasItsOwnBaseline()
    {
        LoadedContents contents(Program());
        LoadLongListing(contents, First(), FolderA());
        LoadLongListing(contents, Second(), FolderA());
        const QStringList update = Described(contents.Difference());

        const PackageSnapshot onlyOne = Snapshot({u"5 1 gui/a.xml"_qs});
        LoadLongListing(contents, onlyOne, FolderB());
        VerifyNothingCompared(contents);

        LoadLongListing(contents, Second(), FolderA());
        QVERIFY(contents.Compared());
        QCOMPARE(Described(contents.Difference()), update);
        QCOMPARE(MarkOf(contents, u"gui/a.xml"_qs), quint8(NoChange));
        QCOMPARE(MarkOf(contents, u"gui/b.xml"_qs), quint8(ChangedContent));

        LoadLongListing(contents, First(), FolderB());
        QCOMPARE(Described(contents.Difference()), (QStringList{u"new gui/b.xml"_qs, u"new old.txt"_qs}));
        QCOMPARE(SnapshotFiles().size(), 2);
    }

    // A file under a folder's name that holds another folder's snapshot is not its baseline.
    void anotherFoldersSnapshotIsNoBaseline()
    {
        LoadedContents contents(Program());
        LoadLongListing(contents, First(), FolderB());
        QVERIFY(QFile::copy(BaselineFile(FolderB()), BaselineFile(FolderA())));
        LoadLongListing(contents, Second(), FolderA());
        VerifyNothingCompared(contents);
    }

    // The one snapshot file of the first form, which served whatever folder was loaded, is the
    // baseline of the next folder loaded; that folder's own file then takes its place.
    void sharedFileOfTheFirstFormIsTakenOver()
    {
        QFile shared(PackageSnapshot::SharedFileBeside(Program()));
        QVERIFY(shared.open(QIODevice::WriteOnly));
        shared.write(QByteArray("\xEF\xBB\xBF") + First().LongListingLines());
        shared.close();
        LoadedContents contents(Program());
        LoadLongListing(contents, Second(), FolderA());
        QVERIFY(contents.Compared());
        QCOMPARE(Described(contents.Difference()).size(), 5);
        QVERIFY(!shared.exists());
        QCOMPARE(SnapshotFiles(), QStringList{QFileInfo(BaselineFile(FolderA())).fileName()});
    }

    // The snapshots of the most recently loaded folders stay beside the program, no more.
    void keepsTheSnapshotsOfAFewFolders()
    {
        LoadedContents contents(Program());
        for (int folder = 0; folder <= LoadedContents::kKeptFolders; ++folder)
            LoadLongListing(contents, First(), QDir::temp().filePath(QStringLiteral("packs %1").arg(folder)));
        QCOMPARE(SnapshotFiles().size(), LoadedContents::kKeptFolders);
        QVERIFY(QFile::exists(
            BaselineFile(QDir::temp().filePath(QStringLiteral("packs %1").arg(LoadedContents::kKeptFolders)))));
    }

    // A short listing has no snapshot: the comparison and the snapshot go, and the baseline
    // stays for the next load with a long listing.
    void shortListingDropsTheComparison()
    {
        LoadedContents contents(Program());
        LoadLongListing(contents, First());
        LoadLongListing(contents, Second());
        LoadShortListing(contents, First());

        VerifyNothingCompared(contents);
        QVERIFY(!contents.Snapshot());

        LoadLongListing(contents, First());
        QCOMPARE(Described(contents.Difference()),
                 (QStringList{u"changed gui/b.xml"_qs, u"removed maps/x.map"_qs, u"removed maps/y.map"_qs,
                              u"removed new.txt"_qs, u"new old.txt"_qs}));
    }

    // A baseline that can't be read compares nothing and is replaced by the current snapshot.
    void unreadableBaselineIsReplaced()
    {
        QFile broken(BaselineFile());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("this is no snapshot\r\n");
        broken.close();
        LoadedContents contents(Program());
        LoadLongListing(contents, First());
        VerifyNothingCompared(contents);
        const Result<PackageSnapshot> reloaded = PackageSnapshot::Load(BaselineFile());
        QVERIFY(reloaded.Ok());
        QCOMPARE(reloaded.Value().Count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestLoadedContents)
#include "tst_loaded_contents.moc"
