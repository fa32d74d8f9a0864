/*
 * Checks the order of texts under several locales, and that the two ways to get it agree:
 * comparing sort keys and calling Compare directly. The locale is static state of Collation, so
 * each test sets its own before it compares anything. The sorting tests run both ways over the
 * same lines and expect the same list.
 */
#include <QTest>

#include <algorithm>

#include "collation.h"

using namespace zelq;

class TestCollation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sorted");
        // With case counted, G would come before g and Gui\c before gui\b. Here the letters after
        // the backslash decide: a, b, c.
        const QStringList mixedCase{QStringLiteral("gui\\b"), QStringLiteral("GUI\\a"), QStringLiteral("Gui\\c")};
        const QStringList mixedCaseSorted{QStringLiteral("GUI\\a"), QStringLiteral("gui\\b"), QStringLiteral("Gui\\c")};
        const QStringList star{QStringLiteral("res\\gui\\icon.png"), QStringLiteral("res\\gui\\*.*"),
                               QStringLiteral("res\\gui\\1.png")};
        const QStringList starSorted{QStringLiteral("res\\gui\\*.*"), QStringLiteral("res\\gui\\1.png"),
                                     QStringLiteral("res\\gui\\icon.png")};
        // These two orders must not depend on the locale, so the same expected lists serve all
        // three.
        for (const QByteArray &locale : {QByteArray("C"), QByteArray("en_US"), QByteArray("ru_RU")}) {
            QTest::addRow("%s: case ignored", locale.constData()) << locale << mixedCase << mixedCaseSorted;
            QTest::addRow("%s: star before digits and letters", locale.constData()) << locale << star << starSorted;
        }
        // By code point the capital Б comes before every small letter, which would put Банк first;
        // with case ignored it belongs between а and я.
        QTest::newRow("ru: cyrillic, case ignored")
            << QByteArray("ru_RU") << QStringList{QStringLiteral("ящик"), QStringLiteral("Банк"), QStringLiteral("азбука")}
            << QStringList{QStringLiteral("азбука"), QStringLiteral("Банк"), QStringLiteral("ящик")};
    }

    void order()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, sorted);
        Collation::SetLocale(locale);

        QStringList byKeys = lines;
        // The keys are built anew for each comparison. That is slow but does for three lines.
        std::sort(byKeys.begin(), byKeys.end(),
                  [](const QString &a, const QString &b) { return Collation::SortKey(a) < Collation::SortKey(b); });
        QCOMPARE(byKeys, sorted);

        QStringList byCompare = lines;
        std::sort(byCompare.begin(), byCompare.end(),
                  [](const QString &a, const QString &b) { return Collation::Compare(a, b) < 0; });
        QCOMPARE(byCompare, sorted);
    }

    void keysAgreeWithComparisons_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("C") << QByteArray("C");
        QTest::newRow("ru_RU") << QByteArray("ru_RU");
    }

    // Every pair of a varied set of texts is ordered alike by keys and by Compare.
    void keysAgreeWithComparisons()
    {
        QFETCH(QByteArray, locale);
        Collation::SetLocale(locale);
        // The set mixes cases likely to part the two ways: the empty text, both slashes, a space
        // and an underscore, digits of different length, and letters with marks in both cases.
        const QStringList texts{QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a/b"),
                                QStringLiteral("a\\b"), QStringLiteral("a b"), QStringLiteral("a_b"),
                                QStringLiteral("ab"), QStringLiteral("Ab.xml"), QStringLiteral("*.*"),
                                QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("é"),
                                QStringLiteral("E"), QStringLiteral("ё"), QStringLiteral("Ё"), QStringLiteral("ж")};
        // Each text also meets itself and each pair comes in both orders, so equality and the
        // reversed sign are covered too.
        for (const QString &a : texts) {
            for (const QString &b : texts) {
                const int byCompare = Collation::Compare(a, b);
                const int byKeys = Collation::SortKey(a).compare(Collation::SortKey(b));
                // Just the signs have to agree; the size of either number means nothing.
                QVERIFY2((byCompare < 0) == (byKeys < 0) && (byCompare == 0) == (byKeys == 0),
                         qPrintable(a + QStringLiteral(" vs ") + b));
            }
        }
    }

    void equalIgnoringCase()
    {
        Collation::SetLocale("C");
        QCOMPARE(Collation::Compare(u"RES\\GUI\\*.*", u"res\\gui\\*.*"), 0);
        // A text that is the beginning of another sorts before it.
        QVERIFY(Collation::Compare(u"res\\gui", u"res\\gui2") < 0);
    }
};

// No application object is created, so these tests can't use anything that needs one.
QTEST_APPLESS_MAIN(TestCollation)
#include "tst_collation.moc"
