/*
 * Checks HasBadPathChars against a second statement of its rule, first for each UTF-16 code unit
 * alone, then for whole paths, where a single bad unit makes the path bad. A change to the rule
 * has to reach the table and the expected count here too.
 */
#include <QTest>

#include "core/settings/path_check.h"

using namespace zelq;

class TestPathCheck : public QObject {
    Q_OBJECT

    static bool IsAllowed(int unit)
    {
        // The gaps in printable ASCII are 34, 42, 60, 62, 63 and 124, which are " * < > ? and |.
        // Above 126 just 185 passes.
        return unit == 32 || unit == 33 || (unit >= 35 && unit <= 41) || (unit >= 43 && unit <= 59) || unit == 61
               || (unit >= 64 && unit <= 123) || unit == 125 || unit == 126 || unit == 185;
    }

private Q_SLOTS:
    void everyCodeUnitAgainstTheTable()
    {
        int allowedCount = 0;
        // An int can pass 0xFFFF and end the loop; a char16_t would wrap to 0.
        for (int unit = 0; unit <= 0xFFFF; ++unit) {
            const QChar c(static_cast<char16_t>(unit));
            const bool bad = HasBadPathChars(QStringView(&c, 1));
            // The two verdicts are opposites, so equal values mean a mismatch.
            if (bad == IsAllowed(unit))
                QFAIL(qPrintable(QStringLiteral("code unit %1 judged wrongly").arg(unit)));
            allowedCount += bad ? 0 : 1;
        }
        // The table's ranges add up to 2 + 7 + 17 + 1 + 60 + 2 + 1 = 90.
        QCOMPARE(allowedCount, 90);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bad");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("latin with spaces") << QStringLiteral("/home/me/My Games/res_packages") << false;
        QTest::newRow("windows drive") << QStringLiteral("C:\\Games\\res_packages") << false;
        QTest::newRow("cyrillic folder") << QStringLiteral("/home/me/Игры/res_packages") << true;
        QTest::newRow("question mark") << QStringLiteral("/a?b") << true;
        QTest::newRow("vertical bar") << QStringLiteral("/a|b") << true;
        QTest::newRow("superscript one") << QStringLiteral("/a\u00B9") << false;
        QTest::newRow("cedilla 184") << QStringLiteral("/a\u00B8") << true;
        QTest::newRow("masculine 186") << QStringLiteral("/a\u00BA") << true;
        QTest::newRow("bad at the end only") << QStringLiteral("/abc/def\"") << true;
    }

    void paths()
    {
        QFETCH(QString, path);
        QFETCH(bool, bad);
        QCOMPARE(HasBadPathChars(path), bad);
    }
};

QTEST_APPLESS_MAIN(TestPathCheck)
#include "tst_path_check.moc"
