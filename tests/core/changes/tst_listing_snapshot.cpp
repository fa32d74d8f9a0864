// The long listing's part in "Load contents": taking the snapshot from the listing file, and
// comparing it with the previous load's.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "content_tree_fixture.h"
#include "core/changes/listing_snapshot.h"

using namespace zelq;
using namespace zelq::test;

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

class TestListingSnapshot : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString File(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { Collation::SetLocale("C"); }

    // A long listing leaves its short listing in the file, which loads like -l's output.
    void longListingLeavesItsShortListing()
    {
        const QString contents = File(u"contents"_qs);
        WriteFile(contents, "\xEF\xBB\xBF"
                            "5\t00000001\tgui/a.xml\r\n"
                            "0\t00000000\t\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.map\r\n"
                            "7\tdeadbeef\tgui/sub/b.xml\r\n");
        const std::optional<PackageSnapshot> snapshot = TakeLongListing(contents);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->Count(), 3);
        QCOMPARE(snapshot->Entries()[2].crc, 0xDEADBEEFu);
        QCOMPARE(ReadFile(contents),
                 QByteArray("\xEF\xBB\xBFgui/a.xml\r\n\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.map\r\n"
                            "gui/sub/b.xml\r\n"));
        SilentProgress progress;
        const Result<std::optional<Listing>> read = ReadListing(contents, progress);
        QVERIFY(read.Ok() && read.Value());
        QCOMPARE(read.Value()->lines.size(), std::size_t(3));
        QCOMPARE(read.Value()->Line(1).toString(), u"карта.map"_qs);
    }

    // Whatever is not a long listing goes, and the load runs the short listing instead.
    void anythingElseIsDropped_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("short listing") << QByteArray("gui/a.xml\r\ngui/b.xml\r\n");
        QTest::newRow("usage text") << QByteArray("usage: zelqunpack -l|-x <folder>\r\n");
        QTest::newRow("error") << QByteArray("[ERROR] no packages in the folder\r\n");
        QTest::newRow("nothing") << QByteArray();
    }
    void anythingElseIsDropped()
    {
        QFETCH(QByteArray, output);
        const QString contents = File(u"contents"_qs);
        WriteFile(contents, output);
        QVERIFY(!TakeLongListing(contents));
        QVERIFY(!QFile::exists(contents));
        QVERIFY(!TakeLongListing(File(u"never written"_qs)));
    }

    // The first load has no baseline; the next compares with what the first saved, and saves
    // its own snapshot for the one after.
    void comparesWithThePreviousLoad()
    {
        const QString saved = File(u"program.snapshot"_qs);
        QFile::remove(saved);
        const PackageSnapshot first({{5, 1, u"gui/a.xml"_qs}, {6, 2, u"gui/b.xml"_qs}, {7, 3, u"old.txt"_qs}});
        const ContentTree firstTree = TreeOf({u"gui/a.xml"_qs, u"gui/b.xml"_qs, u"old.txt"_qs});
        const LoadedChanges none = CompareWithBaseline(saved, first, firstTree);
        QVERIFY(!none.compared);
        QVERIFY(none.marks.IsEmpty());
        QVERIFY(QFile::exists(saved));

        const PackageSnapshot second({{5, 1, u"gui/a.xml"_qs}, {9, 4, u"gui/b.xml"_qs}, {1, 5, u"new.txt"_qs}});
        const ContentTree secondTree = TreeOf({u"gui/a.xml"_qs, u"gui/b.xml"_qs, u"new.txt"_qs});
        const LoadedChanges changes = CompareWithBaseline(saved, second, secondTree);
        QVERIFY(changes.compared);
        QStringList seen;
        for (const ChangedFile &file : changes.difference.files)
            seen.append(QString::number(int(file.change)) + u' ' + file.path);
        QCOMPARE(seen, (QStringList{u"1 gui/b.xml"_qs, u"0 new.txt"_qs, u"2 old.txt"_qs}));
        QCOMPARE(changes.marks.Of(NodeAtPath(secondTree, u"res/gui/b.xml"_qs)), quint8(ChangedContent));
        QCOMPARE(changes.marks.Of(NodeAtPath(secondTree, u"res/new.txt"_qs)), quint8(NewFile));
        QCOMPARE(changes.marks.Of(NodeAtPath(secondTree, u"res/gui/a.xml"_qs)), quint8(NoChange));

        // The same packages again: compared, nothing changed.
        const LoadedChanges same = CompareWithBaseline(saved, second, secondTree);
        QVERIFY(same.compared);
        QVERIFY(same.difference.IsEmpty());
        QVERIFY(same.marks.IsEmpty());
    }

    // A baseline that can't be read compares nothing and is replaced by the current snapshot.
    void unreadableBaselineIsReplaced()
    {
        const QString saved = File(u"broken.snapshot"_qs);
        WriteFile(saved, "this is no snapshot\r\n");
        const PackageSnapshot current({{5, 1, u"a"_qs}});
        const LoadedChanges changes = CompareWithBaseline(saved, current, TreeOf({u"a"_qs}));
        QVERIFY(!changes.compared);
        const Result<PackageSnapshot> reloaded = PackageSnapshot::Load(saved);
        QVERIFY(reloaded.Ok());
        QCOMPARE(reloaded.Value().Count(), 1);
    }
};

QTEST_MAIN(TestListingSnapshot)
#include "tst_listing_snapshot.moc"
