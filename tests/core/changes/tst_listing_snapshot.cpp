// The long listing's part in "Load contents": taking the snapshot from the listing file.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/changes/listing_snapshot.h"
#include "core/tree/listing_loader.h"
#include "file_bytes.h"

using namespace zelq;
using zelq::test::ReadFile;
using zelq::test::WriteFile;

// Both tests use the same file name in one temporary folder, so each must write the file before it
// reads it.
class TestListingSnapshot : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString File(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    // A long listing leaves its short listing in the file, which loads like -l's output.
    void longListingLeavesItsShortListing()
    {
        const QString contents = File(u"contents"_qs);
        // The literal is split after the byte order mark because a hex escape takes every hex
        // digit that follows: "\xBF5" would be read as one character.
        WriteFile(contents, "\xEF\xBB\xBF"
                            "5\t00000001\tgui/a.xml\r\n"
                            "0\t00000000\t\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.map\r\n"
                            "7\tdeadbeef\tgui/sub/b.xml\r\n");
        const std::optional<PackageSnapshot> snapshot = TakeLongListing(contents);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->Count(), 3);
        // The third entry is the third line, so the listing's order is kept and not sorted by
        // path.
        QCOMPARE(snapshot->Entries()[2].crc, 0xDEADBEEFu);
        // Only the size and CRC-32 columns are gone; the byte order mark and the line ends stay.
        QCOMPARE(ReadFile(contents),
                 QByteArray("\xEF\xBB\xBFgui/a.xml\r\n\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.map\r\n"
                            "gui/sub/b.xml\r\n"));
        SilentProgress progress;
        const Result<std::optional<Listing>> read = ReadListing(contents, progress);
        // A read can fail or give no listing; both are ruled out before the value is used below.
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
        // Empty output is no long listing either, rather than one with no entries.
        QTest::newRow("nothing") << QByteArray();
    }
    void anythingElseIsDropped()
    {
        QFETCH(QByteArray, output);
        const QString contents = File(u"contents"_qs);
        QVERIFY(WriteFile(contents, output));
        QVERIFY(!TakeLongListing(contents));
        QVERIFY(!QFile::exists(contents));
        // A file that doesn't exist gives no snapshot, just like one with the wrong contents.
        QVERIFY(!TakeLongListing(File(u"never written"_qs)));
    }
};

QTEST_MAIN(TestListingSnapshot)
#include "tst_listing_snapshot.moc"
