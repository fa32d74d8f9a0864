/*
 * Exercises a packages snapshot, a list of files with size, CRC-32 and path, from reading the
 * unpacker's long listing to saving, loading and naming snapshot files. Fixtures given as short
 * text lines are turned into snapshots and back by the helpers, so expected and found values
 * compare as string lists. Saved bytes are cut or altered, written to a temporary folder and
 * loaded again to see that the reader refuses them. That folder is shared by the tests, which
 * overwrite the same names from row to row, so each test writes its input before reading it.
 */
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "core/changes/package_snapshot.h"
#include "core/merge/brx_getcrc32.h"
#include "snapshot_fixtures.h"

using namespace zelq;
using namespace snapshot_fixtures;

namespace {

// Opens without text mode, so the CR LF in the test data reaches the disk unchanged, and replaces
// what the file held. A short write counts as failure.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives the same empty array as an empty file, so callers must compare
// or check the bytes.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The failure's text, for a test's message; empty when there is none.
template <typename T>
QString ErrorOf(const Result<T> &result)
{
    // Error() is asked only of a failed result, which lets the messages below be built even when
    // the check passes.
    return result.Ok() ? QString() : result.Error();
}

// One "<size> <crc> <path>" text per entry. The CRC-32 is lower-case hex without leading zeros, so
// 0123ABCD in a file is compared as 123abcd.
QStringList Described(const PackageSnapshot &snapshot)
{
    QStringList described;
    for (const SnapshotEntry &entry : snapshot.Entries())
        described << QStringLiteral("%1 %2 %3").arg(entry.size).arg(entry.crc, 0, 16).arg(entry.path);
    return described;
}

// The inverse of Difference() below: what it returns can be compared with the strings a test
// started from.
QStringList Described(const SnapshotDifference &difference)
{
    // Indexed by the value of FileChange, so the words must stay in the order of New, Changed,
    // Removed.
    static const QString kChanges[] = {u"new"_qs, u"changed"_qs, u"removed"_qs};
    QStringList described;
    for (const ChangedFile &file : difference.files)
        described << kChanges[int(file.change)] + u' ' + QString::number(file.size) + u' ' + file.path;
    return described;
}

// "<new|changed|removed> <size> <path>" per changed file.
SnapshotDifference Difference(const QStringList &changes)
{
    // The position of a word here becomes the FileChange value, so the order must match the
    // enumeration and the table in Described().
    static const QStringList kChanges{u"new"_qs, u"changed"_qs, u"removed"_qs};
    SnapshotDifference difference;
    for (const QString &change : changes) {
        // The path may hold blanks: "changed 8 gui/b c.png" splits into four fields, and the last
        // two are joined again to "gui/b c.png".
        const QStringList fields = change.split(u' ');
        difference.files.push_back(
            {FileChange(kChanges.indexOf(fields[0])), fields[1].toULongLong(), fields.mid(2).join(u' ')});
    }
    return difference;
}

// UpdateCRC32 works on the running value, so the start with all bits set and the final complement
// are done here. The tests use it to compute the closing line's check on their own instead of
// taking it from Save().
quint32 Crc32(const QByteArray &bytes)
{
    return ~UpdateCRC32(0xFFFFFFFFu, bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data first fills the table of
// rows for the test of the same name.
class TestPackageSnapshot : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    // Takes the name as Latin-1; names beyond that go through the overload below.
    QString File(const char *name) const { return work_.filePath(QLatin1String(name)); }
    QString File(const QString &name) const { return work_.filePath(name); }

    // The bytes of a saved snapshot of two files, with a change kept.
    QByteArray SavedFixture() const
    {
        // These sizes, CRCs and paths are the landmarks that the torn and altered tests search
        // for. Change them only together with those tables.
        PackageSnapshot snapshot = Snapshot({u"5 abcd gui/a.png"_qs, u"7 1234 gui/b.png"_qs});
        snapshot.SetPackagesFolder(u"/packs/A"_qs);
        // The time is the current one, so the bytes differ between calls. Tests must find places
        // in them by searching, not by comparing whole fixtures. The one change makes the file
        // five lines long before its closing line: header, two entries, the #changes line and the
        // change.
        snapshot.SetLastChanges({QDateTime::currentDateTimeUtc(), Difference({u"changed 7 gui/b.png"_qs})});
        const QString file = File("fixture.snapshot");
        // A failed save yields no bytes, which then fails the check of the cut in
        // tornSnapshotIsRefused().
        return snapshot.Save(file).Ok() ? ReadBytes(file) : QByteArray();
    }

private Q_SLOTS:
    // The unpacker's long listing: UTF-8 with its mark, CR LF; entries in listing order, a
    // path listed twice kept twice.
    void readsLongListing()
    {
        // The mark stands in a literal of its own, since a hex escape would otherwise swallow the
        // digits that follow it. The third line has the largest 64-bit size, upper-case hex digits
        // and a tab inside the path: only the first two tabs separate fields.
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
        // Whether Load() takes the same text as a saved snapshot; each row says no.
        QTest::addColumn<bool>("loadsAsSaved");
        // Text that the listing's error must contain.
        QTest::addColumn<QString>("said");
        const QByteArray good = "\xEF\xBB\xBF"
                                "5\t0000abcd\tgui/a.png\r\n";
        QTest::newRow("short listing") << QByteArray("\xEF\xBB\xBFgui/a.png\r\n") << false << QStringLiteral("Line 1");
        QTest::newRow("no lines") << QByteArray("\xEF\xBB\xBF") << false << QStringLiteral("no lines");
        QTest::newRow("empty file") << QByteArray() << false << QStringLiteral("no lines");
        // The unpacker's own message takes the place of a line number, so that the user learns the
        // real cause.
        QTest::newRow("error line") << QByteArray("\xEF\xBB\xBF[ERROR] no packages (*.pkg) in /p\r\n") << false
                                    << QStringLiteral("[ERROR] no packages (*.pkg) in /p");
        // The CRC-32 field must have exactly eight hex digits; this row has one too few and the
        // next one too many.
        QTest::newRow("seven hex digits") << good + "5\t000abcd\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("nine hex digits") << good + "5\t000abcdef\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("not hex") << good + "5\t0000abcg\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("no size") << good + "\t0000abcd\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("negative size") << good + "-5\t0000abcd\tgui/b.png\r\n" << false << QStringLiteral("Line 2");
        // One more than the largest 64-bit value. It must be refused and not wrap round to 0.
        QTest::newRow("size too large") << good + "18446744073709551616\t0000abcd\tgui/b.png\r\n"
                                        << false << QStringLiteral("Line 2");
        QTest::newRow("blanks, not tabs") << good + "5 0000abcd gui/b.png\r\n" << false << QStringLiteral("Line 2");
        QTest::newRow("no path") << good + "5\t0000abcd\r\n" << false << QStringLiteral("Line 2");
        // An empty line is a fault, not the end of the list. The valid line after it is the first
        // one again, without the three bytes of its mark.
        QTest::newRow("empty line") << good + "\r\n" + good.mid(3) << false << QStringLiteral("Line 2");
        // The text stops within the CRC-32, with no line break, as an interrupted write would
        // leave it.
        QTest::newRow("cut short") << good + "5\t0000" << false << QStringLiteral("Line 2");
    }

    // A listing that is not wholly of the long form is refused, naming the first bad line, so
    // the caller falls back to the short listing. A file of the first form without lines is
    // refused too: it can't be told from one cut before its first line.
    void malformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, loadsAsSaved);
        QFETCH(QString, said);
        QVERIFY(WriteBytes(File("bad"), text));
        const Result<PackageSnapshot> listing = PackageSnapshot::FromLongListing(File("bad"));
        QVERIFY(!listing.Ok());
        QVERIFY2(listing.Error().contains(said), qPrintable(ErrorOf(listing)));
        // The same bytes are given to Load() as well, because it also reads files that are nothing
        // but long listing lines.
        const Result<PackageSnapshot> saved = PackageSnapshot::Load(File("bad"));
        QCOMPARE(saved.Ok(), loadsAsSaved);
        if (loadsAsSaved)
            QVERIFY(saved.Value().IsEmpty());
    }

