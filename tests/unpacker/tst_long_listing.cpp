/*
 * Checks the long listing against the files that an extraction really writes, comparing size and
 * CRC-32 line by line. The tests put packages into a temporary folder, list them through
 * ListPackages or the zelqunpack program, and take the text apart with LinesOf and
 * ParseLongListing. The short listing of the same folder is the reference for paths, order and
 * warnings. init() empties the package and output folders before each test function and data row,
 * so no test depends on what an earlier one left behind.
 */
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <libdeflate.h>

#include <algorithm>

#include "package_listing.h"
#include "test_packages.h"

using namespace zelq;

namespace {

// encodeName gives the narrow form that the system uses for file names, which is also how
// std::filesystem::path reads a std::string.
std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// One line of the long listing, taken apart.
struct LongLine {
    quint64 size = 0;
    QByteArray crc;
    QByteArray path;
};

// The lines after the byte-order mark, each ended by CR LF; a failed check leaves them empty.
QList<QByteArray> LinesOf(const QByteArray &text)
{
    // The mark alone is a valid listing of no files, so a text of exactly three bytes passes
    // without a closing CR LF.
    if (!text.startsWith("\xEF\xBB\xBF") || !(text.size() == 3 || text.endsWith("\r\n")))
        return {};
    QList<QByteArray> lines = text.mid(3).split('\n');
    // The text ends in a line feed, so split() yields one empty piece too many: "a\r\nb\r\n"
    // becomes "a\r", "b\r" and "". For the mark alone that empty piece is the only one, and the
    // result is an empty list.
    lines.removeLast();
    for (QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            return {};
        line.chop(1);
    }
    return lines;
}

// Every line as "<decimal size>\t<8 lowercase hex digits>\t<path>"; empty when one is not.
std::optional<QList<LongLine>> ParseLongListing(const QByteArray &text)
{
    QList<LongLine> parsed;
    // Text that LinesOf rejects gives no lines here, so the result is then an empty list and not
    // nullopt. Callers therefore also compare the paths, the number of lines or the whole text
    // with what they expect.
    for (const QByteArray &line : LinesOf(text)) {
        const QList<QByteArray> fields = line.split('\t');
        bool isNumber = false;
        // value() returns an empty array for a field that is not there, so a line without tabs
        // reaches the check below instead of reading past the end of the list.
        const quint64 size = fields.value(0).toULongLong(&isNumber);
        const QByteArray crc = fields.value(1);
        // Exactly three fields also means that a path holding a tab is refused here rather than
        // cut short.
        if (fields.size() != 3 || !isNumber || crc.size() != 8 || crc.toLower() != crc)
            return std::nullopt;
        parsed.append({size, crc, fields[2]});
    }
    return parsed;
}

QByteArray CrcText(const QByteArray &data)
{
    // The checksum starts from 0, the initial value libdeflate expects. Small values need the
    // padding below: 0x1a2b is written as "00001a2b", and empty data, whose CRC-32 is 0, as
    // "00000000".
    const auto crc = quint32(libdeflate_crc32(0, data.constData(), std::size_t(data.size())));
    return QByteArray::number(crc, 16).rightJustified(8, '0');
}

struct BothListings {
    QByteArray paths;
    // The underscore is needed because long is a keyword.
    QByteArray long_;
    QStringList pathWarnings;
    QStringList longWarnings;
};

// Lists the same folder twice, once in each form, and keeps the warnings of the two runs apart so
// that a test can compare them.
BothListings ListBoth(const QString &folder)
{
    BothListings both;
    // The inner callback holds a reference to a list inside both, so it may be called only while
    // both exists; here it is used up within the ListPackages calls.
    const auto sink = [](QStringList &warnings) {
        return [&warnings](const std::string &message) { warnings << QString::fromStdString(message); };
    };
    both.paths = QByteArray::fromStdString(ListPackages(FsPath(folder), sink(both.pathWarnings)).text);
    both.long_ =
        QByteArray::fromStdString(ListPackages(FsPath(folder), sink(both.longWarnings), ListingForm::Long).text);
    return both;
}

// The long listing without its sizes and CRC-32s: the short listing's lines.
QList<QByteArray> PathsOf(const QList<LongLine> &lines)
{
    QList<QByteArray> paths;
    for (const LongLine &line : lines)
        paths.append(line.path);
    return paths;
}

} // namespace

// The long listing (-L): the short listing's files, each with the size and CRC-32 of what
// extraction writes for its path.
class TestLongListing : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    QString Packages() const { return work_.filePath(QStringLiteral("packages")); }
    QString Package(const char *name) const { return Packages() + QLatin1Char('/') + QLatin1String(name); }
    QString Output() const { return work_.filePath(QStringLiteral("out")); }

