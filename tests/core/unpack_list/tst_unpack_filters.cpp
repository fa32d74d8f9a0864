/*
 * Checks how the entries of the unpack list become filters, and how one filter becomes the
 * unpacker's arguments. ReduceToFilters goes through the entries in order, takes off a leading res
 * folder and leaves out an entry that the previously kept one already covers. ExtractionArguments
 * then turns the filter's backslashes into slashes and puts it last, after -I.
 */
#include <QTest>

#include "core/unpack_list/unpack_filters.h"

using namespace zelq;

class TestUnpackFilters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reduce_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("filters");

        // Traced in order: gui\*.* is kept and covers gui\icon.png, which goes; gui2\*.* and
        // scripts\a.xml lie outside the entry kept before them and stay. The final *.* would cover
        // everything but comes last, so five entries give four filters.
        QTest::newRow("worked example") << QStringList{
            u"res\\gui\\*.*"_qs, u"res\\gui\\icon.png"_qs, u"res\\gui2\\*.*"_qs, u"res\\scripts\\a.xml"_qs,
            u"res\\*.*"_qs} << QStringList{u"gui\\*.*"_qs, u"gui2\\*.*"_qs, u"scripts\\a.xml"_qs, u"*.*"_qs};
        QTest::newRow("everything") << QStringList{u"res\\*.*"_qs} << QStringList{u"*.*"_qs};
        QTest::newRow("file below a folder entry")
            << QStringList{u"res\\gui\\*.*"_qs, u"res\\gui\\icon.png"_qs} << QStringList{u"gui\\*.*"_qs};
        // The comparison has to include the backslash after gui, because res\gui alone is also the
        // start of res\gui2 and that folder would be lost.
        QTest::newRow("sibling folder with a longer name is kept")
            << QStringList{u"res\\gui\\*.*"_qs, u"res\\gui2\\*.*"_qs} << QStringList{u"gui\\*.*"_qs, u"gui2\\*.*"_qs};
        // A file entry covers its own repeat, but not a longer name that merely starts with it.
        QTest::newRow("file with a longer name is kept")
            << QStringList{u"res\\scripts\\a.xml"_qs, u"res\\scripts\\a.xml.bak"_qs}
            << QStringList{u"scripts\\a.xml"_qs, u"scripts\\a.xml.bak"_qs};
        // Covering works forwards only: icon.png is already kept when its folder arrives. A list
        // sorted by MergeSorted has the folder first.
        QTest::newRow("typed folder entry at the end")
            << QStringList{u"res\\gui\\icon.png"_qs, u"res\\scripts\\a.xml"_qs, u"res\\gui\\*.*"_qs}
            << QStringList{u"gui\\icon.png"_qs, u"scripts\\a.xml"_qs, u"gui\\*.*"_qs};
        QTest::newRow("free entry without res") << QStringList{u"gui\\*.*"_qs} << QStringList{u"gui\\*.*"_qs};
        QTest::newRow("res inside a name stays")
            << QStringList{u"textures\\a.dds"_qs} << QStringList{u"textures\\a.dds"_qs};
        QTest::newRow("leading res in any case") << QStringList{u"RES\\Gui\\x.xml"_qs} << QStringList{u"Gui\\x.xml"_qs};
        QTest::newRow("climbing entries before the first kept one")
            << QStringList{u"..\\..\\x"_qs, u"res\\..\\..\\y"_qs, u"res\\a"_qs, u"res\\..\\..\\z"_qs}
            << QStringList{u"a"_qs, u"..\\..\\z"_qs};
        // The result has no filter at all, which differs from the one empty filter that an empty
        // entry gives.
        QTest::newRow("only climbing entries") << QStringList{u"..\\..\\x"_qs} << QStringList{};
        // Every text starts with the empty text, so a plain prefix check would let the empty entry
        // cover all that follows.
        QTest::newRow("empty entry gives an empty filter and guards nothing")
            << QStringList{QString(), u"res\\a"_qs} << QStringList{QString(), u"a"_qs};
        // An empty entry plus a backslash is also the start of \x, so the folder check has to pass
        // over an empty previous entry too. Two equal empty entries both stay, unlike other
        // repeats.
        QTest::newRow("empty entries: each kept, none covers the next")
            << QStringList{QString(), QString(), u"\\x"_qs, u"res\\a"_qs}
            << QStringList{QString(), QString(), u"\\x"_qs, u"a"_qs};
        // The empty entry becomes the previous kept one, so gui\*.* no longer covers the icon.
        QTest::newRow("empty entry between a folder and its file")
            << QStringList{u"res\\gui\\*.*"_qs, QString(), u"res\\gui\\icon.png"_qs}
            << QStringList{u"gui\\*.*"_qs, QString(), u"gui\\icon.png"_qs};
        QTest::newRow("repeated entry") << QStringList{u"res\\a.xml"_qs, u"res\\a.xml"_qs} << QStringList{u"a.xml"_qs};
        QTest::newRow("folder entry repeated")
            << QStringList{u"res\\gui\\*.*"_qs, u"res\\gui\\*.*"_qs} << QStringList{u"gui\\*.*"_qs};
        QTest::newRow("nested folder after its parent")
            << QStringList{u"res\\gui\\*.*"_qs, u"res\\gui\\icons\\*.*"_qs, u"res\\maps\\*.*"_qs}
            << QStringList{u"gui\\*.*"_qs, u"maps\\*.*"_qs};
        // When icon.png is reached the previous kept entry is maps\m.bin; the earlier gui\*.* is
        // not looked at again.
        QTest::newRow("only the previous kept entry covers")
            << QStringList{u"res\\gui\\*.*"_qs, u"res\\maps\\m.bin"_qs, u"res\\gui\\icon.png"_qs}
            << QStringList{u"gui\\*.*"_qs, u"maps\\m.bin"_qs, u"gui\\icon.png"_qs};
    }

    void reduce()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, filters);
        QCOMPARE(ReduceToFilters(entries), filters);
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("unpackerFilter");
        QTest::newRow("folder") << u"gui\\*.*"_qs << u"gui/*.*"_qs;
        QTest::newRow("blank stays one argument") << u"my folder\\*.*"_qs << u"my folder/*.*"_qs;
        // An empty filter still takes its place after -I, so there are six arguments in every
        // case.
        QTest::newRow("empty") << QString() << QString();
    }

    void arguments()
    {
        QFETCH(QString, filter);
        QFETCH(QString, unpackerFilter);
        // Each value is a separate list element, so the blanks in the folder and the filter need
        // no quotes.
        QCOMPARE(ExtractionArguments(u"/g/res_packages"_qs, u"/g/res unpack/tmp"_qs, filter),
                 (QStringList{u"-x"_qs, u"/g/res_packages"_qs, u"-o"_qs, u"/g/res unpack/tmp"_qs, u"-I"_qs,
                              unpackerFilter}));
    }
};

QTEST_APPLESS_MAIN(TestUnpackFilters)
#include "tst_unpack_filters.moc"