    // The caller is asked along the way whether to go on, and can stop a long read.
    void stopsWhenAsked()
    {
        // Long enough that the reader has to ask more than once; the exact interval is left open.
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
        // A single question would not do: the caller must get the chance to stop while the reading
        // goes on.
        QVERIFY(asked >= 2);
        // Load() takes the same kind of callback. A stop must come back as an error, never as a
        // snapshot with only part of the entries.
        const Result<PackageSnapshot> stopped = PackageSnapshot::Load(File("long listing"), [] { return false; });
        QVERIFY(!stopped.Ok());
        QVERIFY2(stopped.Error().contains(QStringLiteral("stopped")), qPrintable(ErrorOf(stopped)));
    }

    void missingFile()
    {
        // The error has to name the file that could not be read.
        const Result<PackageSnapshot> snapshot = PackageSnapshot::Load(File("nowhere"));
        QVERIFY(!snapshot.Ok());
        QVERIFY2(snapshot.Error().contains(File("nowhere")), qPrintable(ErrorOf(snapshot)));
    }

    void saveAndLoad_data()
    {
        // Entries are "<size> <crc> <path>" and changes are in the form that Difference() reads.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("none") << QStringList() << QString() << QStringList();
        // The smallest and the largest values of both the size and the CRC-32, and a path with a
        // blank.
        QTest::newRow("extremes") << QStringList{QStringLiteral("0 0 a.txt"),
                                                 QStringLiteral("18446744073709551615 ffffffff gui/b c.png")}
                                  << QStringLiteral("/games/res_packages") << QStringList();
        // The emoji lies outside the Basic Multilingual Plane, so it takes two UTF-16 units and
        // four UTF-8 bytes. The repeated entry must come back twice and in its place.
        QTest::newRow("non-ASCII, repeated")
            << QStringList{QStringLiteral("7 12345678 text/ru/Справка.txt"), QStringLiteral("9 9 \U0001F3AE/x.png"),
                           QStringLiteral("7 12345678 text/ru/Справка.txt")}
            << QStringLiteral("C:\\Игры\\пакеты") << QStringList();
        QTest::newRow("changes kept") << QStringList{QStringLiteral("7 1 gui/a.png"), QStringLiteral("8 2 gui/b c.png")}
                                      << QStringLiteral("/games/res_packages")
                                      << QStringList{
                                             QStringLiteral("new 7 gui/a.png"), QStringLiteral("changed 8 gui/b c.png"),
                                             QStringLiteral("removed 18446744073709551615 text/ru/Справка.txt")};
        // The path itself reads like the start of a closing line and holds a tab. It must still be
        // read as a path, since it doesn't stand at the start of its line.
        QTest::newRow("changes of nothing left")
            << QStringList() << QStringLiteral("/p") << QStringList{QStringLiteral("removed 0 #end\t1")};
    }

