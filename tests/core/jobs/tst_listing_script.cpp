#include <QTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

#include "core/base/native_path.h"
#include "core/base/system_error.h"
#include "core/jobs/listing_script.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace zelq;

#ifdef Q_OS_WIN
namespace {

// The long form of an existing path, whichever form it is given in.
QString LongPathOf(const QString &path)
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = ::GetLongPathNameW(path.toStdWString().c_str(), buffer, DWORD(std::size(buffer)));
    return length ? QString::fromWCharArray(buffer, int(length)).toLower() : QString();
}

} // namespace
#endif

class TestListingScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void batchLines()
    {
        QCOMPARE(ListingScript::BatchText(u"C:\\Tools\\Lister\\zelqunpack.exe"_qs, u"D:\\Game\\res_packages"_qs,
                                          u"C:\\Tools\\Lister\\zelq_packages_contents"_qs)
                     .Value(),
                 QByteArray("Echo off\r\n"
                            "\"C:\\Tools\\Lister\\zelqunpack.exe\" -l \"D:\\Game\\res_packages\" > "
                            "\"C:\\Tools\\Lister\\zelq_packages_contents\"\r\n"
                            "Erase /q /f \"%~f0\" & exit /b %ERRORLEVEL%\r\n"));
    }

    // A path the OEM code page can't hold is refused by name: with a stand-in character in
    // its place the script would name another file.
    void pathsTheCodePageLacksAreRefused_data()
    {
        QTest::addColumn<int>("which"); // 0 the unpacker, 1 the packages folder, 2 the listing file
        QTest::addColumn<QString>("path");
        QTest::newRow("unpacker, lone surrogate") << 0 << u"C:\\A"_qs + QChar(0xD800) + u"B\\zelqunpack.exe"_qs;
        QTest::newRow("listing file, lone surrogate")
            << 2 << u"C:\\A"_qs + QChar(0xDC00) + u"\\zelq_packages_contents"_qs;
#ifdef Q_OS_WIN
        QTest::newRow("packages folder, CJK") << 1 << u"D:\\\u65E5\u672C\\res_packages"_qs;
#endif
    }
    void pathsTheCodePageLacksAreRefused()
    {
        QFETCH(int, which);
        QFETCH(QString, path);
        QStringList paths{u"C:\\Tools\\zelqunpack.exe"_qs, u"D:\\Game\\res_packages"_qs,
                          u"C:\\Tools\\zelq_packages_contents"_qs};
        paths[which] = path;
        const Result<QByteArray> text = ListingScript::BatchText(paths[0], paths[1], paths[2]);
        QVERIFY(!text.Ok());
        QCOMPARE(text.Error(), SystemErrorText(EILSEQ) + u' ' + path);
    }

    void batchQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("batch");
        QTest::newRow("plain") << u"a b"_qs << u"\"a b\""_qs;
        QTest::newRow("quote") << u"a'b"_qs << u"\"a'b\""_qs;
        QTest::newRow("percent") << u"%PATH%"_qs << u"\"%%PATH%%\""_qs;
    }
    void batchQuoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, batch);
        QCOMPARE(ListingScript::BatchQuoted(text), batch);
    }

