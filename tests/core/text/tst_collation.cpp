/*
 * Checks that Collation orders and identifies texts in the same way through its two routes,
 * Compare and SortKey, under several locales. Sorting is tested on short lists, agreement of the
 * routes on pairs of varied texts, and identity on texts that look alike but must stay apart
 * unless they differ in letter case alone. MergeSorted is tested as a user of that identity. The
 * locale is set by a static call and applies to the calls after it, so each test sets its own
 * before comparing and does not rely on the order of the tests.
 */
#include <QTest>

#include <algorithm>

#include "core/text/collation.h"
#include "core/unpack_list/unpack_list.h"

using namespace zelq;

class TestCollation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sorted");
        const QStringList mixedCase{QStringLiteral("gui\\b"), QStringLiteral("GUI\\a"), QStringLiteral("Gui\\c")};
        // Ordering by code units would give GUI\a, Gui\c, gui\b, because capitals come before
        // small letters. With case ignored the last letter decides: a, b, c.
        const QStringList mixedCaseSorted{QStringLiteral("GUI\\a"), QStringLiteral("gui\\b"), QStringLiteral("Gui\\c")};
        const QStringList star{QStringLiteral("res\\gui\\icon.png"), QStringLiteral("res\\gui\\*.*"),
                               QStringLiteral("res\\gui\\1.png")};
        // The star has to count as a character of its own. A collation that skips punctuation
        // would compare the *.* line as if the star and dot were not there.
        const QStringList starSorted{QStringLiteral("res\\gui\\*.*"), QStringLiteral("res\\gui\\1.png"),
                                     QStringLiteral("res\\gui\\icon.png")};
        for (const QByteArray &locale : {QByteArray("C"), QByteArray("en_US"), QByteArray("ru_RU")}) {
            QTest::addRow("%s: case ignored", locale.constData()) << locale << mixedCase << mixedCaseSorted;
            QTest::addRow("%s: star before digits and letters", locale.constData()) << locale << star << starSorted;
        }
        // By code units Банк would come first, since Б is U+0411 and а is U+0430.
        QTest::newRow("ru: cyrillic, case ignored")
            << QByteArray("ru_RU")
            << QStringList{QStringLiteral("ящик"), QStringLiteral("Банк"), QStringLiteral("азбука")}
            << QStringList{QStringLiteral("азбука"), QStringLiteral("Банк"), QStringLiteral("ящик")};
    }

    void order()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, sorted);
        Collation::SetLocale(locale);

        QStringList byKeys = lines;
        // std::sort is not stable, but no two lines in a row are equal under this order, so the
        // result is fully determined.
        std::sort(byKeys.begin(), byKeys.end(),
                  [](const QString &a, const QString &b) { return Collation::SortKey(a) < Collation::SortKey(b); });
        QCOMPARE(byKeys, sorted);

        // Starts again from the unsorted lines, so that the second route can't profit from the
        // first one's result.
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
        // No order is prescribed for these texts, just agreement: 9 may go before or after 10 as
        // long as both routes say the same. The set includes the empty text, letter-case pairs, a
        // zero-width space and both spellings of é, where a key and a comparison could easily
        // part.
        const QStringList texts{QString(),
                                QStringLiteral("a"),
                                QStringLiteral("A"),
                                QStringLiteral("a/b"),
                                QStringLiteral("a\\b"),
                                QStringLiteral("a b"),
                                QStringLiteral("a_b"),
                                QStringLiteral("ab"),
                                QStringLiteral("Ab.xml"),
                                QStringLiteral("*.*"),
                                QStringLiteral("10"),
                                QStringLiteral("9"),
                                QStringLiteral("é"),
                                QStringLiteral("E"),
                                QStringLiteral("ё"),
                                QStringLiteral("Ё"),
                                QStringLiteral("ж"),
                                QStringLiteral("a\u200Bb"),
                                QStringLiteral("\uFF41"),
                                QStringLiteral("\u30A2"),
                                QStringLiteral("\u3042"),
                                QStringLiteral("e\u0301")};
        // The pairs run in both directions and include each text with itself, 22 * 22 = 484 in
        // total.
        for (const QString &a : texts) {
            for (const QString &b : texts) {
                const int byCompare = Collation::Compare(a, b);
                const int byKeys = Collation::SortKey(a).compare(Collation::SortKey(b));
                // Only the signs have to match, so -1 from one route and -7 from the other agree.
                // With "less" and "equal" matching, "greater" follows.
                QVERIFY2((byCompare < 0) == (byKeys < 0) && (byCompare == 0) == (byKeys == 0),
                         qPrintable(a + QStringLiteral(" vs ") + b));
            }
        }
    }

    void identity_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        for (const QByteArray &locale : {QByteArray("C"), QByteArray("ru_RU"), QByteArray("ja_JP")}) {
            const auto row = [&locale](const char *name, const QString &a, const QString &b, bool equal) {
                // The locale goes into the row's name, as in "C: latin case", so a failure shows
                // which locale it happened in.
                QTest::addRow("%s: %s", locale.constData(), name) << locale << a << b << equal;
            };
            row("latin case", u"RES\\GUI\\*.*"_qs, u"res\\gui\\*.*"_qs, true);
            row("cyrillic case", u"Щит.dds"_qs, u"щИТ.dds"_qs, true);
            // Σ has two small forms, σ and the word-final ς. Lowercasing letter by letter gives σ
            // and would leave ς different, so the forms have to be folded together.
            row("greek final sigma is a case form", u"ΟΔΟΣ"_qs, u"οδος"_qs, true);
            row("capital sharp s", u"\u1E9E"_qs, u"\u00DF"_qs, true);
            // From here on the pairs differ in more than letter case. Collators at their weaker
            // strengths treat many of them as equal, or skip the zero-width and control characters
            // altogether, so a collator's "equal" is not enough for identity.
            row("full width", u"res\\\uFF41.txt"_qs, u"res\\a.txt"_qs, false);
            row("full width capital", u"res\\\uFF21.txt"_qs, u"res\\a.txt"_qs, false);
            row("hiragana and katakana", u"\u3042.txt"_qs, u"\u30A2.txt"_qs, false);
            row("half width katakana", u"\uFF71.txt"_qs, u"\u30A2.txt"_qs, false);
            row("zero-width space", u"a\u200Bb.txt"_qs, u"ab.txt"_qs, false);
            row("zero-width joiner", u"a\u200Db"_qs, u"ab"_qs, false);
            row("control character", u"a\u0001b"_qs, u"ab"_qs, false);
            // Both look the same on screen, but the texts are not normalized before they are
            // compared.
            row("composed and decomposed accent", u"\u00E9"_qs, u"e\u0301"_qs, false);
            row("accent", u"e"_qs, u"\u00E9"_qs, false);
            // Full Unicode case folding would expand ß to ss; here ß matches its one-character
            // capital, in the row above, and not the pair of letters.
            row("sharp s is not ss", u"\u00DF"_qs, u"ss"_qs, false);
            row("superscript digit", u"x\u00B2"_qs, u"x2"_qs, false);
        }
    }

    // Equal ignoring letter case, and nothing else: the list keeps one entry of texts that
    // differ in letter case only, and one of each otherwise.
    void identity()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        Collation::SetLocale(locale);
        QCOMPARE(Collation::Compare(a, b) == 0, equal);
        QCOMPARE(Collation::SortKey(a) == Collation::SortKey(b), equal);
        // Swapping the arguments must negate the exact value, not just the sign: -1 one way and 2
        // the other would fail.
        QCOMPARE(Collation::Compare(a, b), -Collation::Compare(b, a));
        // A zero may stand only at the very end of a key. The last position is left out of the
        // search for that reason, and the key must not be empty.
        QVERIFY(!Collation::SortKey(a).chopped(1).contains('\0'));
    }

    // The unpack list merges by this identity: one entry for a letter-case variant, one each
    // for texts that differ in anything else.
    void listKeepsOneEntryPerIdentity()
    {
        Collation::SetLocale("C");
        // Six texts go in and five come out: RES\A.TXT falls together with res\a.txt, and the
        // spelling from the first list is the one kept.
        const QStringList merged =
            MergeSorted({u"res\\a.txt"_qs}, {u"RES\\A.TXT"_qs, u"res\\\uFF41.txt"_qs, u"res\\\u3042.txt"_qs,
                                             u"res\\\u30A2.txt"_qs, u"res\\a\u200B.txt"_qs});
        QCOMPARE(merged.size(), 5);
        QVERIFY(merged.contains(u"res\\a.txt"_qs));
        QVERIFY(!merged.contains(u"RES\\A.TXT"_qs));
    }

    // Printable ASCII texts carry no collator-only tie-break: each character must weigh on
    // its own, so two of them are equal only as the same letter in another case.
    void printableAsciiCharactersAreAllDistinct()
    {
        for (const QByteArray &locale : {QByteArray("C"), QByteArray("en_US"), QByteArray("ru_RU")}) {
            Collation::SetLocale(locale);
            for (char16_t a = 0x20; a < 0x7F; ++a) {
                for (char16_t b = 0x20; b < 0x7F; ++b) {
                    // Lowercasing changes letters only, so [ and { must differ although their
                    // codes are 0x20 apart, just like A and a.
                    const bool sameLetter = QChar(a).toLower() == QChar(b).toLower();
                    QVERIFY2((Collation::Compare(QStringView(&a, 1), QStringView(&b, 1)) == 0) == sameLetter,
                             qPrintable(QString::fromLatin1(locale) + u": "_qs + QChar(a) + u' ' + QChar(b)));
                }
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

QTEST_APPLESS_MAIN(TestCollation)
#include "tst_collation.moc"
