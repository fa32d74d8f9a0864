/*
 * Checks the item model laid over a content tree. A tree is handed over with SetTree, which resets
 * the model, and nodes and indexes are then converted both ways with IndexOf and NodeOf. Change
 * marks are computed for the tree already in the model, add text to the names and decide which
 * rows stay when only changes are shown. Two tests keep a model tester attached, so each reset and
 * switch in them is checked as it happens.
 */
#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QTest>

#include <functional>

#include "content_tree_fixture.h"
#include "core/changes/change_marking.h"
#include "core/changes/snapshot_difference.h"
#include "core/tree/content_tree_model.h"

using namespace zelq;
using namespace zelq::test;

class TestContentTreeModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Collation::SetLocale("C"); }

    void passesTheModelTester()
    {
        ContentTreeModel model;
        // Attached while the model is still empty, so it also sees the first SetTree; declared
        // after the model, so it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList lines;
        // i % 4 and i % 7 repeat together only every 28 lines, so 60 lines give 4 folders of 7
        // subfolders with 2 or 3 files each. For i = 30 the line is f2/s2/file30.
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

    // Shown with only the changes, the model holds the marked nodes alone, each reachable from
    // its row and back, and passes the model tester through every switch.
    void onlyChangedShowsTheMarkedBranches()
    {
        ContentTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.SetTree(TreeOf({u"gui/a.xml"_qs, u"gui/b.xml"_qs, u"gui/sub/c.xml"_qs, u"maps/m"_qs, u"x"_qs}));
        SnapshotDifference difference;
        // The paths are written without the top folder res. The removed file has no node in the
        // tree, so it adds no row.
        difference.files = {{FileChange::Changed, 1, u"gui/sub/c.xml"_qs},
                            {FileChange::New, 2, u"x"_qs},
                            {FileChange::Removed, 3, u"gone"_qs}};
        model.SetMarkTexts({u"[n]"_qs, u"[c]"_qs, u"[h]"_qs, u"new"_qs, u"changed"_qs, u"holds"_qs});
        // Marks belong to the nodes of one tree, so they are made from the tree the model holds
        // now.
        model.SetChangeMarks(MarkChanges(model.Tree(), difference));
        model.SetOnlyChanged(true);

        QStringList shown;
        // A std::function, because the lambda calls itself. It returns void since a failing
        // QCOMPARE leaves with a bare return.
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                QCOMPARE(index.parent(), parent);
                QCOMPARE(model.IndexOf(model.NodeOf(index)), index);
                QCOMPARE(model.hasChildren(index), model.rowCount(index) > 0);
                shown.append(PathOf(model.Tree(), model.NodeOf(index)) + u' ' + index.data().toString());
                walk(index);
            }
        };
        walk({});
        // Each entry is the path, a space and the shown text. c.xml is marked changed, x new, and
        // the folders above c.xml only hold a change; b.xml and maps are missing.
        QCOMPARE(shown, (QStringList{u"res res [h]"_qs, u"res/gui gui [h]"_qs, u"res/gui/sub sub [h]"_qs,
                                     u"res/gui/sub/c.xml c.xml [c]"_qs, u"res/x x [n]"_qs}));
        QVERIFY(!model.IndexOf(NodeAtPath(model.Tree(), u"res/gui/a.xml"_qs)).isValid());
        QCOMPARE(model.IndexOf(NodeAtPath(model.Tree(), u"res/x"_qs)).data(Qt::ToolTipRole).toString(), u"new"_qs);

        model.SetOnlyChanged(false);
        QCOMPARE(model.rowCount(model.index(0, 0)), 3);
        QCOMPARE(model.IndexOf(NodeAtPath(model.Tree(), u"res/maps/m"_qs)).data().toString(), u"m"_qs);
        // A new tree comes without marks and whole.
        model.SetOnlyChanged(true);
        // The switch is on and the old tree has marks, so both have to be cleared by SetTree
        // itself.
        model.SetTree(TreeOf({u"a"_qs}));
        QVERIFY(!model.OnlyChanged());
        QCOMPARE(model.rowCount(model.index(0, 0)), 1);
        QCOMPARE(model.index(0, 0, model.index(0, 0)).data(ContentTreeModel::ChangeMarkRole).toUInt(), 0u);
    }

    // The drop target reads the tree's selection; the drag itself only copies and names its type.
    void dragsCarryOnlyTheirType()
    {
        ContentTreeModel model;
        model.SetTree(TreeOf({u"a"_qs, u"b"_qs}));
        const NodeId a = NodeAtPath(model.Tree(), u"res/a"_qs);
        QCOMPARE(model.supportedDragActions(), Qt::CopyAction);
        QCOMPARE(model.mimeTypes(), QStringList{ContentTreeModel::MimeType()});
        // mimeData passes ownership to the caller, so the unique_ptr has to delete it.
        std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOf(a)}));
        QCOMPARE(data->formats(), QStringList{ContentTreeModel::MimeType()});
        QVERIFY(data->data(ContentTreeModel::MimeType()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestContentTreeModel)
#include "tst_content_tree_model.moc"
