/*
 * Runs the extraction in-process and compares the files on disk, the summary counts and the
 * reported errors with what is expected. Extract() is the common path: it opens the packages,
 * applies the filter, writes through an OutputTree and gathers the messages into one Extraction.
 * Each call uses a new reader and output tree, so only the files on disk carry over between calls.
 * init() starts each data row with an empty packages folder and no output folder.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "entry_extraction.h"
#include "test_packages.h"

using namespace zelq;

namespace {

// Converts through the system's narrow file name encoding, so the library opens the same path that
// the Qt calls in the tests use.
std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// What one run of Extract() gives back: the counts, and the messages in the order in which they
// were reported.
struct Extraction {
    ExtractionSummary summary;
    QStringList warnings;
    QStringList errors;
};

} // namespace

class TestPackageExtraction : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    QString Packages() const { return work_.filePath(QStringLiteral("packages")); }
    QString Package(const char *name) const { return Packages() + QLatin1Char('/') + QLatin1String(name); }
    QString Output() const { return work_.filePath(QStringLiteral("out")); }
    QString OutputFile(const char *path) const { return Output() + QStringLiteral("/res/") + QString::fromUtf8(path); }

    // The limit decides whether an entry is read whole or streamed. Tests of the content run with
    // both settings, since the result must not depend on it.
    Extraction Extract(const QByteArray &filter, std::uint64_t wholeEntryLimit = EntryReader::kDefaultWholeEntryLimit)
    {
        Extraction extraction;
        // The type needs its namespace here because the method Package() hides the class name
        // inside this class.
        UnpackResult<std::vector<zelq::Package>> packages = OpenPackages(FsPath(Packages()));
        // QVERIFY cannot be used here: on failure it returns without a value, and this method has
        // to return an Extraction. A package that does not open ends the whole test program
        // instead.
        if (!packages.Ok())
            qFatal("%s", packages.Error().c_str());
        OutputTree output(FsPath(Output()));
        EntryReader reader(wholeEntryLimit);
        // The callbacks write straight into the local extraction, which is complete once this call
        // returns.
        extraction.summary = ExtractMatching(
            packages.Value(), EntryFilter(filter.toStdString()), output, reader,
            [&](const std::string &message) { extraction.warnings << QString::fromStdString(message); },
            [&](const std::string &message) { extraction.errors << QString::fromStdString(message); });
        return extraction;
    }

    // Two packages of a small game; b.pkg replaces gui/icon.png of a.pkg.
    void WriteGamePackages()
    {
        // The names are picked to catch loose matching: gui2 next to gui for a match by prefix,
        // Font.PNG for letter case in extensions, and readme and Makefile for names without a dot.
        // A failed QVERIFY leaves only this helper, not the test that called it, though the test
        // still counts as failed.
        QVERIFY(WriteTestPackage(
            Package("a.pkg"),
            {FolderEntry("res/"), FolderEntry("res/gui/"), FileEntry("res/gui/icon.png", "old icon"),
             FileEntry("res/gui/Main.xml"), FileEntry("res/gui/fonts/Font.PNG"), FileEntry("res/gui/fonts/readme"),
             FileEntry("res/gui2/x.png"), FileEntry("res/scripts/a.xml"), FileEntry("res/scripts/ai/wolf.lua"),
             FileEntry("res/config.ini"), FileEntry("res/Makefile")}));
        QVERIFY(WriteTestPackage(Package("b.pkg"),
                                 {FileEntry("res/maps/m1/objects.xml"), FileEntry("res/gui/icon.png", "new icon")}));
    }

private Q_SLOTS:
    void init()
    {
        // Clearing the whole work folder also takes away a plain file standing at the output path,
        // which unusableOutputFolder() leaves and which removing a folder of that name would not.
        // mkpath then creates the work folder again together with packages.
        QDir(work_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(Packages()));
    }

    void filters_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QStringList>("extracted");
        // The expected lists are compared item by item, so they must be in sorted order, with
        // capitals before small letters: gui/Main.xml comes before gui/fonts and gui/icon.png.
        const QStringList gui{QStringLiteral("gui/Main.xml"), QStringLiteral("gui/fonts/Font.PNG"),
                              QStringLiteral("gui/fonts/readme"), QStringLiteral("gui/icon.png")};
        const QStringList all =
            gui + QStringList{QStringLiteral("Makefile"),      QStringLiteral("config.ini"),
                              QStringLiteral("gui2/x.png"),    QStringLiteral("maps/m1/objects.xml"),
                              QStringLiteral("scripts/a.xml"), QStringLiteral("scripts/ai/wolf.lua")};
        // Appending the other files to the gui ones breaks the order, as Makefile belongs first,
        // so the full list is sorted before use.
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        QTest::newRow("folder with *.*") << QByteArray("gui/*.*") << gui;
        QTest::newRow("folder alone") << QByteArray("gui") << gui;
        QTest::newRow("folder with slash") << QByteArray("gui/") << gui;
        QTest::newRow("folder in other case") << QByteArray("GUI") << gui;
        QTest::newRow("everything") << QByteArray("*.*") << sorted(all);
        QTest::newRow("star") << QByteArray("*") << sorted(all);
        QTest::newRow("one file") << QByteArray("gui/icon.png") << QStringList{QStringLiteral("gui/icon.png")};
        QTest::newRow("one file, other case")
            << QByteArray("GUI/Icon.PNG") << QStringList{QStringLiteral("gui/icon.png")};
        // A pattern in the last part matches file names at any depth: "*.xml" finds gui/Main.xml
        // as well as maps/m1/objects.xml, one folder further down.
        QTest::newRow("extension anywhere")
            << QByteArray("*.xml")
            << QStringList{QStringLiteral("gui/Main.xml"), QStringLiteral("maps/m1/objects.xml"),
                           QStringLiteral("scripts/a.xml")};
        QTest::newRow("extension at any depth below a folder")
            << QByteArray("gui/*.png")
            << QStringList{QStringLiteral("gui/fonts/Font.PNG"), QStringLiteral("gui/icon.png")};
        QTest::newRow("nested folder") << QByteArray(
            "gui/fonts") << QStringList{QStringLiteral("gui/fonts/Font.PNG"), QStringLiteral("gui/fonts/readme")};
        QTest::newRow("question mark") << QByteArray("gui/ic?n.png") << QStringList{QStringLiteral("gui/icon.png")};
        QTest::newRow("question mark at the top") << QByteArray("?akefile") << QStringList{QStringLiteral("Makefile")};
        QTest::newRow("pattern below a deeper folder")
            << QByteArray("scripts/*.lua") << QStringList{QStringLiteral("scripts/ai/wolf.lua")};
        // As with "*.*", the ".*" at the end also accepts a name that has no dot at all.
        QTest::newRow("name without dot and .*") << QByteArray("Makefile.*") << QStringList{QStringLiteral("Makefile")};
        // Names have to match in full, so "gu" selects neither gui nor gui2.
        QTest::newRow("start of a folder name") << QByteArray("gu") << QStringList();
        QTest::newRow("start of a file name") << QByteArray("gui/icon") << QStringList();
        QTest::newRow("folder that is not there") << QByteArray("nothing/*.*") << QStringList();
        // Wildcards work in the last part only; in a folder part they match nothing, although g
        // would fit gui here.
        QTest::newRow("wildcard before the last part") << QByteArray("g*/icon.png") << QStringList();
        // An empty filter selects nothing; it does not stand for everything.
        QTest::newRow("empty") << QByteArray() << QStringList();
    }

    void filters()
    {
        QFETCH(QByteArray, filter);
        QFETCH(QStringList, extracted);
        WriteGamePackages();
        const Extraction extraction = Extract(filter);
        QCOMPARE(FilesBelow(Output() + QStringLiteral("/res")), extracted);
        // A path held by two packages counts once. For "gui" both packages have gui/icon.png, five
        // entries in total, yet matched and written are 4.
        QCOMPARE(extraction.summary.matched, static_cast<std::size_t>(extracted.size()));
        QCOMPARE(extraction.summary.written, static_cast<std::size_t>(extracted.size()));
        QCOMPARE(extraction.errors, QStringList());
        // Nothing at all is created when nothing matches.
        QCOMPARE(QDir(Output()).exists(), !extracted.isEmpty());
    }

    // The package last in name order wins, and an existing file is replaced.
    void lastPackageWinsAndReplaces()
    {
        WriteGamePackages();
        QVERIFY(QDir().mkpath(Output() + QStringLiteral("/res/gui")));
        // The old content is longer than the 8 bytes of "new icon", so writing over it without
        // cutting the file would leave a tail and fail the comparison.
        QVERIFY(WriteWholeFile(OutputFile("gui/icon.png"), "what was there before, longer than the new file"));
        QCOMPARE(Extract("gui/icon.png").summary.written, std::size_t(1));
        QCOMPARE(ReadWholeFile(OutputFile("gui/icon.png")), QByteArray("new icon"));
    }

    // Stored and deflated entries, empty and larger ones, read whole or streamed.
    void contentSurvives_data()
    {
        QTest::addColumn<std::uint64_t>("wholeEntryLimit");
        QTest::newRow("read whole") << EntryReader::kDefaultWholeEntryLimit;
        // With a limit of 0, even the smallest entry that has content is above it.
        QTest::newRow("streamed") << std::uint64_t(0);
    }

    void contentSurvives()
    {
        QFETCH(std::uint64_t, wholeEntryLimit);
        QByteArray large;
        // The type matters: the largest product, 299999 * 7919 = 2375692081, fits in 32 unsigned
        // bits but would overflow a signed int. The bytes start 0, 138, 25 and repeat after 251
        // steps, so they compress well while a shifted or missing block still shows.
        for (quint32 i = 0; i < 300000; ++i)
            large += static_cast<char>(i * 7919 % 251);
        TestEntry stored = FileEntry("res/stored.bin", large);
        stored.method = ZIP_CM_STORE;
        QVERIFY(WriteTestPackage(Package("a.pkg"), {FileEntry("res/deflated.bin", large), stored,
                                                    FileEntry("res/empty.txt", QByteArray())}));
        const Extraction extraction = Extract("*.*", wholeEntryLimit);
        QCOMPARE(extraction.errors, QStringList());
        QCOMPARE(ReadWholeFile(OutputFile("deflated.bin")), large);
        QCOMPARE(ReadWholeFile(OutputFile("stored.bin")), large);
        // An empty file has no content to compare, so its existence is checked separately.
        QVERIFY(QFile::exists(OutputFile("empty.txt")));
        QCOMPARE(ReadWholeFile(OutputFile("empty.txt")), QByteArray());
    }

    // Damaged data is reported, and neither the file nor its temporary copy is left, while the
    // other files are still extracted.
    void damagedEntryLeavesNothing_data() { contentSurvives_data(); }

    void damagedEntryLeavesNothing()
    {
        QFETCH(std::uint64_t, wholeEntryLimit);
        // The entry is stored and not compressed, so its text stands in the package as it is and
        // PatchFile can find it. The replacement has the same length, which keeps sizes and
        // offsets right and leaves the CRC-32 as the only thing that no longer fits.
        TestEntry damaged = FileEntry("res/gui/damaged.txt", "ORIGINAL-CONTENT");
        damaged.method = ZIP_CM_STORE;
        QVERIFY(WriteTestPackage(Package("a.pkg"), {damaged, FileEntry("res/gui/fine.txt", "fine")}));
        QVERIFY(PatchFile(Package("a.pkg"), "ORIGINAL-CONTENT", "ORIGINAL-CONTENX"));
        QVERIFY(QDir().mkpath(Output() + QStringLiteral("/res/gui")));
        // The earlier file must survive the failure, so the new content may take its place only
        // after it has been checked to the end.
        QVERIFY(WriteWholeFile(OutputFile("gui/damaged.txt"), "earlier"));

        const Extraction extraction = Extract("gui", wholeEntryLimit);
        QCOMPARE(extraction.summary.written, std::size_t(1));
        QCOMPARE(extraction.summary.failed, std::size_t(1));
        QCOMPARE(extraction.errors.size(), 1);
        QVERIFY2(extraction.errors.first().contains(QStringLiteral("res/gui/damaged.txt")),
                 qPrintable(extraction.errors.first()));
        // The listing covers the whole output folder, so a temporary copy left behind would appear
        // as a third name.
        QCOMPARE(FilesBelow(Output()),
                 QStringList({QStringLiteral("res/gui/damaged.txt"), QStringLiteral("res/gui/fine.txt")}));
        QCOMPARE(ReadWholeFile(OutputFile("gui/damaged.txt")), QByteArray("earlier"));
    }

    void zip64Package()
    {
        QVERIFY(WriteZip64Package(Package("big.pkg"), {{"res/a.txt", "alpha"}, {"res/gui/b.txt", "beta"}}));
        const Extraction extraction = Extract("*.*");
        QCOMPARE(extraction.errors, QStringList());
        QCOMPARE(ReadWholeFile(OutputFile("a.txt")), QByteArray("alpha"));
        QCOMPARE(ReadWholeFile(OutputFile("gui/b.txt")), QByteArray("beta"));
    }

    void nonAsciiNames()
    {
        // The literal is split because b and e are hex digits and would otherwise become part of
        // the escape \x9C. The U with umlaut before the split takes two bytes, C3 9C, which the
        // single '?' of the filter must cover.
        const char *cyrillic = "text/\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0/\xC3\x9C"
                               "bersicht.txt";
        QVERIFY(WriteTestPackage(Package("a.pkg"), {FileEntry(QByteArray("res/") + cyrillic, "text")}));
        // '?' takes a whole character, not one byte of it.
        const Extraction extraction = Extract("text/?bersicht.txt");
        QCOMPARE(extraction.summary.written, std::size_t(1));
        QCOMPARE(ReadWholeFile(OutputFile(cyrillic)), QByteArray("text"));
    }

    // An output folder that cannot be used is reported once, not for every file.
    void unusableOutputFolder()
    {
        WriteGamePackages();
        QVERIFY(WriteWholeFile(Output(), "a file where the output folder should be"));
        const Extraction extraction = Extract("*.*");
        QCOMPARE(extraction.summary.written, std::size_t(0));
        // The filter matches ten files, so an error for each of them would give ten messages.
        QCOMPARE(extraction.errors.size(), 1);
        QVERIFY2(extraction.errors.first().contains(QStringLiteral("output folder")),
                 qPrintable(extraction.errors.first()));
    }

    // A file where a folder is needed, or the reverse, fails for that entry alone.
    void fileAndFolderOfOneName()
    {
        // x exists as a file, so x/y, which needs a folder of that name, is the one that fails. z
        // comes after it and shows that the run goes on.
        QVERIFY(WriteTestPackage(
            Package("a.pkg"), {FileEntry("res/x", "file"), FileEntry("res/x/y", "below"), FileEntry("res/z", "fine")}));
        const Extraction extraction = Extract("*.*");
        QCOMPARE(extraction.summary.written, std::size_t(2));
        QCOMPARE(extraction.summary.failed, std::size_t(1));
        QCOMPARE(ReadWholeFile(OutputFile("x")), QByteArray("file"));
        QCOMPARE(ReadWholeFile(OutputFile("z")), QByteArray("fine"));
    }
};

QTEST_APPLESS_MAIN(TestPackageExtraction)
#include "tst_package_extraction.moc"
