#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/changes/package_snapshot.h"
#include "snapshot_fixtures.h"

using namespace zelq;
using namespace snapshot_fixtures;

namespace {

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The failure's text, for a test's message; empty when there is none.
template <typename T>
QString ErrorOf(const Result<T> &result)
{
    return result.Ok() ? QString() : result.Error();
}

QStringList Described(const PackageSnapshot &snapshot)
{
    QStringList described;
    for (const SnapshotEntry &entry : snapshot.Entries())
        described << QStringLiteral("%1 %2 %3").arg(entry.size).arg(entry.crc, 0, 16).arg(entry.path);
    return described;
}

} // namespace

class TestPackageSnapshot : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    QString File(const char *name) const { return work_.filePath(QLatin1String(name)); }

private Q_SLOTS:
    // The unpacker's long listing: UTF-8 with its mark, CR LF; entries in listing order, a
    // path listed twice kept twice.
    void readsLongListing()
    {
        QVERIFY(WriteBytes(File("long"),
                           "\xEF\xBB\xBF"
                           "1234\t0000abcd\tgui/icon.png\r\n"
                           "0\tffffffff\ttext/ru/\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0.txt\r\n"
                           "18446744073709551615\t0123ABCD\tgui/a b\tc.png\r\n"
                           "1234\t0000abcd\tgui/icon.png\r\n"));
        const Result<PackageSnapshot> snapshot = PackageSnapshot::FromLongListing(File("long"));
        QVERIFY2(snapshot.Ok(), qPrintable(ErrorOf(snapshot)));
        QCOMPARE(
            Described(snapshot.Value()),
            (QStringList{QStringLiteral("1234 abcd gui/icon.png"), QStringLiteral("0 ffffffff text/ru/Справка.txt"),
                         QStringLiteral("18446744073709551615 123abcd gui/a b\tc.png"),
                         QStringLiteral("1234 abcd gui/icon.png")}));
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loadsAsSaved");
        QTest::addColumn<QString>("said");
        const QByteArray good = "\xEF\xBB\xBF"
                                "5\t0000abcd\tgui/a.png\r\n";
        QTest::newRow("short listing") << QByteArray("\xEF\xBB\xBFgui/a.png\r\n") << false << QStringLiteral("Line 1");
        QTest::newRow("no lines") << QByteArray("\xEF\xBB\xBF") << true << QStringLiteral("no lines");
        QTest::newRow("empty file") << QByteArray() << true << QStringLiteral("no lines");
        QTest::newRow("error line") << QByteArray("\xEF\xBB\xBF[ERROR] no packages (*.pkg) in /p\r\n") << false
                                    << QStringLiteral("[ERROR] no packages (*.pkg) in /p");
        QTest::newRow("seven hex digits") << good + "5\t000abcd\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("nine hex digits") << good + "5\t000abcdef\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("not hex") << good + "5\t0000abcg\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("no size") << good + "\t0000abcd\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("negative size") << good + "-5\t0000abcd\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("size too large") << good + "18446744073709551616\t0000abcd\tgui/b.png\r\n"
                                        << false << QStringLiteral("Line 2");
        QTest::newRow("blanks, not tabs") << good + "5 0000abcd gui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("no path") << good + "5\t0000abcd\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("empty line") << good + "\r\n" + good.mid(3) << false << QStringLiteral("Line 2");
        QTest::newRow("cut short") << good + "5\t0000" << false << QStringLiteral("Line 2");
    }

    // A listing that is not wholly of the long form is refused, naming the first bad line, so
    // the caller falls back to the short listing; a saved snapshot of no files loads.
    void malformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, loadsAsSaved);
        QFETCH(QString, said);
        QVERIFY(WriteBytes(File("bad"), text));
        const Result<PackageSnapshot> listing = PackageSnapshot::FromLongListing(File("bad"));
        QVERIFY(!listing.Ok());
        QVERIFY2(listing.Error().contains(said), qPrintable(ErrorOf(listing)));
        const Result<PackageSnapshot> saved = PackageSnapshot::Load(File("bad"));
        QCOMPARE(saved.Ok(), loadsAsSaved);
        if (loadsAsSaved)
            QVERIFY(saved.Value().IsEmpty());
    }

    // The caller is asked along the way whether to go on, and can stop a long read.
    void stopsWhenAsked()
    {
        QByteArray text = "\xEF\xBB\xBF";
        for (int i = 0; i < 10000; ++i)
            text += QByteArray::number(i) + "\t0000abcd\tgui/f" + QByteArray::number(i) + ".png\r\n";
        QVERIFY(WriteBytes(File("long listing"), text));
        int asked = 0;
        const Result<PackageSnapshot> whole = PackageSnapshot::FromLongListing(File("long listing"), [&] {
            ++asked;
            return true;
        });
        QVERIFY(whole.Ok());
        QCOMPARE(whole.Value().Count(), 10000);
        QVERIFY(asked >= 2);
        const Result<PackageSnapshot> stopped = PackageSnapshot::Load(File("long listing"), [] { return false; });
        QVERIFY(!stopped.Ok());
        QVERIFY2(stopped.Error().contains(QStringLiteral("stopped")), qPrintable(ErrorOf(stopped)));
    }

    void missingFile()
    {
        const Result<PackageSnapshot> snapshot = PackageSnapshot::Load(File("nowhere"));
        QVERIFY(!snapshot.Ok());
        QVERIFY2(snapshot.Error().contains(File("nowhere")), qPrintable(ErrorOf(snapshot)));
    }

    void saveAndLoad_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("none") << QStringList();
        QTest::newRow("extremes") << QStringList{QStringLiteral("0 0 a.txt"),
                                                 QStringLiteral("18446744073709551615 ffffffff gui/b c.png")};
        QTest::newRow("non-ASCII, repeated")
            << QStringList{QStringLiteral("7 12345678 text/ru/Справка.txt"), QStringLiteral("9 9 \U0001F3AE/x.png"),
                           QStringLiteral("7 12345678 text/ru/Справка.txt")};
    }

    // Saved in the long listing's own form and read back as it was; a second save replaces
    // the first whole.
    void saveAndLoad()
    {
        QFETCH(QStringList, entries);
        const QString file = File("saved.snapshot");
        QVERIFY(SnapshotOf({QStringLiteral("old/file/with/a/long/name.txt")}).Save(file).Ok());
        const PackageSnapshot snapshot = Snapshot(entries);
        const Result<> saved = snapshot.Save(file);
        QVERIFY2(saved.Ok(), qPrintable(ErrorOf(saved)));
        const QByteArray bytes = ReadBytes(file);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count("\r\n"), entries.size());
        const Result<PackageSnapshot> loaded = PackageSnapshot::Load(file);
        QVERIFY2(loaded.Ok(), qPrintable(ErrorOf(loaded)));
        QCOMPARE(Described(loaded.Value()), Described(snapshot));
        if (!entries.isEmpty())
            QCOMPARE(PackageSnapshot::FromLongListing(file).Ok(), true);
    }

    void savedBytes()
    {
        const QString file = File("exact.snapshot");
        QVERIFY(Snapshot({QStringLiteral("1234 abcd gui/icon.png")}).Save(file).Ok());
        QCOMPARE(ReadBytes(file), QByteArray("\xEF\xBB\xBF"
                                             "1234\t0000abcd\tgui/icon.png\r\n"));
    }

    void saveFailure()
    {
        const QString file = work_.filePath(QStringLiteral("no/such/folder/x.snapshot"));
        const Result<> saved = SnapshotOf({QStringLiteral("a")}).Save(file);
        QVERIFY(!saved.Ok());
        QVERIFY2(saved.Error().contains(QStringLiteral("x.snapshot")), qPrintable(ErrorOf(saved)));
    }

    // The short listing for the tree loader: the paths in listing order, one per line.
    void shortListing()
    {
        const Listing listing =
            SnapshotOf({QStringLiteral("b/x.png"), QStringLiteral("a.txt"), QStringLiteral("b/x.png")}).ShortListing();
        QCOMPARE(listing.lines.size(), std::size_t(3));
        QCOMPARE(listing.Line(0).toString(), QStringLiteral("b/x.png"));
        QCOMPARE(listing.Line(1).toString(), QStringLiteral("a.txt"));
        QCOMPARE(listing.Line(2).toString(), QStringLiteral("b/x.png"));
        QVERIFY(!ListingReportsError(listing));
    }

    void fileBesideTheExecutable()
    {
        QCOMPARE(PackageSnapshot::FileBeside(QStringLiteral("/opt/zelq/zelq-unpacker-gui")),
                 QStringLiteral("/opt/zelq/zelq-unpacker-gui.snapshot"));
        QCOMPARE(PackageSnapshot::FileBeside(QStringLiteral("C:\\Tools\\zelq-unpacker-gui.exe")),
                 QStringLiteral("C:\\Tools\\zelq-unpacker-gui.snapshot"));
    }
};

QTEST_APPLESS_MAIN(TestPackageSnapshot)
#include "tst_package_snapshot.moc"
