#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "listing_script.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace zelq;

class TestListingScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
#ifdef Q_OS_WIN
    // Three lines ended by CR LF, every path quoted for cmd and in the OEM code page.
    void exactLines_data()
    {
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QByteArray>("oemAppDir");
        QTest::addColumn<uint>("oemCodePage");
        QTest::newRow("ascii") << u"C:\\Tools\\Lister"_qs << QByteArray("C:\\Tools\\Lister") << 0u;
        QTest::newRow("cyrillic, OEM 866 bytes") << u"C:\\Программы"_qs
                                                 << QByteArray("C:\\\x8F\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB") << 866u;
        QTest::newRow("percent doubled for the batch file") << u"C:\\100% sure"_qs << QByteArray("C:\\100%% sure") << 0u;
    }
    void exactLines()
    {
        QFETCH(QString, appDir);
        QFETCH(QByteArray, oemAppDir);
        QFETCH(uint, oemCodePage);
        if (oemCodePage != 0 && ::GetOEMCP() != oemCodePage)
            QSKIP(qPrintable(u"the system's OEM code page is %1, not %2 (the suite runs again in a Russian Windows)"_qs
                                 .arg(::GetOEMCP())
                                 .arg(oemCodePage)));
        QCOMPARE(ListingScript::Text(appDir + u"\\zelqunpack.exe"_qs, u"D:\\Game\\res_packages"_qs,
                                     appDir + u"\\zelq_packages_contents"_qs),
                 "Echo off\r\n\"" + oemAppDir + "\\zelqunpack.exe\" -l \"D:\\Game\\res_packages\" > \"" + oemAppDir
                     + "\\zelq_packages_contents\"\r\nErase /q /f \"%~nx0\"\r\n");
    }

    // cmd gets the script's path as one quoted word that it strips exactly once (/s).
    void interpreterKeepsThePathWhole()
    {
        QCOMPARE(ListingScript::Interpreter(), u"cmd.exe"_qs);
        QCOMPARE(ListingScript::InterpreterArguments(u"C:\\Program Files (x86)\\A&B\\gui.bat"_qs),
                 (QStringList{u"/d"_qs, u"/s"_qs, u"/c"_qs, u"\"\"C:\\Program Files (x86)\\A&B\\gui.bat\"\""_qs}));
    }
#else
    void exactLines()
    {
        QCOMPARE(ListingScript::Text(u"/opt/zelq/zelqunpack"_qs, u"/games/res_packages"_qs,
                                     u"/opt/zelq/zelq_packages_contents"_qs),
                 QByteArray("#!/bin/sh\n"
                            "'/opt/zelq/zelqunpack' -l '/games/res_packages' > '/opt/zelq/zelq_packages_contents'\n"
                            "rm -f -- \"$0\"\n"));
    }
#endif

    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("batch");
        QTest::newRow("plain") << u"a b"_qs << u"'a b'"_qs << u"\"a b\""_qs;
        QTest::newRow("quote") << u"a'b"_qs << u"'a'\\''b'"_qs << u"\"a'b\""_qs;
        QTest::newRow("percent") << u"%PATH%"_qs << u"'%PATH%'"_qs << u"\"%%PATH%%\""_qs;
        QTest::newRow("dollar") << u"$(x)`y`"_qs << u"'$(x)`y`'"_qs << u"\"$(x)`y`\""_qs;
    }
    void quoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, shell);
        QFETCH(QString, batch);
        QCOMPARE(ListingScript::ShellQuoted(text), shell);
        QCOMPARE(ListingScript::BatchQuoted(text), batch);
    }

    // Runs a real script whose "unpacker" prints its arguments: hostile characters in the
    // paths reach it as plain text and start nothing.
    void hostilePathsRunNothing()
    {
#ifdef Q_OS_WIN
        QSKIP("runs a POSIX shell script; on Windows the .bat runs through cmd in "
              "tst_process_runner's listingScriptRunsFromAwkwardFolders");
#else
        QTemporaryDir dir;
        const QString packDir = dir.filePath(u"a'b $(touch x) %PATH% ;c `touch y`"_qs);
        QVERIFY(QDir().mkpath(packDir));
        const QString fakeUnpacker = dir.filePath(u"zelq unpack's"_qs);
        {
            QFile file(fakeUnpacker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\"\n");
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        const QString contents = dir.filePath(u"contents $(touch z)"_qs);
        const QString script = dir.filePath(u"gui.sh"_qs);
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ListingScript::Text(fakeUnpacker, packDir, contents));
        }
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        shell.start(ListingScript::Interpreter(), ListingScript::InterpreterArguments(script));
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.exitCode(), 0);

        QFile output(contents);
        QVERIFY(output.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(output.readAll()), u"-l|"_qs + packDir + u'\n');
        for (const char *planted : {"x", "y", "z"})
            QVERIFY2(!QFile::exists(dir.filePath(QString::fromLatin1(planted))), planted);
        QVERIFY2(!QFile::exists(script), "the script removes itself");
#endif
    }
};

QTEST_GUILESS_MAIN(TestListingScript)
#include "tst_listing_script.moc"
