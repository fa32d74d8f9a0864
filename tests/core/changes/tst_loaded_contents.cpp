// The contents a load left and what changed since the load before: the baseline kept between
// loads, the marks in the tree, the difference and the unpack list of the changes.
#include <QFile>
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

// A load as "Load contents" ends one: the tree in the model, then the snapshot it came from.
void LoadLongListing(LoadedContents &contents, const PackageSnapshot &snapshot)
{
    contents.Model().SetTree(TreeOf(snapshot));
    contents.TakeLoad(snapshot);
}

// A load from the short listing: the same tree, but no snapshot.
void LoadShortListing(LoadedContents &contents, const PackageSnapshot &snapshot)
{
    contents.Model().SetTree(TreeOf(snapshot));
    contents.TakeLoad(std::nullopt);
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
    QString BaselineFile() const { return dir.filePath(u"program.snapshot"_qs); }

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
    void init() { QFile::remove(BaselineFile()); }

    // The first load has nothing to compare with: it only keeps its snapshot as the baseline.
    void firstLoadComparesNothing()
    {
        LoadedContents contents(BaselineFile());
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
        LoadedContents contents(BaselineFile());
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

        // The same packages again: compared, and nothing changed.
        LoadLongListing(contents, Second());
        QVERIFY(contents.Compared());
        QVERIFY(contents.Difference().IsEmpty());
        QVERIFY(contents.Model().Marks().IsEmpty());
        QVERIFY(contents.ChangedFilesList().isEmpty());
    }

    // A short listing has no snapshot: the comparison and the snapshot go, and the baseline
    // stays for the next load with a long listing.
    void shortListingDropsTheComparison()
    {
        LoadedContents contents(BaselineFile());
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
        LoadedContents contents(BaselineFile());
        LoadLongListing(contents, First());
        VerifyNothingCompared(contents);
        const Result<PackageSnapshot> reloaded = PackageSnapshot::Load(BaselineFile());
        QVERIFY(reloaded.Ok());
        QCOMPARE(reloaded.Value().Count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestLoadedContents)
#include "tst_loaded_contents.moc"
