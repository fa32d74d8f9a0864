/*
 * Compares the text of the short listing byte by byte, with the files that belong in it and with
 * the single error line that replaces it on failure. Tests write packages into a temporary folder,
 * call ListingOf() and hold the result against Lines(), which builds the expected bytes. The
 * failures() test calls ListPackages directly, because it also looks at the error field of the
 * result. init() empties the packages folder before each data row.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "package_listing.h"
#include "test_packages.h"

using namespace zelq;

namespace {

// Passes the name on in the system's narrow encoding, the form in which std::filesystem::path
// takes a std::string.
std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Returns the text in either case, so a failed listing shows up in a comparison as its error line.
// Warnings are dropped unless a list is given.
QByteArray ListingOf(const QString &folder, QStringList *warnings = nullptr)
{
    const Listing listing = ListPackages(FsPath(folder), [warnings](const std::string &message) {
        if (warnings)
            *warnings << QString::fromStdString(message);
    });
    return QByteArray::fromStdString(listing.text);
}

// Builds a listing as it should look: the byte-order mark once, then each line closed by CR LF.
// With no lines the mark alone remains.
QByteArray Lines(std::initializer_list<const char *> lines)
{
    QByteArray text("\xEF\xBB\xBF");
    for (const char *line : lines)
        text += QByteArray(line) + "\r\n";
    return text;
}

} // namespace

class TestPackageListing : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    QString Packages() const { return work_.filePath(QStringLiteral("packages")); }
    QString Package(const char *name) const { return Packages() + QLatin1Char('/') + QLatin1String(name); }

private Q_SLOTS:
    void init()
    {
        // Clearing this one folder is enough, since the tests create files nowhere else.
        QDir(Packages()).removeRecursively();
        QVERIFY(QDir().mkpath(Packages()));
    }

    // Packages in name order (letter case aside), entries in archive order; folders and
    // files that are not packages left out.
    void listsFilesOfEveryPackageInOrder()
    {
        // b.pkg is written before A.PKG, so the order of creation would give a different result
        // from the order of names. Inside A.PKG z.png comes before a.png, which shows that entries
        // are not sorted. gui/z.png is also in c.pkg and is listed again there, as duplicates are
        // kept.
        QVERIFY(WriteTestPackage(Package("b.pkg"), {FolderEntry("res/"), FolderEntry("res/maps/"),
                                                    FileEntry("res/maps/m1.xml"), FileEntry("res/Zeta.txt")}));
        QVERIFY(WriteTestPackage(Package("A.PKG"),
                                 {FileEntry("res/gui/z.png"), FolderEntry("res/gui/"), FileEntry("res/gui/a.png")}));
        QVERIFY(WriteTestPackage(Package("c.pkg"), {FileEntry("res/gui/z.png")}));
        QVERIFY(WriteTestPackage(Package("d.zip"), {FileEntry("res/not/listed.txt")}));
        QVERIFY(QDir().mkpath(Package("folder.pkg")));
        QCOMPARE(ListingOf(Packages()), Lines({"gui/z.png", "gui/a.png", "maps/m1.xml", "Zeta.txt", "gui/z.png"}));
    }

    // A Unix folder mode marks a folder even without the trailing slash; an upper-case top
    // folder is the same res folder.
    void foldersByModeAndUpperCaseTop()
    {
        TestEntry folderByMode = FileEntry("res/textures", "");
        // The upper 16 bits of the attributes hold the Unix mode: octal 040000 says folder and
        // 0755 gives the permissions, together 41ED hex, or 41ED0000 after the shift.
        folderByMode.attributes = {ZIP_OPSYS_UNIX, 0040755u << 16};
        QVERIFY(WriteTestPackage(Package("a.pkg"), {folderByMode, FileEntry("RES/Gui/Icon.png")}));
        QStringList warnings;
        // Letter case is ignored for the top folder only; the rest of the path keeps its own, so
        // RES/Gui/Icon.png is listed as Gui/Icon.png.
        QCOMPARE(ListingOf(Packages(), &warnings), Lines({"Gui/Icon.png"}));
        QCOMPARE(warnings, QStringList());
    }

    void nonAsciiNames()
    {
        TestEntry codePage437 = FileEntry("res/text/\x8E"
                                          "rger.txt"); // "Ärger" in code page 437
        codePage437.codePage437Name = true;
        // The UTF-8 names have characters of two, three and four bytes and must come through
        // unchanged, while the single byte 8E of the other name becomes the two bytes C3 84.
        QVERIFY(WriteTestPackage(Package("a.pkg"),
                                 {FileEntry("res/text/ru/\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0.txt"),
                                  FileEntry("res/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x8E\xAE.png"), codePage437}));
        QCOMPARE(ListingOf(Packages()),
                 Lines({"text/ru/\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0.txt",
                        "\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x8E\xAE.png", "text/\xC3\x84rger.txt"}));
    }

    void zip64Package()
    {
        // The blank makes the name be checked against the ZIP64 central directory as stored.
        QVERIFY(WriteZip64Package(Package("big.pkg"), {{"res/a.txt", "alpha"}, {"res/gui/b c.txt", "beta"}}));
        QStringList warnings;
        QCOMPARE(ListingOf(Packages(), &warnings), Lines({"a.txt", "gui/b c.txt"}));
        QCOMPARE(warnings, QStringList());
    }

    void failures_data()
    {
        // The first column is a keyword that failures() turns into files on disk; the second is
        // how the message must start after "[ERROR] ".
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << QStringLiteral("missing") << QStringLiteral("packages folder not found");
        QTest::newRow("file, not folder")
            << QStringLiteral("file") << QStringLiteral("packages folder is not a folder");
        QTest::newRow("no packages") << QStringLiteral("empty") << QStringLiteral("no packages");
        QTest::newRow("not an archive") << QStringLiteral("text") << QStringLiteral("not a valid archive");
        QTest::newRow("empty package file") << QStringLiteral("zero") << QStringLiteral("not a valid archive");
        QTest::newRow("cut in half") << QStringLiteral("half") << QStringLiteral("not a valid archive");
        QTest::newRow("end record cut") << QStringLiteral("tail") << QStringLiteral("not a valid archive");
    }

    // Every failure is the one line "[ERROR] " with the reason and the path concerned, even
    // when other packages are fine.
    void failures()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, reason);
        QString folder = Packages();
        QString concerned = folder;
        const QString bad = Package("b.pkg");
        // These cases damage b.pkg and put a good a.pkg before it, so the listing has already met
        // a readable package when it fails.
        if (setUp != QLatin1String("empty") && setUp != QLatin1String("missing") && setUp != QLatin1String("file")) {
            QVERIFY(WriteTestPackage(Package("a.pkg"), {FileEntry("res/fine.txt")}));
            concerned = bad;
#ifdef Q_OS_WIN
            // The unpacker joins the package's name to the folder with the system's separator.
            concerned = folder + QStringLiteral("\\b.pkg");
#endif
        }
        if (setUp == QLatin1String("missing")) {
            folder = concerned = work_.filePath(QStringLiteral("nowhere"));
        } else if (setUp == QLatin1String("file")) {
            // A package file is passed where the folder should be, so the path exists but is of
            // the wrong kind.
            folder = concerned = Package("a.pkg");
            QVERIFY(WriteWholeFile(folder, "x"));
        } else if (setUp == QLatin1String("text")) {
            QVERIFY(WriteWholeFile(bad, "just some text, long enough to look like a file of some sort\n"));
        } else if (setUp == QLatin1String("zero")) {
            QVERIFY(WriteWholeFile(bad, QByteArray()));
        } else if (setUp == QLatin1String("half") || setUp == QLatin1String("tail")) {
            QVERIFY(WriteTestPackage(bad, {FileEntry("res/one.txt", QByteArray(4000, 'x')), FileEntry("res/two.txt")}));
            const QByteArray whole = ReadWholeFile(bad);
            // A ZIP file closes with an end record of at least 22 bytes. Half a file has lost it
            // altogether, while taking off 10 bytes leaves one that begins but is not complete.
            QVERIFY(
                WriteWholeFile(bad, setUp == QLatin1String("half") ? whole.left(whole.size() / 2) : whole.chopped(10)));
        }
        const Listing listing = ListPackages(FsPath(folder), [](const std::string &) {});
        const QByteArray text = QByteArray::fromStdString(listing.text);
        const QByteArray expectedStart = "\xEF\xBB\xBF[ERROR] " + reason.toUtf8();
        QVERIFY2(text.startsWith(expectedStart), text.constData());
        QVERIFY2(text.contains(QFile::encodeName(concerned)), text.constData());
        QVERIFY(text.endsWith("\r\n"));
        // One line feed means one line: the files of the good package must not appear beside the
        // error.
        QCOMPARE(text.count('\n'), 1);
        // The error is also returned on its own, so a caller can tell a failure without reading
        // the text.
        QVERIFY(!listing.error.empty());
    }
};

QTEST_APPLESS_MAIN(TestPackageListing)
#include "tst_package_listing.moc"
