// The unpacker contract's filter matching, which the reference unpacker extracts by and the
// program counts each unpack-list entry's files by. What an extraction takes is tested with
// the unpacker itself; these are the corners of the matching on its own.

#include <QTest>

#include <string>

#include "common/ascii_case.h"
#include "common/entry_filter.h"

using namespace zelq;

// Qt Test runs a function once for each row of its _data companion, so a new case needs only a new
// row with the same columns.
class TestEntryFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wildcards_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star takes any run") << QByteArray("a*c") << QByteArray("abbbc") << true;
        QTest::newRow("star takes nothing") << QByteArray("a*c") << QByteArray("ac") << true;
        // With the first star on "x", the second has to stretch over "xxa" before the b fits.
        QTest::newRow("a later star backs up") << QByteArray("*a*b") << QByteArray("xaxxab") << true;
        // The name ends while the pattern still has its g to match.
        QTest::newRow("star, then a missing end") << QByteArray("*.png") << QByteArray("icon.pn") << false;
        QTest::newRow("question mark takes one ASCII character") << QByteArray("ic?n") << QByteArray("icon") << true;
        // The first letter is two bytes in UTF-8. A question mark that took a single byte would
        // leave the other one in front of the rest and fail.
        QTest::newRow("question mark takes one whole UTF-8 character")
            << QByteArray("?ар") << QByteArray("бар") << true;
        // The pattern stands for two characters and the name has three.
        QTest::newRow("question mark takes no more than one") << QByteArray("?р") << QByteArray("бар") << false;
        QTest::newRow("A-Z in either case") << QByteArray("ICON.PNG") << QByteArray("icon.png") << true;
        QTest::newRow("other letters keep their case") << QByteArray("БАР") << QByteArray("бар") << false;
        // A closing ".*" may match nothing at all, its dot included.
        QTest::newRow(".* takes a name without a dot") << QByteArray("Makefile.*") << QByteArray("Makefile") << true;
        QTest::newRow(".* takes any extension") << QByteArray("readme.*") << QByteArray("readme.txt") << true;
        // Without the star the dot has to be in the name, unlike in the ".*" rows above.
        QTest::newRow("a plain dot is no wildcard") << QByteArray("readme.") << QByteArray("readme") << false;
    }

    void wildcards()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, name);
        QFETCH(bool, matches);
        QCOMPARE(MatchesWildcard(pattern.toStdString(), name.toStdString()), matches);
    }

    void everyName_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("every");
        QTest::newRow("*") << QByteArray("*") << true;
        QTest::newRow("**") << QByteArray("**") << true;
        // This counts as every name because ".*" also takes a name without a dot, as the Makefile
        // row shows.
        QTest::newRow("*.*") << QByteArray("*.*") << true;
        QTest::newRow("*.png") << QByteArray("*.png") << false;
        // A question mark needs exactly one character, so longer names fall outside.
        QTest::newRow("?") << QByteArray("?") << false;
        // With no star in front, a name such as "icon" does not fit the dot.
        QTest::newRow(".*") << QByteArray(".*") << false;
        // An empty pattern is not read as a wish for everything.
        QTest::newRow("empty") << QByteArray() << false;
    }

    void everyName()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(bool, every);
        QCOMPARE(MatchesEveryName(pattern.toStdString()), every);
    }

    // A wildcard only in the last part makes a pattern; before it, the parts name a folder.
    void filterParts_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("pattern");
        QTest::newRow("folder and pattern")
            << QByteArray("gui/fonts/*.png") << QByteArray("gui/fonts") << QByteArray("*.png");
        // With no slash in the filter there is no folder part, and the target stays empty.
        QTest::newRow("pattern at the top") << QByteArray("*.*") << QByteArray() << QByteArray("*.*");
        // Without a wildcard the whole path is the target and the pattern is empty, whether it
        // names a file or a folder.
        QTest::newRow("named file") << QByteArray("gui/icon.png") << QByteArray("gui/icon.png") << QByteArray();
        QTest::newRow("trailing slashes") << QByteArray("gui//") << QByteArray("gui") << QByteArray();
        // The star here is kept as a plain character of the target.
        QTest::newRow("wildcard before the last part")
            << QByteArray("g*/icon.png") << QByteArray("g*/icon.png") << QByteArray();
    }

    void filterParts()
    {
        QFETCH(QByteArray, filter);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, pattern);
        const EntryFilter parsed(filter.toStdString());
        QCOMPARE(QByteArray::fromStdString(parsed.Target()), target);
        QCOMPARE(QByteArray::fromStdString(parsed.Pattern()), pattern);
        // An empty target alone does not make a filter empty: "*.*" has none and still has a
        // pattern.
        QCOMPARE(parsed.IsEmpty(), filter.isEmpty());
    }

    // A named folder takes what lies below it, and no other name that merely begins the same.
    void namedFolderTakesItsWholeBranchOnly_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("matches");
        QTest::newRow("the folder itself") << QByteArray("gui") << true;
        QTest::newRow("below it") << QByteArray("gui/fonts/a.png") << true;
        QTest::newRow("other case") << QByteArray("GUI/a.png") << true;
        // A bare prefix comparison would accept this one; after "gui" the path must end or go on
        // with a slash.
        QTest::newRow("a longer name") << QByteArray("gui2/a.png") << false;
        QTest::newRow("a shorter name") << QByteArray("gu") << false;
    }

    void namedFolderTakesItsWholeBranchOnly()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, matches);
        QCOMPARE(EntryFilter("gui").Matches(path.toStdString()), matches);
    }

    // The one case folding that the filters, the tree's searches and the reserved names share.
    void asciiFoldingLeavesOtherCharacters()
    {
        QCOMPARE(FoldAscii('a'), 'A');
        QCOMPARE(FoldAscii('z'), 'Z');
        // The brace comes right after z in ASCII, so it shows a range that reaches one character
        // too far.
        QCOMPARE(FoldAscii('{'), '{');
        // This letter has an upper case in Unicode, which the folding must not apply.
        QCOMPARE(FoldAscii(u'\u00e9'), u'\u00e9');
        QCOMPARE(LowerAscii(u'Q'), u'q');
        QCOMPARE(LowerAscii(u'\u0411'), u'\u0411');
        // The at sign comes right before A, the lower edge of the letters.
        QVERIFY(IsAsciiLetter('k') && IsAsciiLetter(u'K') && !IsAsciiLetter('@') && !IsAsciiLetter(u'\u0431'));
        QVERIFY(EqualsIgnoringAsciiCase(std::u16string_view(u"GuI"), std::u16string_view(u"gUi")));
        QVERIFY(StartsWithIgnoringAsciiCase("LPT1.txt", "lpt"));
        // Only the last letter differs, G against h, so the comparison has to reach the end of the
        // suffix.
        QVERIFY(!EndsWithIgnoringAsciiCase("a.PNG", "pnh"));
    }
};

QTEST_APPLESS_MAIN(TestEntryFilter)
#include "tst_entry_filter.moc"
