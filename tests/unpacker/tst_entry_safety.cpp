/*
 * Builds small packages holding one doubtful entry, or a link set up in the output folder, then
 * runs listing and extraction over them and compares every message and every file on disk. Most
 * test functions have a _data partner that fills a table; Qt Test runs the function once per row
 * and QFETCH reads the columns by name. All paths lie below one temporary folder that is emptied
 * after each row, so the exact folder listings hold only what that row made. The helpers above the
 * class make links, including Windows junctions, which are written as raw reparse data.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "entry_extraction.h"
#include "package_listing.h"
#include "safe_entry_path.h"
#include "symbolic_link.h"
#include "test_packages.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>
#endif

using namespace zelq;

// Lets a TestEntry travel through a QVariant, which addColumn and QFETCH need for a column of this
// type.
Q_DECLARE_METATYPE(TestEntry)

namespace {

// Gathers the messages of one call so that a test can count them and search their text.
struct Messages {
    QStringList lines;
    MessageSink Sink()
    {
        // The sink holds a pointer to this object, so the Messages must outlive the call that gets
        // the sink and must not be moved meanwhile.
        return [this](const std::string &message) { lines << QString::fromStdString(message); };
    }
};

// How a test plants a link below the output folder.
enum class LinkKind {
    Symbolic, // a symbolic link; on Windows that takes a privilege or developer mode
    Junction, // a folder junction, which any Windows user can make
};

#ifdef _WIN32
std::wstring NativeWide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

// Turns the new empty folder `link` into a junction to the absolute folder `target`.
QString MakeJunction(const QString &target, const QString &link)
{
    // Fails when the folder already exists or its parent is missing, so the caller makes the
    // parent but not the link itself.
    if (!QDir().mkdir(link))
        return QStringLiteral("cannot make the folder %1").arg(link);
    // The mount point's reparse data: tag, length, then the offsets and lengths of the name
    // the system follows ("\\??\\C:\\...") and of the name it shows, then both names.
    const std::wstring followed = L"\\??\\" + NativeWide(target);
    const std::wstring shown = NativeWide(target);
    // Bytes for both names, each with its closing zero. For the target C:\t, followed has 8 units
    // and shown has 4, which gives (9 + 5) * 2 = 28 bytes.
    const std::size_t names = (followed.size() + 1 + shown.size() + 1) * sizeof(wchar_t);
    // 16 bytes of header come before the names, 44 in all for C:\t. The vector starts as zeros,
    // which leaves the reserved field at bytes 6 and 7 as it must be.
    std::vector<char> data(16 + names);
    // Writes as many bytes as the value's type has, so the DWORD and WORD casts below fix the
    // layout; dropping one would overwrite the next fields.
    const auto put = [&data](std::size_t at, auto value) { std::memcpy(data.data() + at, &value, sizeof value); };
    put(0, DWORD(IO_REPARSE_TAG_MOUNT_POINT));
    // The length leaves out the first 8 bytes (tag, length, reserved): 44 - 8 = 36 for C:\t.
    put(4, WORD(data.size() - 8));
    put(8, WORD(0));
    // Name lengths are in bytes and leave out the closing zero: 8 units make 16 here.
    put(10, WORD(followed.size() * sizeof(wchar_t)));
    // Offsets count from the start of the names at byte 16, and this one steps over the first
    // name's closing zero: (8 + 1) * 2 = 18.
    put(12, WORD((followed.size() + 1) * sizeof(wchar_t)));
    put(14, WORD(shown.size() * sizeof(wchar_t)));
    std::memcpy(data.data() + 16, followed.c_str(), (followed.size() + 1) * sizeof(wchar_t));
    // Must agree with the offset put at byte 12: for C:\t the shown name starts at 16 + 18 = 34
    // and fills the remaining 10 bytes.
    std::memcpy(data.data() + 16 + (followed.size() + 1) * sizeof(wchar_t), shown.c_str(),
                (shown.size() + 1) * sizeof(wchar_t));
    // Without the backup flag Windows opens no handle to a folder; the reparse flag opens the
    // folder itself and not what a link there leads to.
    const HANDLE folder = ::CreateFileW(NativeWide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return QStringLiteral("cannot open the folder %1 (error %2)").arg(link).arg(::GetLastError());
    DWORD returned = 0;
    const bool made = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                        nullptr, 0, &returned, nullptr);
    // Read before CloseHandle, which may change the last error. The value means something only
    // when the call failed.
    const DWORD error = ::GetLastError();
    ::CloseHandle(folder);
    // The empty folder made above stays behind in this case; the test is then skipped and cleanup
    // removes it.
    if (!made)
        return QStringLiteral("this system makes no junctions (error %1)").arg(error);
    return {};
}
#endif

// Plants a link at `link` to `target` (relative to the link's folder). Returns the reason
// when the system makes none.
QString MakeLink(LinkKind kind, const QString &target, const QString &link)
{
#ifdef _WIN32
    if (kind == LinkKind::Junction) {
        // A junction stores an absolute target, so the relative one is resolved against the link's
        // folder: for out/res/x, ../../sentinel becomes the sentinel folder beside out. cleanPath
        // takes out the ".." parts, which would otherwise end up in the stored name.
        const QString reason = MakeJunction(QDir::cleanPath(QFileInfo(link).dir().absoluteFilePath(target)), link);
        // A successful system call is not enough: the helper looks at the result too, so a row
        // never runs against something that is not a link.
        return reason.isEmpty() ? test::NotALinkReason(link) : reason;
    }
#else
    // The junction rows are compiled only on Windows, so no other kind can arrive here.
    Q_ASSERT(kind == LinkKind::Symbolic);
#endif
    return test::MakeSymbolicLink(target, link);
}

std::filesystem::path FsPath(const QString &path)
{
    // Hands over the name as 8-bit text in the encoding Qt uses for file names, which the path
    // constructor takes from a std::string.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(LinkKind)

class TestEntrySafety : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    // Only joins the names; nothing is created on disk.
    QString Path(const QString &relative) const { return work_.filePath(relative); }

    // Extracts everything of the packages folder into `output` and returns the summary.
    ExtractionSummary ExtractAll(const QString &packages, const QString &output, Messages &warnings, Messages &errors)
    {
        UnpackResult<std::vector<Package>> opened = OpenPackages(FsPath(packages));
        // QVERIFY leaves its function with a plain return and so cannot be used where a value is
        // returned. A package folder that does not open ends the whole test program instead.
        if (!opened.Ok())
            qFatal("%s", opened.Error().c_str());
        OutputTree tree(FsPath(output));
        EntryReader reader;
        // The filter takes names without a dot as well: plantedLinks relies on it to extract
        // res/x/y.
        return ExtractMatching(opened.Value(), EntryFilter("*.*"), tree, reader, warnings.Sink(), errors.Sink());
    }

private Q_SLOTS:
    void init() { QVERIFY(work_.isValid()); }
    void cleanup()
    {
        // Runs after each row, failed ones too. The folder itself goes as well and is made again
        // under the same name, since QTemporaryDir creates it only once, in its constructor.
        QDir(work_.path()).removeRecursively();
        QDir().mkpath(work_.path());
    }

    void pathRules_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("safe");
        // The accepted rows come first and sit close to refused ones, so that a rule made too
        // strict fails here just as one made too loose fails below.
        QTest::newRow("plain") << QByteArray("gui/icon.png") << true;
        QTest::newRow("cyrillic") << QByteArray("text/ru/\xD0\xA1\xD0\xBF\xD1\x80.txt") << true;
        QTest::newRow("hidden file") << QByteArray(".hidden") << true;
        QTest::newRow("dots inside") << QByteArray("a..b/c") << true;
        QTest::newRow("device-like but longer") << QByteArray("CONSOLE.txt") << true;
        // Only COM with a single digit is a device name, so COM10 is an ordinary file name.
        QTest::newRow("COM10") << QByteArray("COM10") << true;
        // The literal is cut in two because b is a hex digit and would otherwise be read as part
        // of \xA0. The C1 control and overlong slash rows do the same.
        QTest::newRow("no-break space") << QByteArray("a\xC2\xA0"
                                                      "b")
                                        << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("absolute") << QByteArray("/x") << false;
        QTest::newRow("drive relative") << QByteArray("C:x") << false;
        QTest::newRow("drive absolute") << QByteArray("C:\\x") << false;
        QTest::newRow("drive with slash") << QByteArray("c:/x") << false;
        QTest::newRow("UNC") << QByteArray("\\\\srv\\sh\\x") << false;
        QTest::newRow("long UNC") << QByteArray("\\\\?\\C:\\x") << false;
        QTest::newRow("parent first") << QByteArray("../x") << false;
        QTest::newRow("parent later") << QByteArray("a/../../x") << false;
        QTest::newRow("parent last") << QByteArray("a/..") << false;
        QTest::newRow("current folder") << QByteArray("./x") << false;
        QTest::newRow("empty part") << QByteArray("a//x") << false;
        QTest::newRow("trailing slash") << QByteArray("a/") << false;
        QTest::newRow("backslash") << QByteArray("a\\x") << false;
        QTest::newRow("backslash parent") << QByteArray("..\\x") << false;
        // The length is given because the constructor would stop at the NUL and leave just "a",
        // which is an acceptable name.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
        QTest::newRow("newline") << QByteArray("a\nb") << false;
        QTest::newRow("escape") << QByteArray("a\x1b[2Jb") << false;
        QTest::newRow("DEL") << QByteArray("a\x7f") << false;
        // U+0085 lies in the control range U+0080 to U+009F; the no-break space accepted above,
        // U+00A0, is the first character after it.
        QTest::newRow("C1 control") << QByteArray("a\xC2\x85"
                                                  "b")
                                    << false;
        QTest::newRow("CON") << QByteArray("CON") << false;
        QTest::newRow("nul lower case") << QByteArray("gui/nul") << false;
        QTest::newRow("aux with extension") << QByteArray("aux.txt") << false;
        QTest::newRow("COM1 as folder") << QByteArray("COM1/x") << false;
        QTest::newRow("lpt9") << QByteArray("lpt9.log") << false;
        // The bytes C2 B9 are a superscript one, which Windows accepts as the digit of a device
        // name.
        QTest::newRow("COM superscript one") << QByteArray("COM\xC2\xB9") << false;
        QTest::newRow("CONIN$") << QByteArray("conin$") << false;
        // The name ends in neither a dot nor a blank, so the device rule has to catch it by
        // ignoring the blank before the extension.
        QTest::newRow("device with blank") << QByteArray("con .txt") << false;
        QTest::newRow("part ending in dot") << QByteArray("dir./x") << false;
        QTest::newRow("name ending in dot") << QByteArray("x.") << false;
        QTest::newRow("part ending in blank") << QByteArray("dir /x") << false;
        QTest::newRow("three dots") << QByteArray("...") << false;
        QTest::newRow("stream name") << QByteArray("x.txt:hidden") << false;
        QTest::newRow("wildcard star") << QByteArray("a*b") << false;
        QTest::newRow("wildcard question") << QByteArray("a?b") << false;
        QTest::newRow("angle bracket") << QByteArray("a<b") << false;
        QTest::newRow("pipe") << QByteArray("a|b") << false;
        QTest::newRow("double quote") << QByteArray("a\"b") << false;
        // C0 AF would decode to 0x2F, a slash written in two bytes; a check that looks for the
        // byte "/" alone would miss it.
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                      "b")
                                        << false;
        QTest::newRow("lone continuation byte") << QByteArray("a\x80") << false;
        QTest::newRow("cut sequence") << QByteArray("a\xD0") << false;
        // ED A0 80 decodes to U+D800, half of a surrogate pair, which UTF-8 does not allow.
        QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << false;
    }

    void pathRules()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, safe);
        // The size is passed along so that the view reaches past a NUL. An empty reason means the
        // path is accepted; which rule refused it is not compared.
        const std::string_view reason = UnsafePathReason(std::string_view(path.constData(), path.size()));
        QCOMPARE(reason.empty(), safe);
    }

    // Each refused entry sits in a package beside a good one: it is neither listed nor
    // written, and one warning names it.
    void refusedEntries_data()
    {
        QTest::addColumn<TestEntry>("entry");
        QTest::addColumn<QString>("shownName");
        const auto row = [](const char *tag, const QByteArray &name) {
            // The expected name is made by PrintablePath, so these rows do not test how it writes
            // odd bytes; hiddenControlBytes does, with literal texts.
            QTest::newRow(tag) << FileEntry(name, "evil") << QString::fromStdString(PrintablePath(name.toStdString()));
        };
        row("absolute", "/res/x.txt");
        // No part of this name is forbidden in itself; it is refused for not being below res.
        row("outside res", "other/x.txt");
        row("parent first", "../x.txt");
        row("parent inside", "res/../x.txt");
        row("parent deeper", "res/a/../../x.txt");
        row("drive", "C:/res/x.txt");
        row("drive inside", "res/C:x.txt");
        row("UNC", "\\\\srv\\sh\\res\\x.txt");
        row("long UNC", "\\\\?\\C:\\x.txt");
        row("backslash parents", "res/a\\..\\..\\x.txt");
        row("device", "res/CON");
        row("device with extension", "res/gui/aux.txt");
        row("dot at end", "res/dir./x.txt");
        row("blank at end", "res/dir /x.txt");
        row("empty part", "res//x.txt");
        row("colon stream", "res/x.txt:s");
        QTest::newRow("symbolic link") << LinkEntry("res/link", "../../sentinel") << QStringLiteral("res/link");
        TestEntry windowsLink = FileEntry("res/junction", "x");
        // 0x10 marks a directory and 0x400 a reparse point; the leading 0 is the MS-DOS system
        // number.
        windowsLink.attributes = {0, 0x410}; // MS-DOS made: directory + reparse point
        QTest::newRow("reparse point") << windowsLink << QStringLiteral("res/junction");
        TestEntry unixExtension = FileEntry("res/link7", "../../x");
        // The upper 16 bits hold the Unix mode 0120777, a symbolic link, although the system
        // number is 0. Looking at the mode only for packages made on Unix would let this entry
        // through.
        unixExtension.attributes = {0, (0120777u << 16) | 0x8020};
        QTest::newRow("Unix mode from a Windows archiver") << unixExtension << QStringLiteral("res/link7");
        TestEntry pkwareLink = FileEntry("res/hardlink", "");
        // The mode 0100644 says regular file, so only the extra field set below gives the link
        // away.
        pkwareLink.attributes = {ZIP_OPSYS_UNIX, 0100644u << 16};
        // The link's target follows 12 bytes of times and owner numbers, left at zero here.
        pkwareLink.pkwareUnixField = QByteArray(12, '\0') + QByteArray("../../etc/passwd");
        QTest::newRow("PKWARE link field") << pkwareLink << QStringLiteral("res/hardlink");
        TestEntry fifo = FileEntry("res/pipe", "");
        // 0010000 is the file type of a named pipe, 0644 its permissions.
        fifo.attributes = {ZIP_OPSYS_UNIX, 0010644u << 16};
        QTest::newRow("named pipe") << fifo << QStringLiteral("res/pipe");
    }

    void refusedEntries()
    {
        QFETCH(TestEntry, entry);
        QFETCH(QString, shownName);
        const QString packages = Path(QStringLiteral("packages"));
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(WriteTestPackage(packages + QStringLiteral("/a.pkg"), {FileEntry("res/good.txt", "good"), entry}));

        Messages warnings;
        const Listing listing = ListPackages(FsPath(packages), warnings.Sink());
        // The whole text is compared: a UTF-8 byte order mark, then names without the leading
        // res/, each ended by CR LF. A refused entry that was listed would show up as an extra
        // line.
        QCOMPARE(QByteArray::fromStdString(listing.text), QByteArray("\xEF\xBB\xBFgood.txt\r\n"));
        QCOMPARE(warnings.lines.size(), 1);
        QVERIFY2(warnings.lines.first().contains(shownName), qPrintable(warnings.lines.first()));

        // Extraction opens the packages afresh and warns again, so it needs its own collector;
        // sharing the first would give two lines.
        Messages extractionWarnings;
        Messages errors;
        // The output lies one folder deeper than needed so that an entry climbing out still lands
        // where the listings below look: ../x.txt would become out/x.txt.
        const ExtractionSummary summary =
            ExtractAll(packages, Path(QStringLiteral("out/inner")), extractionWarnings, errors);
        QCOMPARE(summary.written, std::size_t(1));
        // A refused entry counts as a warning and not as an error.
        QCOMPARE(errors.lines, QStringList());
        QCOMPARE(extractionWarnings.lines.size(), 1);
        QCOMPARE(
            EntriesBelow(Path(QStringLiteral("out"))),
            QStringList({QStringLiteral("inner"), QStringLiteral("inner/res"), QStringLiteral("inner/res/good.txt")}));
        // Looks at the whole work folder, to catch a file written beside out as well.
        QCOMPARE(EntriesBelow(work_.path()),
                 QStringList({QStringLiteral("out"), QStringLiteral("out/inner"), QStringLiteral("out/inner/res"),
                              QStringLiteral("out/inner/res/good.txt"), QStringLiteral("packages"),
                              QStringLiteral("packages/a.pkg")}));
    }

    // Bytes that the archive library would hide: it turns a NUL of a name into a blank, and
    // reads a name without the UTF-8 flag as code page 437, where control bytes are symbols.
    void hiddenControlBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("codePage437");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("NUL") << QByteArray("x\0y", 3) << false << QStringLiteral("res/x\\x00y.txt");
        QTest::newRow("start of heading") << QByteArray("x\x01y") << false << QStringLiteral("res/x\\x01y.txt");
        QTest::newRow("start of heading, code page 437")
            << QByteArray("x\x01y") << true << QStringLiteral("res/x\\x01y.txt");
        // The escape byte is shown with capital hex digits, \x1B, whatever the case in the source.
        QTest::newRow("escape, code page 437") << QByteArray("x\x1by") << true << QStringLiteral("res/x\\x1By.txt");
    }

    void hiddenControlBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, codePage437);
        QFETCH(QString, shownName);
        const QString packages = Path(QStringLiteral("packages"));
        QVERIFY(QDir().mkpath(packages));
        const QString package = packages + QStringLiteral("/a.pkg");
        // The three bytes x#y hold the place for the row's bytes, which are put in once the
        // package is written.
        TestEntry entry = FileEntry("res/x#y.txt", "evil");
        entry.codePage437Name = codePage437;
        QVERIFY(WriteTestPackage(package, {FileEntry("res/good.txt", "good"), entry}));
        // Each row's bytes are three long, like the text they replace, so no length or offset in
        // the archive changes; its checksums cover the content and not the names.
        QVERIFY(PatchFile(package, "x#y", bytes));

        Messages warnings;
        const Listing listing = ListPackages(FsPath(packages), warnings.Sink());
        QCOMPARE(QByteArray::fromStdString(listing.text), QByteArray("\xEF\xBB\xBFgood.txt\r\n"));
        QCOMPARE(warnings.lines.size(), 1);
        QVERIFY2(warnings.lines.first().contains(shownName), qPrintable(warnings.lines.first()));
    }

    // A blank that really is a blank in the middle of a name is fine.
    void blankInsideNameIsKept()
    {
        const QString packages = Path(QStringLiteral("packages"));
        QVERIFY(QDir().mkpath(packages));
        // The counterpart of the NUL row: as the library shows a NUL as a blank, refusing every
        // blank would look right there but fail here.
        QVERIFY(WriteTestPackage(packages + QStringLiteral("/a.pkg"), {FileEntry("res/My Maps/first map.xml")}));
        Messages warnings;
        const Listing listing = ListPackages(FsPath(packages), warnings.Sink());
        QCOMPARE(QByteArray::fromStdString(listing.text), QByteArray("\xEF\xBB\xBFMy Maps/first map.xml\r\n"));
        QCOMPARE(warnings.lines, QStringList());
    }

    // A link planted below the output folder is never followed: not where a folder is
    // needed, not as the output's res folder; where the file goes, the link is replaced.
    void plantedLinks_data()
    {
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<QString>("linkPath"); // below the output folder
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QByteArray>("entryName");
        QTest::addColumn<bool>("written");
        // If the link were followed, res/x/y would land on sentinel/y and overwrite "keep".
        QTest::newRow("folder on the way") << LinkKind::Symbolic << QStringLiteral("res/x")
                                           << QStringLiteral("../../sentinel") << QByteArray("res/x/y") << false;
        // Followed, this link would put the file at sentinel/x/y, leaving sentinel/y unchanged;
        // the listing of the sentinel folder is what would show it.
        QTest::newRow("res itself") << LinkKind::Symbolic << QStringLiteral("res") << QStringLiteral("../sentinel")
                                    << QByteArray("res/x/y") << false;
        // Here the folders are real and only the last name is a link, which gives way to the new
        // file while its target keeps its content.
        QTest::newRow("the file itself") << LinkKind::Symbolic << QStringLiteral("res/x/y")
                                         << QStringLiteral("../../../sentinel/y") << QByteArray("res/x/y") << true;
#ifdef _WIN32
        QTest::newRow("junction on the way") << LinkKind::Junction << QStringLiteral("res/x")
                                             << QStringLiteral("../../sentinel") << QByteArray("res/x/y") << false;
        QTest::newRow("junction for res") << LinkKind::Junction << QStringLiteral("res")
                                          << QStringLiteral("../sentinel") << QByteArray("res/x/y") << false;
#endif
    }

    void plantedLinks()
    {
        QFETCH(LinkKind, kind);
        QFETCH(QString, linkPath);
        QFETCH(QString, linkTarget);
        QFETCH(QByteArray, entryName);
        QFETCH(bool, written);
        const QString packages = Path(QStringLiteral("packages"));
        const QString output = Path(QStringLiteral("out"));
        const QString sentinel = Path(QStringLiteral("sentinel"));
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QDir().mkpath(sentinel));
        QVERIFY(WriteWholeFile(sentinel + QStringLiteral("/y"), "keep"));
        QVERIFY(WriteTestPackage(packages + QStringLiteral("/a.pkg"), {FileEntry(entryName, "extracted")}));
        const QString link = output + QLatin1Char('/') + linkPath;
        // Makes the link's parent only, as the name of the link itself must still be free.
        QVERIFY(QDir().mkpath(QFileInfo(link).path()));
        if (const QString reason = MakeLink(kind, linkTarget, link); !reason.isEmpty()) {
#ifdef _WIN32
            QSKIP(qPrintable(reason)); // making links is the user's privilege there
#else
            QFAIL(qPrintable(reason));
#endif
        }

        Messages warnings;
        Messages errors;
        const ExtractionSummary summary = ExtractAll(packages, output, warnings, errors);

        QCOMPARE(ReadWholeFile(sentinel + QStringLiteral("/y")), QByteArray("keep"));
        QCOMPARE(FilesBelow(sentinel), QStringList({QStringLiteral("y")}));
        QCOMPARE(summary.written, std::size_t(written ? 1 : 0));
        // Unlike a refused entry, a link in the way is an error: the package is good and the
        // output cannot be written.
        QCOMPARE(errors.lines.size(), written ? 0 : 1);
        if (written) {
            const QFileInfo file(output + QLatin1Char('/') + QString::fromUtf8(entryName));
            // Checked apart from the content, since reading through a link would give the same
            // bytes.
            QVERIFY(!file.isSymLink());
            QCOMPARE(ReadWholeFile(file.filePath()), QByteArray("extracted"));
        } else {
            QVERIFY2(errors.lines.first().contains(QStringLiteral("link or not a folder")),
                     qPrintable(errors.lines.first()));
        }
    }
};

// Runs the tests without creating an application object, as none of them needs an event loop.
QTEST_APPLESS_MAIN(TestEntrySafety)
#include "tst_entry_safety.moc"