    // Saved with its folder, its entries and the changes last found, and read back as it was;
    // a second save replaces the first whole.
    void saveAndLoad()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, folder);
        QFETCH(QStringList, changes);
        const QString file = File("saved.snapshot");
        // An earlier snapshot with a long path is put in the file first, so that anything left of
        // it would show after the second save.
        QVERIFY(SnapshotOf({QStringLiteral("old/file/with/a/long/name.txt")}).Save(file).Ok());
        PackageSnapshot snapshot = Snapshot(entries);
        snapshot.SetPackagesFolder(folder);
        // A fixed UTC time in whole seconds, so that it can be compared exactly after the round
        // trip through text.
        const QDateTime found(QDate(2026, 12, 15), QTime(5, 30, 12), QTimeZone::utc());
        snapshot.SetLastChanges({found, Difference(changes)});
        const Result<> saved = snapshot.Save(file);
        QVERIFY2(saved.Ok(), qPrintable(ErrorOf(saved)));
        // The header follows the mark directly and carries the number of the form.
        QVERIFY(ReadBytes(file).startsWith("\xEF\xBB\xBF#snapshot\t2\t"));
        const Result<PackageSnapshot> loaded = PackageSnapshot::Load(file);
        QVERIFY2(loaded.Ok(), qPrintable(ErrorOf(loaded)));
        QCOMPARE(Described(loaded.Value()), Described(snapshot));
        QCOMPARE(loaded.Value().PackagesFolder(), folder);
        QCOMPARE(Described(loaded.Value().LastChanges().difference), changes);
        // The time belongs to the changes: with none to keep, it isn't kept either and comes back
        // as a null QDateTime.
        QCOMPARE(loaded.Value().LastChanges().found, changes.isEmpty() ? QDateTime() : found);
    }

    // Pins the exact bytes, since files already on disk must stay readable. Without changes there
    // is no #changes line.
    void savedBytes()
    {
        const QString file = File("exact.snapshot");
        PackageSnapshot snapshot = Snapshot({QStringLiteral("1234 abcd gui/icon.png")});
        snapshot.SetPackagesFolder(QStringLiteral("/p"));
        QVERIFY(snapshot.Save(file).Ok());
        const QByteArray lines = "#snapshot\t2\t/p\r\n"
                                 "1234\t0000abcd\tgui/icon.png\r\n";
        // The check covers the lines from the header up to the closing line, line breaks included,
        // but not the mark. Leading zeros are put back because number() drops them.
        const QByteArray crc = QByteArray::number(Crc32(lines), 16).rightJustified(8, '0');
        // The 2 after #end counts the lines before it, here the header and one entry.
        QCOMPARE(ReadBytes(file), "\xEF\xBB\xBF" + lines + "#end\t2\t" + crc + "\r\n");
        // The entries as the unpacker's long listing writes them.
        QCOMPARE(snapshot.LongListingLines(), QByteArray("1234\t0000abcd\tgui/icon.png\r\n"));
    }

    // A snapshot cut anywhere, as a crash or a full disk may leave one written in place, is
    // refused: the first lines alone are no snapshot.
    void tornSnapshotIsRefused_data()
    {
        // The cut is made `plus` bytes after the first `landmark` (after the end for none).
        QTest::addColumn<QByteArray>("landmark");
        // A negative value cuts before the landmark or, with no landmark, before the end.
        QTest::addColumn<int>("plus");
        // The header starts after the three bytes of the mark, so three bytes back leaves an empty
        // file.
        QTest::newRow("nothing left") << QByteArray("#snapshot") << -3;
        QTest::newRow("the mark alone") << QByteArray("#snapshot") << 0;
        QTest::newRow("inside the header") << QByteArray("#snapshot") << 4;
        QTest::newRow("the header alone") << QByteArray("5\t0000abcd") << 0;
        QTest::newRow("inside an entry") << QByteArray("7\t00001234") << 5;
        // The path occurs in the entry and again in the change; the first is meant, and "gui/b" is
        // left of it.
        QTest::newRow("inside a path") << QByteArray("gui/b.png") << 5;
        // What is left is a header with complete entries, so only the missing closing line tells
        // that it was cut.
        QTest::newRow("the entries alone") << QByteArray("#changes") << 0;
        QTest::newRow("inside the changes") << QByteArray("changed\t") << 3;
        QTest::newRow("before the closing line") << QByteArray("#end") << 0;
        // Six bytes leave "#end", the tab and the count 5, but no check.
        QTest::newRow("inside the closing line") << QByteArray("#end") << 6;
        // Even a closing line whose count and check are both there is refused without its full CR
        // LF.
        QTest::newRow("without the last line break") << QByteArray() << -2;
        QTest::newRow("without the last line feed") << QByteArray() << -1;
    }

    void tornSnapshotIsRefused()
    {
        QFETCH(QByteArray, landmark);
        QFETCH(int, plus);
        const QByteArray whole = SavedFixture();
        // With "#snapshot" found at 3 and a `plus` of 4, the cut falls at 7, leaving the mark and
        // "#sna".
        const qsizetype cut = (landmark.isEmpty() ? whole.size() : whole.indexOf(landmark)) + plus;
        // Guards the table itself: a cut outside the bytes would mean a landmark that isn't in the
        // fixture, or nothing cut off.
        QVERIFY(cut >= 0 && cut < whole.size());
        QVERIFY(WriteBytes(File("torn.snapshot"), whole.first(cut)));
        const Result<PackageSnapshot> loaded = PackageSnapshot::Load(File("torn.snapshot"));
        QVERIFY(!loaded.Ok());
        QVERIFY2(loaded.Error().contains(File("torn.snapshot")), qPrintable(loaded.Error()));
    }

    // A snapshot whose lines no longer match its closing line is refused.
    void alteredSnapshotIsRefused_data()
    {
        // The first place where `before` stands is replaced by `after`.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("a size") << QByteArray("7\t00001234") << QByteArray("8\t00001234");
        // The following #changes line pins the match to the last entry. The altered line is still
        // well formed and the count still right, so it is the CRC-32 that gives it away.
        QTest::newRow("a path") << QByteArray("gui/b.png\r\n#changes") << QByteArray("gui/c.png\r\n#changes");
        QTest::newRow("a line less") << QByteArray("7\t00001234\tgui/b.png\r\n") << QByteArray();
        QTest::newRow("a line more") << QByteArray("#changes") << QByteArray("9\t00000009\tgui/z.png\r\n#changes");
        QTest::newRow("a line after the closing line") << QByteArray() << QByteArray("5\t0000abcd\tgui/a.png\r\n");
        // The true count is 5. Only the closing line is altered here, so the check still fits the
        // lines and the count alone is wrong.
        QTest::newRow("the count") << QByteArray("#end\t5\t") << QByteArray("#end\t4\t");
        // Line breaks are part of what the check covers, so a file converted by an editor or a
        // transfer is refused.
        QTest::newRow("LF for CR LF") << QByteArray("gui/a.png\r\n") << QByteArray("gui/a.png\n");
    }

    void alteredSnapshotIsRefused()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QByteArray bytes = SavedFixture();
        // Without this a row whose text is no longer in the fixture would alter nothing.
        QVERIFY(bytes.contains(before));
        // Nothing before: `after` is added at the end.
        bytes.replace(before.isEmpty() ? bytes.size() : bytes.indexOf(before), before.size(), after);
        QVERIFY(WriteBytes(File("altered.snapshot"), bytes));
        QVERIFY(!PackageSnapshot::Load(File("altered.snapshot")).Ok());
    }

    // A snapshot whole by its closing line is still refused when a line has no place in it.
    void wholeButMalformed_data()
    {
        QTest::addColumn<QByteArray>("lines");
        // Two good lines, so that the fault lies in what each row adds after them.
        const QByteArray header = "#snapshot\t2\t/p\r\n5\t0000abcd\tgui/a.png\r\n";
        const QByteArray changes = "#changes\t2026-12-15T05:30:00.000Z\r\n";
        QTest::newRow("a change of no kind") << header + changes + "moved\t5\tgui/a.png\r\n";
        QTest::newRow("a change without its size") << header + changes + "new\tgui/a.png\r\n";
        QTest::newRow("a time that is none") << header + "#changes\tyesterday\r\n" + "new\t5\tgui/a.png\r\n";
        // Entries have to come before the #changes line; a valid entry after it is out of place.
        QTest::newRow("an entry after the changes") << header + changes + "5\t0000abcd\tgui/b.png\r\n";
        QTest::newRow("a line of no form") << header + "gui/b.png\r\n";
    }

    void wholeButMalformed()
    {
        QFETCH(QByteArray, lines);
        // The closing line is made to fit whatever the row holds. The first row has four line
        // breaks, so it ends in "#end", 4 and the CRC-32 of those four lines. The refusal can then
        // only come from the lines themselves.
        const QByteArray closing = "#end\t" + QByteArray::number(lines.count("\r\n")) + '\t'
                                   + QByteArray::number(Crc32(lines), 16).rightJustified(8, '0') + "\r\n";
        QVERIFY(WriteBytes(File("malformed.snapshot"), "\xEF\xBB\xBF" + lines + closing));
        const Result<PackageSnapshot> loaded = PackageSnapshot::Load(File("malformed.snapshot"));
        QVERIFY(!loaded.Ok());
        // The error must point to a line, which shows that the fault was found while reading the
        // lines.
        QVERIFY2(loaded.Error().startsWith(u"Line "_qs), qPrintable(loaded.Error()));
    }

    // Snapshots written before they carried a check, the long listing's lines alone, still
    // load, without a folder or changes; one cut inside a line is refused.
    void firstFormStillLoads()
    {
        const QByteArray lines = "\xEF\xBB\xBF"
                                 "5\t0000abcd\tgui/a.png\r\n"
                                 "7\t00001234\tgui/b.png\r\n";
        QVERIFY(WriteBytes(File("first.snapshot"), lines));
        const Result<PackageSnapshot> loaded = PackageSnapshot::Load(File("first.snapshot"));
        QVERIFY2(loaded.Ok(), qPrintable(ErrorOf(loaded)));
        QCOMPARE(Described(loaded.Value()), (QStringList{u"5 abcd gui/a.png"_qs, u"7 1234 gui/b.png"_qs}));
        QVERIFY(loaded.Value().PackagesFolder().isEmpty());
        QVERIFY(loaded.Value().LastChanges().IsEmpty());

        // Takes away ".png" and the line break. The rest, "7", the CRC-32 and "gui/b", would pass
        // for a full entry, so the missing line break is what shows the cut.
        QVERIFY(WriteBytes(File("first.snapshot"), lines.chopped(6)));
        QVERIFY(!PackageSnapshot::Load(File("first.snapshot")).Ok());
    }

    void saveFailure()
    {
        // Save() is not expected to create missing folders; it fails and names the file.
        const QString file = work_.filePath(QStringLiteral("no/such/folder/x.snapshot"));
        const Result<> saved = SnapshotOf({QStringLiteral("a")}).Save(file);
        QVERIFY(!saved.Ok());
        QVERIFY2(saved.Error().contains(QStringLiteral("x.snapshot")), qPrintable(ErrorOf(saved)));
    }

    // The short listing for the tree loader: the paths in listing order, one per line.
    void shortListing()
    {
        // Neither sorted nor freed of repeats: the second "b/x.png" stays the third line.
        const Listing listing =
            SnapshotOf({QStringLiteral("b/x.png"), QStringLiteral("a.txt"), QStringLiteral("b/x.png")}).ShortListing();
        QCOMPARE(listing.lines.size(), std::size_t(3));
        QCOMPARE(listing.Line(0).toString(), QStringLiteral("b/x.png"));
        QCOMPARE(listing.Line(1).toString(), QStringLiteral("a.txt"));
        QCOMPARE(listing.Line(2).toString(), QStringLiteral("b/x.png"));
        // A plain list of paths must not be taken for the unpacker's error output.
        QVERIFY(!ListingReportsError(listing));
    }

    // One file per packages folder beside the executable, named by a hash of the folder, so
    // that however the folder is written the same file serves it; the one file of the first
    // form had no folder in its name.
    void fileBesideTheExecutable()
    {
        const QString program = QStringLiteral("/opt/zelq/zelq-unpacker-gui");
#ifdef Q_OS_WIN
        // Windows ignores letter case in names.
        const QString folder = u"C:\\games\\packs"_qs;
        // A closing slash, "." and ".." steps, and on Windows letter case and the kind of slash,
        // must not lead to another file.
        const QStringList sameFolder{u"C:/games/packs/"_qs, u"c:\\GAMES\\.\\Packs"_qs, u"C:\\games\\x\\..\\packs"_qs};
        const QString otherFolder = u"C:\\games\\packs2"_qs;
#else
        const QString folder = u"/games/packs"_qs;
        const QStringList sameFolder{u"/games/packs/"_qs, u"/games/./packs"_qs, u"/games/x/../packs"_qs};
        // Differs from the folder by one added character, so comparing only the beginning would
        // wrongly match.
        const QString otherFolder = u"/games/packs2"_qs;
#endif
        const QString file = PackageSnapshot::FileBeside(program, folder);
        // The program's name, a dot, eight lower-case hex digits and ".snapshot".
        QVERIFY2(QRegularExpression(QStringLiteral("^/opt/zelq/zelq-unpacker-gui\\.[0-9a-f]{8}\\.snapshot$"))
                     .match(file)
                     .hasMatch(),
                 qPrintable(file));
        for (const QString &same : sameFolder) {
            QCOMPARE(PackageSnapshot::FileBeside(program, same), file);
            QVERIFY(PackageSnapshot::SameFolder(same, folder));
        }
        QVERIFY(PackageSnapshot::FileBeside(program, otherFolder) != file);
        QVERIFY(!PackageSnapshot::SameFolder(otherFolder, folder));
        // An empty name, as in a snapshot saved without a folder, matches no real folder.
        QVERIFY(!PackageSnapshot::SameFolder(QString(), folder));
        // The ".exe" is dropped and the backslashes stay, on every platform the test runs on.
        QVERIFY(PackageSnapshot::FileBeside(QStringLiteral("C:\\Tools\\zelq-unpacker-gui.exe"), u"/games/packs"_qs)
                    .startsWith(QStringLiteral("C:\\Tools\\zelq-unpacker-gui.")));
        QCOMPARE(PackageSnapshot::SharedFileBeside(program), QStringLiteral("/opt/zelq/zelq-unpacker-gui.snapshot"));
        QCOMPARE(PackageSnapshot::SharedFileBeside(QStringLiteral("C:\\Tools\\zelq-unpacker-gui.exe")),
                 QStringLiteral("C:\\Tools\\zelq-unpacker-gui.snapshot"));
    }

    // Only the most recently written snapshot files stay; nothing else beside them is touched.
    void keepsTheNewestFiles()
    {
        const QString program = File("zelq-unpacker-gui");
        QStringList snapshots;
        // The times are set a minute apart and start a day ago, so the order depends neither on
        // how fast the files are written nor on how finely the file system keeps time.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int folder = 0; folder < 5; ++folder) {
            snapshots << PackageSnapshot::FileBeside(program, QStringLiteral("/packs/%1").arg(folder));
            QVERIFY(WriteBytes(snapshots.constLast(), "x"));
            QFile file(snapshots.constLast());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(start.addSecs(folder * 60), QFileDevice::FileModificationTime));
        }
        // Near misses: the shared file without a hash, a settings file, another program's
        // snapshot, and a hash of seven digits instead of eight. They are written last and so are
        // newer than the five; if they were counted, they would push out snapshots that should
        // stay.
        const QStringList others{File("zelq-unpacker-gui.snapshot"), File("zelq-unpacker-gui.cfg"),
                                 File("other.12345678.snapshot"), File("zelq-unpacker-gui.1234567.snapshot")};
        for (const QString &other : others)
            QVERIFY(WriteBytes(other, "x"));

        PackageSnapshot::KeepNewestBeside(program, 3);
        // Of five files the three newest stay, so folders 0 and 1 lose theirs and 2 to 4 keep
        // them.
        for (int folder = 0; folder < 5; ++folder)
            QCOMPARE(QFile::exists(snapshots[folder]), folder >= 2);
        for (const QString &other : others)
            QVERIFY2(QFile::exists(other), qPrintable(other));
    }
};

// Runs without an application object, so the tested code must not need one. The .moc file is
// included because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestPackageSnapshot)
#include "tst_package_snapshot.moc"