private Q_SLOTS:
    void init()
    {
        // Only the packages folder is made again. The output folder stays away until an extraction
        // creates it, so a file found there comes from the current test.
        QDir(Packages()).removeRecursively();
        QDir(Output()).removeRecursively();
        QVERIFY(QDir().mkpath(Packages()));
    }

    // For every line of the demo packages' long listing, the file that -x extracts has that
    // size and CRC-32; the lines are those of -l, in the same order and bytes; nothing is
    // extracted that the listing does not name.
    void demoListingTellsWhatExtractionWrites()
    {
        QCOMPARE(RunProgram(QStringLiteral("zelqpack"), {QStringLiteral("demo"), Packages()}).exitCode, 0);
        const ProgramRun shortRun = RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-l"), Packages()});
        const ProgramRun longRun = RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-L"), Packages()});
        QCOMPARE(longRun.exitCode, 0);
        // Warnings go to standard error, so equal error output means that both forms complained
        // about the same entries in the same words.
        QCOMPARE(longRun.err, shortRun.err);
        const std::optional<QList<LongLine>> lines = ParseLongListing(longRun.out);
        // The lower bound keeps the loop below from passing on an empty or nearly empty listing.
        QVERIFY2(lines && lines->size() >= 200, longRun.out.left(400).constData());
        QCOMPARE(PathsOf(*lines), LinesOf(shortRun.out));

        const ProgramRun extraction =
            RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-x"), Packages(), QStringLiteral("-o"), Output(),
                                                      QStringLiteral("-I"), QStringLiteral("*.*")});
        QCOMPARE(extraction.exitCode, 0);
        QSet<QString> listed;
        for (const LongLine &line : *lines) {
            const QString path = QString::fromUtf8(line.path);
            // The listing leaves out the top folder res, while the extraction keeps it, so it has
            // to be put back. A path listed twice is compared twice with the one file on disk, so
            // both of its lines must carry the values of the package that wins.
            const QByteArray data = ReadWholeFile(Output() + QStringLiteral("/res/") + path);
            QCOMPARE(quint64(data.size()), line.size);
            QCOMPARE(line.crc, CrcText(data));
            // A set is used because a path can be listed once for each package that holds it but
            // is extracted as one file.
            listed.insert(QStringLiteral("res/") + path);
        }
        const QStringList extracted = FilesBelow(Output());
        QCOMPARE(QSet<QString>(extracted.begin(), extracted.end()), listed);
        // The patch's file is listed where each package holds it, both times as the patch has it.
        QCOMPARE(std::count_if(lines->begin(), lines->end(),
                               [](const LongLine &line) { return line.path == "gui/MainMenu.xml"; }),
                 qsizetype(2));
    }

    void laterPackageWins_data()
    {
        // %OLD% and %NEW% stand for the CRC-32s of the two contents, which the test fills in. The
        // sizes are written out: "old" has 3 bytes and "new one" has 7.
        QTest::addColumn<QByteArray>("earlierName");
        QTest::addColumn<QByteArray>("laterName");
        QTest::addColumn<QByteArray>("expected");
        // Packages are read in name order, letter case aside; "B.pkg" comes after "a.pkg".
        QTest::newRow("same path") << QByteArray("res/gui/x.txt") << QByteArray("res/gui/x.txt")
                                   << QByteArray("7\t%NEW%\tgui/x.txt\r\n7\t%NEW%\tgui/x.txt\r\n");
#ifdef _WIN32
        // Windows ignores letter case in file names: both paths are one file, the later one's.
        QTest::newRow("other letter case") << QByteArray("res/gui/X.txt") << QByteArray("res/gui/x.txt")
                                           << QByteArray("7\t%NEW%\tgui/X.txt\r\n7\t%NEW%\tgui/x.txt\r\n");
        // The two letters differ in both of their UTF-8 bytes, D0 AF against D1 8F, so folding the
        // letter case of ASCII alone would not bring these names together.
        QTest::newRow("other letter case, Cyrillic")
            << QByteArray("res/gui/\xD0\xAF.txt") << QByteArray("res/gui/\xD1\x8F.txt")
            << QByteArray("7\t%NEW%\tgui/\xD0\xAF.txt\r\n7\t%NEW%\tgui/\xD1\x8F.txt\r\n");
#else
        // The extraction tells paths apart by their exact bytes: both files are written.
        QTest::newRow("other letter case") << QByteArray("res/gui/X.txt") << QByteArray("res/gui/x.txt")
                                           << QByteArray("3\t%OLD%\tgui/X.txt\r\n7\t%NEW%\tgui/x.txt\r\n");
#endif
        // The counterpart to the rows above: different names in one folder do not affect each
        // other, and the earlier package keeps its own size and CRC-32.
        QTest::newRow("other path") << QByteArray("res/gui/a.txt") << QByteArray("res/gui/b.txt")
                                    << QByteArray("3\t%OLD%\tgui/a.txt\r\n7\t%NEW%\tgui/b.txt\r\n");
    }

    void laterPackageWins()
    {
        QFETCH(QByteArray, earlierName);
        QFETCH(QByteArray, laterName);
        QFETCH(QByteArray, expected);
        // The names are chosen so that the order matters. By plain byte values "B.pkg" (42 hex)
        // would come before "a.pkg" (61 hex), and the old content would win.
        QVERIFY(WriteTestPackage(Package("a.pkg"), {FileEntry(earlierName, "old")}));
        QVERIFY(WriteTestPackage(Package("B.pkg"), {FileEntry(laterName, "new one")}));
        expected.replace("%OLD%", CrcText("old")).replace("%NEW%", CrcText("new one"));
        const BothListings both = ListBoth(Packages());
        QCOMPARE(both.long_, "\xEF\xBB\xBF" + expected);
        // And extraction writes just that.
        const ProgramRun extraction =
            RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-x"), Packages(), QStringLiteral("-o"), Output(),
                                                      QStringLiteral("-I"), QStringLiteral("gui")});
        QCOMPARE(extraction.exitCode, 0);
        const std::optional<QList<LongLine>> lines = ParseLongListing(both.long_);
        QVERIFY(lines);
        // In the rows where two listed paths mean one file, both passes read that same file, so it
        // must hold the later package's content.
        for (const LongLine &line : *lines) {
            const QByteArray data = ReadWholeFile(Output() + QStringLiteral("/res/") + QString::fromUtf8(line.path));
            QCOMPARE(CrcText(data), line.crc);
        }
    }

    // Whatever -l refuses, -L refuses with the same warnings, and lists the same files.
    void unsafeEntriesRefusedAsInShortListing()
    {
        // Of the ten entries two are listed, and the folder res/maps/ is passed over without a
        // warning. The other seven are refused, each for a different reason, which gives the seven
        // warnings counted below.
        QVERIFY(WriteTestPackage(Package("a.pkg"),
                                 {FileEntry("res/gui/fine.png", "fine"), FileEntry("res/../evil.txt", "evil"),
                                  FileEntry("/res/absolute.txt", "evil"), FileEntry("res/gui\\back.txt", "evil"),
                                  FileEntry("res/gui/star*.txt", "evil"), FileEntry("elsewhere/x.txt", "evil"),
                                  LinkEntry("res/link", "../../sentinel"), FileEntry("res/gui/CON", "evil"),
                                  FolderEntry("res/maps/"), FileEntry("res/maps/m1.xml", "map")}));
        const BothListings both = ListBoth(Packages());
        const std::optional<QList<LongLine>> lines = ParseLongListing(both.long_);
        QVERIFY(lines);
        QCOMPARE(PathsOf(*lines), (QList<QByteArray>{"gui/fine.png", "maps/m1.xml"}));
        QCOMPARE(PathsOf(*lines), LinesOf(both.paths));
        QCOMPARE(both.longWarnings, both.pathWarnings);
        QCOMPARE(both.longWarnings.size(), 7);
        // Refused entries stand between the two listed files, so this shows that the CRC-32
        // belongs to the listed path and not to a neighbour in the archive.
        QCOMPARE(lines->at(1).crc, CrcText("map"));
    }

    // Sizes and CRC-32s come from the central directory, ZIP64 fields included.
    void zip64Package()
    {
        QVERIFY(WriteZip64Package(Package("big.pkg"), {{"res/a.txt", "alpha"}, {"res/gui/b c.txt", "beta"}}));
        const BothListings both = ListBoth(Packages());
        // The literal is split after the mark because a hex escape takes in each hex digit that
        // follows: "\xBF5" would be read as one escape.
        QCOMPARE(both.long_, "\xEF\xBB\xBF"
                             "5\t"
                                 + CrcText("alpha") + "\ta.txt\r\n4\t" + CrcText("beta") + "\tgui/b c.txt\r\n");
    }

    void failureIsTheErrorLine()
    {
        const QString missing = work_.filePath(QStringLiteral("missing"));
        const ProgramRun run = RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-L"), missing});
        QCOMPARE(run.exitCode, 1);
        // The error takes the place of the listing on standard output, mark included, so a reader
        // of that stream gets the reason in the encoding it already expects.
        QVERIFY(run.out.startsWith("\xEF\xBB\xBF[ERROR] packages folder not found: "));
        QCOMPARE(run.out.count('\n'), 1);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");
        // Exit code 0 goes with text on standard output, and 2, a wrong command line, with text on
        // standard error. The last column is a piece of that text, enough to tell which complaint
        // was made.
        QTest::newRow("help names -L") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("zelqunpack -L <");
        QTest::newRow("-L without folder")
            << QStringList{QStringLiteral("-L")} << 2 << QByteArray("needs the packages");
        QTest::newRow("-L and -l") << QStringList{QStringLiteral("-L"), QStringLiteral("p"), QStringLiteral("-l"),
                                                  QStringLiteral("p")}
                                   << 2 << QByteArray("once");
        QTest::newRow("-L with -I") << QStringList{QStringLiteral("-L"), QStringLiteral("p"), QStringLiteral("-I"),
                                                   QStringLiteral("*.*")}
                                    << 2 << QByteArray("belong to -x");
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        const ProgramRun run = RunProgram(QStringLiteral("zelqunpack"), arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Both choices are members of run, so the reference stays valid as long as run does.
        const QByteArray &text = exitCode == 0 ? run.out : run.err;
        QVERIFY2(text.contains(said), text.constData());
    }
};

// The class is defined in this source file, so the moc output has to be included after it; without
// that, its meta-object and the list of test slots would be missing.
QTEST_APPLESS_MAIN(TestLongListing)
#include "tst_long_listing.moc"