#ifdef Q_OS_WIN
    // A program folder with Cyrillic letters: line 2 holds them as bytes of the OEM code page.
    void batchLinesInTheOemCodePage()
    {
        if (::GetOEMCP() != 866)
            QSKIP(qPrintable(
                u"the system's OEM code page is %1, not 866 (the test runs again in a Russian Windows)"_qs.arg(
                    ::GetOEMCP())));
        QCOMPARE(
            ListingScript::BatchText(u"C:\\Программы\\zelqunpack.exe"_qs, u"D:\\Game\\res_packages"_qs,
                                     u"C:\\Программы\\zelq_packages_contents"_qs)
                .Value(),
            QByteArray("Echo off\r\n"
                       "\"C:\\\x8F\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB\\zelqunpack.exe\" -l \"D:\\Game\\res_packages\" > "
                       "\"C:\\\x8F\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB\\zelq_packages_contents\"\r\n"
                       "Erase /q /f \"%~f0\" & exit /b %ERRORLEVEL%\r\n"));
    }

    // A program folder with Cyrillic letters on a system whose OEM code page lacks them: the
    // script names the unpacker and the listing file by their short forms.
    void shortFormsForFoldersTheCodePageLacks()
    {
        if (::GetOEMCP() == 866)
            QSKIP("the OEM code page 866 holds Cyrillic letters (the English run checks short forms)");
        QTemporaryDir dir;
        const QString programDir = QDir::toNativeSeparators(dir.filePath(u"Игры (x86)"_qs));
        QVERIFY(QDir().mkpath(programDir));
        const QString unpacker = programDir + u"\\zelqunpack.exe"_qs;
        QFile exe(unpacker);
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.close();
        if (ShortPathForm(programDir) == programDir)
            QSKIP("this volume keeps no short names");

        const Result<QByteArray> text = ListingScript::BatchText(unpacker, u"D:\\Game\\res_packages"_qs,
                                                                 programDir + u"\\zelq_packages_contents"_qs);
        QVERIFY2(text.Ok(), qPrintable(text.Error()));
        const QList<QByteArray> line = text.Value().split('"');
        QCOMPARE(line.size(), 9);
        for (const QByteArray &path : {line[1], line[5]})
            QVERIFY2(std::all_of(path.begin(), path.end(), [](char c) { return uchar(c) < 0x80; }), path.constData());
        // The short forms name the same files.
        QCOMPARE(LongPathOf(QString::fromLatin1(line[1])), LongPathOf(unpacker));
        QVERIFY(line[5].endsWith("\\zelq_packages_contents"));
        QCOMPARE(LongPathOf(QString::fromLatin1(line[5].chopped(23))), LongPathOf(programDir));
    }

    // cmd gets the script's path as one quoted word that it strips exactly once (/s).
    void cmdRunsTheScriptWhole()
    {
        const ListingCommand command =
            ListingScript::Command(u"C:\\P (x86)\\zelqunpack.exe"_qs, u"D:\\Game\\res_packages"_qs,
                                   u"C:\\P (x86)\\zelq_packages_contents"_qs, u"C:\\P (x86)\\A&B\\gui.bat"_qs)
                .Value();
        QCOMPARE(command.program, u"cmd.exe"_qs);
        QCOMPARE(command.arguments,
                 (QStringList{u"/d"_qs, u"/s"_qs, u"/c"_qs, u"\"\"C:\\P (x86)\\A&B\\gui.bat\"\""_qs}));
        QVERIFY(command.outputFile.isEmpty());
        QVERIFY(command.script.startsWith("Echo off\r\n"));
    }
#endif

    // No shell: the unpacker itself, each path one whole argument, its output into the file.
    void unpackerRunsItself()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows runs the listing through a .bat and cmd (cmdRunsTheScriptWhole, and for real in "
              "tst_process_runner)");
#else
        const ListingCommand command =
            ListingScript::Command(u"/opt/zelq/zelqunpack"_qs, u"/g/a b; $(x)"_qs,
                                   u"/opt/zelq/zelq_packages_contents"_qs, u"/opt/zelq/zelq-unpacker-gui.sh"_qs)
                .Value();
        QCOMPARE(command.program, u"/opt/zelq/zelqunpack"_qs);
        QCOMPARE(command.arguments, (QStringList{u"-l"_qs, u"/g/a b; $(x)"_qs}));
        QCOMPARE(command.outputFile, u"/opt/zelq/zelq_packages_contents"_qs);
        QVERIFY(command.script.isEmpty());
#endif
    }
};

QTEST_GUILESS_MAIN(TestListingScript)
#include "tst_listing_script.moc"
