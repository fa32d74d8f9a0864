/*
 * Checks the two forms in which the unpacker's listing command is prepared: the exact bytes of a
 * batch script and, outside Windows, a program with its arguments and output file. The cases only
 * compare the prepared values; they start no process.
 */
#include <QTest>

#include "listing_script.h"

using namespace zelq;

class TestListingScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void batchLines()
    {
        // The script's last line erases the script itself, since %~nx0 expands to the name and
        // extension of the running batch file.
        QCOMPARE(ListingScript::BatchText(u"C:\\Tools\\Lister\\zelqunpack.exe"_qs, u"D:\\Game\\res_packages"_qs,
                                          u"C:\\Tools\\Lister\\zelq_packages_contents"_qs),
                 QByteArray("Echo off\r\n"
                            "\"C:\\Tools\\Lister\\zelqunpack.exe\" -l \"D:\\Game\\res_packages\" > "
                            "\"C:\\Tools\\Lister\\zelq_packages_contents\"\r\n"
                            "Erase /q /f \"%~nx0\"\r\n"));
    }

    void batchQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("batch");
        QTest::newRow("plain") << u"a b"_qs << u"\"a b\""_qs;
        QTest::newRow("quote") << u"a'b"_qs << u"\"a'b\""_qs;
        // Quotation marks do not stop a batch file from expanding %PATH%; only a doubled percent
        // sign gives a literal one.
        QTest::newRow("percent") << u"%PATH%"_qs << u"\"%%PATH%%\""_qs;
    }
    void batchQuoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, batch);
        QCOMPARE(ListingScript::BatchQuoted(text), batch);
    }

#ifndef Q_OS_WIN
    // No shell: the unpacker itself, each path one whole argument, its output into the file.
    void unpackerRunsItself()
    {
        // A shell would split this folder at the blank and the semicolon and run the $(x), so it
        // has to arrive as one unchanged argument.
        const ListingCommand command = ListingScript::Command(u"/opt/zelq/zelqunpack"_qs, u"/g/a b; $(x)"_qs,
                                                              u"/opt/zelq/zelq_packages_contents"_qs,
                                                              u"/opt/zelq/zelq-unpacker-gui.sh"_qs);
        QCOMPARE(command.program, u"/opt/zelq/zelqunpack"_qs);
        QCOMPARE(command.arguments, (QStringList{u"-l"_qs, u"/g/a b; $(x)"_qs}));
        QCOMPARE(command.outputFile, u"/opt/zelq/zelq_packages_contents"_qs);
        QVERIFY(command.script.isEmpty());
    }
#endif
};

QTEST_GUILESS_MAIN(TestListingScript)
#include "tst_listing_script.moc"
