/*
 * Drives ContentTreeModel through Qt's model interface and checks its answers against the
 * ContentTree it was given. The cases build trees from path lists with TreeOf, hand them over with
 * SetTree, and compare what indexes report with what the nodes report. Each case makes its own
 * model; only the collation locale, set once at the start, is shared.
 */
#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QTest>

#include "content_tree_fixture.h"
#include "content_tree_model.h"

using namespace zelq;
using namespace zelq::test;

class TestContentTreeModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Collation::SetLocale("C"); }

    void passesTheModelTester()
    {
        ContentTreeModel model;
        // The tester has to be attached before SetTree: it listens to the model's signals and
        // rechecks the structure on changes, so the fill, the emptying and the refill are all
        // covered.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList lines;
        // 4 and 7 share no factor, so the 60 files spread over all 28 pairs of f and s folders,
        // two or three in each.
        for (int i = 0; i < 60; ++i)
            lines.append(QStringLiteral("f%1/s%2/file%3").arg(i % 4).arg(i % 7).arg(i));
        model.SetTree(TreeOf(lines));
        QCOMPARE(model.rowCount(), 1);
        model.SetTree(ContentTree());
        QCOMPARE(model.rowCount(), 0);
        model.SetTree(TreeOf({u"a"_qs, u"a/b"_qs}));
    }

    // Every row the model makes leads back to its node, and every node to its row.
    void indexesAndNodesMatch()
    {
        ContentTreeModel model;
        model.SetTree(TreeOf({u"gui/a.xml"_qs, u"GUI/b.xml"_qs, u"gui/sub/c.xml"_qs, u"x"_qs}));
        const ContentTree &tree = model.Tree();
        for (NodeId node = tree.First(); node != NoNode; node = tree.Next(node)) {
            const QModelIndex index = model.IndexOf(node);
            QCOMPARE(model.NodeOf(index), node);
            QCOMPARE(index.data().toString(), tree.Name(node));
            // A top row has an invalid parent index, which NodeOf turns into RootNode, so the top
            // needs no special case.
            QCOMPARE(model.NodeOf(index.parent()), tree.Parent(node));
            QCOMPARE(model.index(index.row(), 0, index.parent()), index);
            QCOMPARE(model.rowCount(index), int(tree.ChildCount(node)));
            QCOMPARE(index.flags().testFlag(Qt::ItemNeverHasChildren), !tree.HasChildren(node));
            QVERIFY(index.flags().testFlag(Qt::ItemIsDragEnabled));
            QVERIFY(!index.flags().testFlag(Qt::ItemIsEditable));
        }
        QVERIFY(!model.IndexOf(RootNode).isValid());
        QCOMPARE(model.NodeOf(QModelIndex()), RootNode);
    }

    // The drop target reads the tree's selection; the drag itself only copies and names its type.
    void dragsCarryOnlyTheirType()
    {
        ContentTreeModel model;
        model.SetTree(TreeOf({u"a"_qs, u"b"_qs}));
        const NodeId a = NodeAtPath(model.Tree(), u"res/a"_qs);
        QCOMPARE(model.supportedDragActions(), Qt::CopyAction);
        QCOMPARE(model.mimeTypes(), QStringList{ContentTreeModel::MimeType()});
        // mimeData hands a new object to its caller, which must delete it.
        std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOf(a)}));
        QCOMPARE(data->formats(), QStringList{ContentTreeModel::MimeType()});
        QVERIFY(data->data(ContentTreeModel::MimeType()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestContentTreeModel)
#include "tst_content_tree_model.moc"
