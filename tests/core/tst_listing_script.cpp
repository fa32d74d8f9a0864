#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "listing_script.h"

using namespace zelq;

class TestListingScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exactLines()
    {
        QCOMPARE(ListingScript::Text(u"/opt/zelq/zelqunpack"_qs, u"/games/res_packages"_qs,
                                     u"/opt/zelq/zelq_packages_contents"_qs),
                 QByteArray("#!/bin/sh\n"
                            "'/opt/zelq/zelqunpack' -l '/games/res_packages' > '/opt/zelq/zelq_packages_contents'\n"
                            "rm -f -- \"$0\"\n"));
    }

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
    }
};

QTEST_GUILESS_MAIN(TestListingScript)
#include "tst_listing_script.moc"
