/*
 * Checks how content paths become a tree and how that tree is walked. Lines are sorted, then added
 * part by part below one top node, res; equal parts under the same parent share a node. The random
 * test builds the same tree a second, simpler way and compares the two in pre-order, while other
 * tests drive ContentTreeBuilder directly and read the tree after Finish. The selection tests
 * reduce a set of chosen nodes to the topmost ones.
 */
#include <QRandomGenerator>
#include <QTest>

#include <memory>

#include "content_tree_fixture.h"
#include "core/tree/content_tree.h"
#include "core/tree/listing_sort.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// The tree building in its plainest form: children in a list, found by walking it from the
// first child and comparing names exactly. The real builder must give the same tree.
struct PlainNode {
    QString name;
    // Kept in the order of first appearance, which is the sibling order the real tree has to show.
    std::vector<std::unique_ptr<PlainNode>> children;

    PlainNode *FindChild(const QString &part)
    {
        for (const auto &child : children) {
            if (child->name == part)
                return child.get();
        }
        return nullptr;
    }

    void AddPath(const QString &path)
    {
        // Walks down one part at a time. a/b followed by a/c reuses a and adds only c; an empty
        // part, as in a//b, is a name like any other, because split keeps empty parts.
        PlainNode *parent = this;
        for (const QString &part : path.split(u'/')) {
            PlainNode *child = parent->FindChild(part);
            if (!child) {
                // The child lives behind a unique_ptr, so the raw pointer taken next stays good
                // when the vector grows.
                parent->children.push_back(std::make_unique<PlainNode>(PlainNode{part, {}}));
                child = parent->children.back().get();
            }
            parent = child;
        }
    }

    void AppendPaths(const QString &prefix, QStringList &paths) const
    {
        for (const auto &child : children) {
            // A null prefix marks the top level, where the name stands alone; deeper down the
            // prefix is the path so far, and a node is listed before its children.
            const QString path = prefix.isNull() ? child->name : prefix + u'/' + child->name;
            paths.append(path);
            child->AppendPaths(path, paths);
        }
    }
};

QString RandomPart(QRandomGenerator &random)
{
    static const QStringList parts{u"gui"_qs,  u"GUI"_qs,     u"Gui"_qs,      u"a"_qs, u"b.xml"_qs, u""_qs,
                                   u"x\\y"_qs, u"gui_old"_qs, u"текстуры"_qs, u"1"_qs, u" "_qs};
    return parts[random.bounded(int(parts.size()))];
}

} // namespace

class TestContentTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Collation::SetLocale("C"); }

    // Random listings with repeated, case-varied and empty parts: the quick lookups (the
    // previous path, the hash) and the renumbering must not change a single node.
    void sameTreeAsTheWalkOverSiblings()
    {
        // The fixed seed gives the same listings on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (int round = 0; round < 20; ++round) {
            QStringList lines;
            const int count = 1 + random.bounded(400);
            for (int i = 0; i < count; ++i) {
                QStringList parts;
                const int depth = 1 + random.bounded(5);
                for (int d = 0; d < depth; ++d)
                    parts.append(RandomPart(random));
                lines.append(parts.join(u'/'));
            }
            RecordingProgress observer;
            Listing listing = ListingOf(lines);
            SortListing(listing, observer);
            PlainNode plain;
            // Reads the listing after the sort, since node order follows line order, and before
            // the listing is moved into BuildTree below.
            for (std::size_t i = 0; i < listing.lines.size(); ++i)
                plain.AddPath(u"res/"_qs + listing.Line(i).toString());
            QStringList expected;
            plain.AppendPaths(QString(), expected);

            QCOMPARE(PreOrderPaths(BuildTree(std::move(listing), observer)), expected);
        }
    }

    void manySiblingsStayInOrder()
    {
        ContentTreeBuilder builder;
        for (int i = 0; i < 5000; ++i)
            builder.AddPath(RootNode, u"big/"_qs + QString::number(i));
        // Finish is called on the moved builder, so all paths have to be added before this point.
        const ContentTree tree = std::move(builder).Finish();
        const NodeId big = tree.First();
        QCOMPARE(tree.ChildCount(big), 5000);
        // Names are added as 0, 1, 2 and so on without any sorting: row 10 holds 10, where sorted
        // text would put 10 right after 1.
        for (int row = 0; row < 5000; ++row) {
            const NodeId child = tree.Child(big, row);
            QCOMPARE(tree.Name(child), QString::number(row));
            QCOMPARE(tree.Row(child), row);
            QCOMPARE(tree.Parent(child), big);
        }
    }

    void pathPartsCompareExactly()
    {
        ContentTreeBuilder builder;
        // AddPath returns the node of the last part, so this makes both gui and a.xml and hands
        // back a.xml.
        const NodeId leaf = builder.AddPath(RootNode, u"gui/a.xml"_qs);
        const NodeId gui = builder.AddPath(RootNode, u"gui"_qs);
        QCOMPARE(builder.AddPath(gui, u"a.xml"_qs), leaf);
        QCOMPARE(builder.AddPath(RootNode, u"gui/a.xml"_qs), leaf);
        // Another letter case, the beginning of a name, a name below another parent: new nodes.
        for (const QString &other : {u"GUI"_qs, u"gu"_qs, u"a.xml"_qs}) {
            const NodeId node = builder.AddPath(RootNode, other);
            QVERIFY(node != gui && node != leaf);
        }
        const ContentTree tree = std::move(builder).Finish();
        QStringList topNames;
        for (qsizetype row = 0; row < tree.ChildCount(RootNode); ++row)
            topNames.append(tree.Name(tree.Child(RootNode, row)).toString());
        QCOMPARE(topNames, (QStringList{u"gui"_qs, u"GUI"_qs, u"gu"_qs, u"a.xml"_qs}));
        QCOMPARE(tree.ChildCount(tree.Child(RootNode, 0)), 1);
    }

    void navigation()
    {
        const ContentTree tree = TreeOf({u"a/x"_qs, u"a/y/z"_qs, u"b"_qs});
        QCOMPARE(PathOf(tree, tree.First()), u"res"_qs);
        QCOMPARE(PathOf(tree, tree.Last()), u"res/b"_qs);
        QCOMPARE(tree.Next(tree.Last()), NoNode);
        // The root itself has no name and no place in paths, but a walk may start from it.
        QCOMPARE(tree.Next(RootNode), tree.First());
        const NodeId z = NodeAtPath(tree, u"res/a/y/z"_qs);
        QCOMPARE(tree.PathParts(z), (QStringList{u"res"_qs, u"a"_qs, u"y"_qs, u"z"_qs}));
        QCOMPARE(tree.Depth(z), 4);
        QVERIFY(!tree.HasChildren(z));
        QVERIFY(tree.HasChildren(tree.Parent(z)));
        QCOMPARE(tree.Parent(tree.First()), RootNode);
        QCOMPARE(tree.Parent(RootNode), NoNode);

        const ContentTree empty;
        QVERIFY(empty.IsEmpty());
        QCOMPARE(empty.First(), NoNode);
        QCOMPARE(empty.Last(), NoNode);
    }

    void resolveSelection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("resolved");
        QTest::newRow("tree order, not selection order") << QStringList{u"res/b"_qs, u"res/a/y/z"_qs, u"res/a/x"_qs}
                                                         << QStringList{u"res/a/x"_qs, u"res/a/y/z"_qs, u"res/b"_qs};
        // res/a covers both nodes listed around it, so four chosen nodes come down to two.
        QTest::newRow("nodes below a selected node are left out")
            << QStringList{u"res/a/y/z"_qs, u"res/a"_qs, u"res/a/x"_qs, u"res/b"_qs}
            << QStringList{u"res/a"_qs, u"res/b"_qs};
        QTest::newRow("the top node covers everything")
            << QStringList{u"res/b"_qs, u"res"_qs, u"res/a/y"_qs} << QStringList{u"res"_qs};
        QTest::newRow("a node selected twice counts once")
            << QStringList{u"res/b"_qs, u"res/b"_qs} << QStringList{u"res/b"_qs};
        QTest::newRow("nothing") << QStringList() << QStringList();
    }

    void resolveSelection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, resolved);
        const ContentTree tree = TreeOf({u"a/x"_qs, u"a/y/z"_qs, u"b"_qs});
        std::vector<NodeId> nodes;
        // Nodes go in as chosen, neither sorted nor stripped of repeats, so ordering and reducing
        // them is left to ResolveSelection.
        for (const QString &path : selected)
            nodes.push_back(NodeAtPath(tree, path));
        QStringList paths;
        for (NodeId node : ResolveSelection(tree, nodes))
            paths.append(PathOf(tree, node));
        QCOMPARE(paths, resolved);
    }
};

QTEST_GUILESS_MAIN(TestContentTree)
#include "tst_content_tree.moc"
