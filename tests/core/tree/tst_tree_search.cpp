/*
 * Checks two ways of finding a node of a content tree by its name: a search for text anywhere in
 * the name, repeated through a cursor, and a type-ahead search that compares beginnings. The tests
 * on a filled tree share the one from SearchTree, so their expected hits hang on its pre-order,
 * which has a test of its own. Nodes are turned into paths before they are compared, so a failure
 * shows a readable place. The locale and the code page are static state: the first is set once for
 * the class, the second is put back after each test.
 */
#include <QTest>

#include "content_tree_fixture.h"
#include "core/text/code_page.h"
#include "core/tree/tree_search.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// In pre-order: res, GUI.old, x, gui, a.xml, sub, gui.png, sounds, mygui.wav, zz, gu, Щит, щит.
ContentTree SearchTree()
{
    // The paths are given out of order and without the root: GUI.old stands behind gui and sounds
    // here, but comes first below res in the tree.
    return TreeOf({u"gui/a.xml"_qs, u"sounds/mygui.wav"_qs, u"gui/sub/gui.png"_qs, u"GUI.old/x"_qs, u"zz/gu"_qs,
                   u"Щит"_qs, u"щит"_qs});
}

} // namespace

class TestTreeSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Collation::SetLocale("C"); }
    // Qt Test runs this after each data row, so a code page set by incrementalComparison doesn't
    // reach the next row or test.
    void cleanup() { CodePage::ResetToSystem(); }

    // The expected hits in the tables below follow from this order. If the tree changes, they have
    // to change with it.
    void preOrderOfTheSearchTree()
    {
        QCOMPARE(
            PreOrderPaths(SearchTree()),
            (QStringList{u"res"_qs, u"res/GUI.old"_qs, u"res/GUI.old/x"_qs, u"res/gui"_qs, u"res/gui/a.xml"_qs,
                         u"res/gui/sub"_qs, u"res/gui/sub/gui.png"_qs, u"res/sounds"_qs, u"res/sounds/mygui.wav"_qs,
                         u"res/zz"_qs, u"res/zz/gu"_qs, u"res/Щит"_qs, u"res/щит"_qs}));
    }

    void repeatedEnter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hits"); // one per Enter; "<done>" for the end message
        // Names are compared, not paths: a.xml is no hit although it lies in gui. After mygui.wav
        // come zz, gu, Щит and щит, none of which contains gui, so that Enter gives the end
        // message and the next one starts at the top.
        const QStringList gui{u"res/GUI.old"_qs,          u"res/gui"_qs, u"res/gui/sub/gui.png"_qs,
                              u"res/sounds/mygui.wav"_qs, u"<done>"_qs,  u"res/GUI.old"_qs};
        QTest::newRow("every match in turn, then the end, then from the top again") << u"gui"_qs << gui;
        QTest::newRow("A-Z match either case") << u"GuI"_qs << gui;
        // Nothing follows щит in the tree, so the next search starts at the top at once and comes
        // round to щит again.
        QTest::newRow("only match is the last node: found on every Enter")
            << u"щит"_qs << QStringList{u"res/щит"_qs, u"res/щит"_qs, u"res/щит"_qs};
        QTest::newRow("Cyrillic capitals do not match small letters")
            << u"Щ"_qs << QStringList{u"res/Щит"_qs, u"<done>"_qs, u"res/Щит"_qs};
        QTest::newRow("after the last node, the top at once, without the message")
            << u"т"_qs << QStringList{u"res/Щит"_qs, u"res/щит"_qs, u"res/Щит"_qs};
        QTest::newRow("anywhere in the name") << u".PNG"_qs << QStringList{u"res/gui/sub/gui.png"_qs, u"<done>"_qs};
        QTest::newRow("empty text matches nothing") << QString() << QStringList{u"<done>"_qs, u"<done>"_qs};
        // The space at the end counts: if the text were trimmed, gui would be found.
        QTest::newRow("no match") << u"gui "_qs << QStringList{u"<done>"_qs};
    }

    // The search box: each Enter searches after the last hit; a miss starts over at the top.
    void repeatedEnter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, hits);
        const ContentTree tree = SearchTree();
        SearchCursor cursor;
        QStringList found;
        // A miss takes up a press as well, so the length of the list sets the number of presses.
        for (qsizetype press = 0; press < hits.size(); ++press) {
            const NodeId hit = cursor.FindNext(tree, text);
            found.append(hit == NoNode ? u"<done>"_qs : PathOf(tree, hit));
        }
        QCOMPARE(found, hits);
    }

    // A tree loaded afresh is searched from its top, wherever the last hit was.
    void restartedSearchBeginsAtTheTop()
    {
        const ContentTree tree = SearchTree();
        SearchCursor cursor;
        cursor.FindNext(tree, u"gui"_qs);
        cursor.FindNext(tree, u"gui"_qs);
        // Without the restart the third search would go on to res/gui/sub/gui.png.
        cursor.Restart();
        QCOMPARE(PathOf(tree, cursor.FindNext(tree, u"gui"_qs)), u"res/GUI.old"_qs);
    }

    void searchInAnEmptyTree()
    {
        QCOMPARE(FindNextMatch(ContentTree(), RootNode, u"a"_qs), NoNode);
        // With true the start node itself may be the hit, and even so the empty tree gives none.
        QCOMPARE(FindIncrementalMatch(ContentTree(), RootNode, true, IncrementalSearch(u"a"_qs)), NoNode);
    }

    // Name and typed text are compared over the length of the shorter one: gu against gui compares
    // two characters and matches, and an empty side leaves nothing to differ. A-Z match either
    // case; other characters must agree in the bytes the code page gives them.
    void incrementalComparison_data()
    {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        const QByteArray cp1251("windows-1251");
        QTest::newRow("name begins with the text") << cp1251 << u"gui"_qs << u"gu"_qs << true;
        QTest::newRow("name is a beginning of the text") << cp1251 << u"gu"_qs << u"gui"_qs << true;
        QTest::newRow("A-Z either case") << cp1251 << u"Gui_Old"_qs << u"gUI_o"_qs << true;
        QTest::newRow("a later letter differs") << cp1251 << u"abc"_qs << u"abd"_qs << false;
        QTest::newRow("the first letter differs") << cp1251 << u"b"_qs << u"a"_qs << false;
        QTest::newRow("empty name matches") << cp1251 << QString() << u"x"_qs << true;
        QTest::newRow("empty text matches") << cp1251 << u"x"_qs << QString() << true;
        QTest::newRow("cyrillic case is not folded") << cp1251 << u"щит"_qs << u"Щ"_qs << false;
        QTest::newRow("cyrillic in the code page") << cp1251 << u"Щит"_qs << u"щИ"_qs << false;
        QTest::newRow("ascii, then cyrillic") << cp1251 << u"aщит"_qs << u"AЩ"_qs << false;
        QTest::newRow("ascii, then the same cyrillic") << cp1251 << u"Aщит"_qs << u"aщи"_qs << true;
        // windows-1251 has neither the snowman nor the star, so nothing is left to tell them
        // apart.
        QTest::newRow("characters the code page lacks compare alike") << cp1251 << u"☃"_qs << u"★"_qs << true;
        QTest::newRow("cp1251: another cyrillic letter") << cp1251 << u"абв"_qs << u"д"_qs << false;
        QTest::newRow("cp1251: р is not я") << cp1251 << u"язык"_qs << u"р"_qs << false;
        QTest::newRow("cp1251: latin a is not cyrillic а") << cp1251 << u"абв"_qs << u"a"_qs << false;
        // The emoji takes two UTF-16 units but counts as one character; after it, a is compared
        // with A and matches.
        QTest::newRow("cp1251: non-BMP character is one character")
            << cp1251 << u"\U0001F600ab"_qs << u"\U0001F600A"_qs << true;
        // In UTF-8 a Cyrillic letter takes two bytes: every byte of a compared character counts.
        const QByteArray utf8("UTF-8");
        QTest::newRow("utf-8: one letter") << utf8 << u"щит"_qs << u"щ"_qs << true;
        QTest::newRow("utf-8: first byte differs") << utf8 << u"щит"_qs << u"Щ"_qs << false;
        // In UTF-8 а is D0 B0 and д is D0 B4, so a comparison of one byte per typed letter would
        // match here.
        QTest::newRow("utf-8: д is not а, though the first bytes agree") << utf8 << u"абв"_qs << u"д"_qs << false;
        QTest::newRow("utf-8: р is not я") << utf8 << u"язык"_qs << u"р"_qs << false;
        QTest::newRow("utf-8: two letters") << utf8 << u"дом"_qs << u"до"_qs << true;
        QTest::newRow("utf-8: second letter differs") << utf8 << u"дом"_qs << u"да"_qs << false;
        QTest::newRow("utf-8: name is a beginning of the text") << utf8 << u"до"_qs << u"дом"_qs << true;
        QTest::newRow("utf-8: mixed, A-Z folded") << utf8 << u"Gui_щит"_qs << u"gUI_щ"_qs << true;
        QTest::newRow("utf-8: mixed, cyrillic case exact") << utf8 << u"gui_щит"_qs << u"GUI_Щ"_qs << false;
        QTest::newRow("utf-8: ascii typed, cyrillic name") << utf8 << u"абв"_qs << u"a"_qs << false;
        QTest::newRow("utf-8: cyrillic typed, ascii name") << utf8 << u"a"_qs << u"а"_qs << false;
    }

    void incrementalComparison()
    {
        QFETCH(QByteArray, codePage);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // Set before the search text is built and compared, so that both sides are seen in the
        // same code page.
        CodePage::SetAnsi(codePage);
        QCOMPARE(IncrementalSearch(typed).Matches(name), matches);
    }

    void typeAheadOrder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("includeFrom");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hit");
        QTest::newRow("from the top") << QString() << false << u"gu"_qs << u"res/GUI.old"_qs;
        QTest::newRow("past the last hit") << u"res/GUI.old"_qs << false << u"gu"_qs << u"res/gui"_qs;
        QTest::newRow("the last hit itself") << u"res/gui"_qs << true << u"gui"_qs << u"res/gui"_qs;
        // zz differs in its first letter; gu is shorter than the typed text and agrees over its
        // two letters, so it is the hit.
        QTest::newRow("a node named gu matches gui")
            << u"res/sounds/mygui.wav"_qs << false << u"gui"_qs << u"res/zz/gu"_qs;
        QTest::newRow("wraps around to the top") << u"res/щит"_qs << false << u"gu"_qs << u"res/GUI.old"_qs;
        // The start node is passed over at first, but the search goes round the whole tree and
        // reaches it last.
        QTest::newRow("only the last hit matches") << u"res/gui/a.xml"_qs << false << u"a.x"_qs << u"res/gui/a.xml"_qs;
        QTest::newRow("no match") << u"res/gui"_qs << false << u"q"_qs << u"<none>"_qs;
    }

    void typeAheadOrder()
    {
        QFETCH(QString, from);
        QFETCH(bool, includeFrom);
        QFETCH(QString, typed);
        QFETCH(QString, hit);
        const ContentTree tree = SearchTree();
        // An empty path in the table stands for the root, which is where a search from the top
        // starts.
        const NodeId start = from.isEmpty() ? RootNode : NodeAtPath(tree, from);
        QCOMPARE(PathOf(tree, FindIncrementalMatch(tree, start, includeFrom, IncrementalSearch(typed))), hit);
    }
};

QTEST_GUILESS_MAIN(TestTreeSearch)
#include "tst_tree_search.moc"
