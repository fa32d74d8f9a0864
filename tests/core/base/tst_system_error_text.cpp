#include <QTest>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

#include "core/base/system_error.h"
#include "under_wine.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace zelq;
using zelq::test::UnderWine;

class TestSystemErrorText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The texts users read for the errors the program names. On Windows they are the
    // system's own, in its language: the C run-time only knows English ones.
    void errorsAreWordedByTheSystem_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("wineWordsIt"); // Wine's message table lacks some of Windows' texts
        QTest::newRow("missing") << ENOENT << true;
        QTest::newRow("not a folder") << ENOTDIR << true;
        QTest::newRow("a folder") << EISDIR << false;
        QTest::newRow("denied") << EACCES << true;
        QTest::newRow("disk full") << ENOSPC << true;
        QTest::newRow("too large") << EFBIG << false;
        QTest::newRow("no such character") << EILSEQ << true;
    }

    void errorsAreWordedByTheSystem()
    {
        QFETCH(int, code);
        QFETCH(bool, wineWordsIt);
        if (!wineWordsIt && UnderWine())
            QSKIP("Wine has no text for this Windows error; the C run-time's stands in");
        const QString text = SystemErrorText(code);
        const QString runTimeText = QString::fromStdString(std::error_code(code, std::generic_category()).message());
        QVERIFY(!text.isEmpty());
        QCOMPARE(ErrorCodeText(std::error_code(code, std::generic_category())), text);
#ifdef Q_OS_WIN
        QVERIFY2(text != runTimeText, qPrintable(text));
        QVERIFY2(!text.endsWith(u'\n') && !text.endsWith(u'\r'), qPrintable(text));
        if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[\u0430-\u044F]"))), qPrintable(text));
#else
        QCOMPARE(text, runTimeText);
#endif
    }

    // What the program says of a missing folder begins with that same text.
    void missingFolderIsNamedWithTheSystemsText()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing"));
        const Result<> exists = CheckExists(missing);
        QVERIFY(!exists.Ok());
        QVERIFY2(exists.Error().endsWith(u' ' + missing), qPrintable(exists.Error()));
#ifdef Q_OS_WIN
        QVERIFY2(!exists.Error().startsWith(QStringLiteral("No such file or directory")), qPrintable(exists.Error()));
#endif
    }
};

QTEST_GUILESS_MAIN(TestSystemErrorText)
#include "tst_system_error_text.moc"
