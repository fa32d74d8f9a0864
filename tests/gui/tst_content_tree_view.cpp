#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "content_tree_fixture.h"
#include "core/tree/content_tree_model.h"
#include "gui/content_tree_view.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// In pre-order: res, GUI.old, x, gui, a.xml, sub, gui.png, guide.txt, sounds, mygui.wav, zz, gu.
const QString LongName = u"a_file_name_much_wider_than_the_box_"_qs.repeated(6) + u"end.xml"_qs;

const QStringList Lines{u"gui/a.xml"_qs, u"gui/sub/gui.png"_qs, u"sounds/mygui.wav"_qs,
                        u"GUI.old/x"_qs, u"zz/gu"_qs,           u"guide.txt"_qs};

} // namespace

class TestContentTreeView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Collation::SetLocale("C"); }

    void init()
    {
        view_ = std::make_unique<ContentTreeView>();
        view_->ShowModel(&model_);
        view_->resize(300, 400);
        model_.SetTree(TreeOf(Lines));
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        view_->setCurrentIndex(IndexAt(u"res"_qs));
    }
    void cleanup() { view_.reset(); }

    void typeAhead_data()
    {
        QTest::addColumn<QString>("keys"); // '|' stands for a pause longer than the time-out
        QTest::addColumn<QString>("hit");
        QTest::newRow("inside a collapsed folder") << u"a"_qs << u"res/gui/a.xml"_qs;
        QTest::newRow("A-Z either case") << u"gu"_qs << u"res/GUI.old"_qs;
        QTest::newRow("a name that begins the typed text matches") << u"gui;"_qs << u"res/gui"_qs;
        QTest::newRow("typed text goes on from the last hit") << u"mygui"_qs << u"res/sounds/mygui.wav"_qs;
        QTest::newRow("without a pause the letters add up") << u"gg"_qs << u"res/GUI.old"_qs;
        QTest::newRow("after a pause a new search looks past the hit") << u"g|g"_qs << u"res/gui"_qs;
        QTest::newRow("no match leaves the focus") << u"q"_qs << u"res"_qs;
    }

    void typeAhead()
    {
        QFETCH(QString, keys);
        QFETCH(QString, hit);
        for (const QString &part : keys.split(u'|')) {
            QTRY_VERIFY_WITH_TIMEOUT(!view_->TypingGoesOn(), int(ContentTreeView::TypeAheadTimeoutMs) * 2);
            QTest::keyClicks(view_.get(), part);
        }
        const QModelIndex current = view_->currentIndex();
        QCOMPARE(PathOf(Tree(), view_->Model()->NodeOf(current)), hit);
        if (hit == u"res"_qs)
            return;
        QCOMPARE(view_->selectionModel()->selectedRows(), QModelIndexList{current});
        for (QModelIndex ancestor = current.parent(); ancestor.isValid(); ancestor = ancestor.parent())
            QVERIFY(view_->isExpanded(ancestor));
        QVERIFY(view_->viewport()->rect().contains(view_->visualRect(current)));
    }

    // The search box's hit is drawn as selected but stays out of the selection, until the
    // focus moves.
    void keyboardFocusExpandsAFolder_data()
    {
        QTest::addColumn<QString>("keys"); // typed text, or "<down>" for the arrow key
        QTest::addColumn<QString>("focused");
        QTest::newRow("arrow key") << u"<down>"_qs << u"res/GUI.old"_qs;
        QTest::newRow("type-ahead") << u"su"_qs << u"res/gui/sub"_qs;
    }

    void keyboardFocusExpandsAFolder()
    {
        QFETCH(QString, keys);
        QFETCH(QString, focused);
        view_->expand(IndexAt(u"res"_qs));
        const QModelIndex folder = IndexAt(focused);
        QVERIFY(!view_->isExpanded(folder));
        if (keys == u"<down>"_qs)
            QTest::keyClick(view_.get(), Qt::Key_Down);
        else
            QTest::keyClicks(view_.get(), keys);
        QCOMPARE(view_->currentIndex(), folder);
        QVERIFY(view_->isExpanded(folder));
    }

    void searchHitIsHighlightedNotSelected()
    {
        const NodeId png = NodeAtPath(Tree(), u"res/gui/sub/gui.png"_qs);
        view_->ShowSearchHit(png);
        const QModelIndex hit = view_->currentIndex();
        QCOMPARE(view_->Model()->NodeOf(hit), png);
        QVERIFY(!view_->selectionModel()->hasSelection());
        QVERIFY(view_->isExpanded(hit.parent()) && view_->isExpanded(hit.parent().parent()));
        QCOMPARE(view_->HighlightedNode(), png);

        const QColor highlighted = RowColour(hit);
        view_->selectionModel()->select(hit, QItemSelectionModel::Select);
        QCOMPARE(highlighted, RowColour(hit));
        view_->selectionModel()->clearSelection();
        const QModelIndex plain = IndexAt(u"res/gui/a.xml"_qs);
        QVERIFY(highlighted != RowColour(plain));

        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(plain).center());
        QCOMPARE(view_->HighlightedNode(), NoNode);
        QCOMPARE(RowColour(hit), RowColour(IndexAt(u"res/guide.txt"_qs)));
    }

    void revealDoesNotCentre()
    {
        QStringList many;
        for (int i = 0; i < 300; ++i)
            many.append(QStringLiteral("big/%1").arg(i, 3, 10, QChar(u'0')));
        view_->Model()->SetTree(TreeOf(many));
        const NodeId node = NodeAtPath(Tree(), u"res/big/150"_qs);
        view_->RevealNode(node);
        const QRect row = view_->visualRect(view_->Model()->IndexOf(node));
        QVERIFY(view_->viewport()->rect().contains(row));
        // Scrolled down just far enough: the row is at the bottom edge.
        QVERIFY(row.bottom() > view_->viewport()->height() - 2 * row.height());
    }

    void doubleClickTogglesAFolder()
    {
        view_->expand(IndexAt(u"res"_qs));
        const QModelIndex gui = IndexAt(u"res/gui"_qs);
        DoubleClick(gui);
        QVERIFY(view_->isExpanded(gui));
        DoubleClick(gui);
        QVERIFY(!view_->isExpanded(gui));
        QTest::keyClick(view_.get(), Qt::Key_F2);
        QCOMPARE(view_->viewport()->findChild<QLineEdit *>(), nullptr); // no editor opened
    }

    void selectedNodesAreResolved()
    {
        view_->expandAll();
        const auto click = [&](const QString &path, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(view_->viewport(), Qt::LeftButton, modifiers, view_->visualRect(IndexAt(path)).center());
        };
        click(u"res/zz/gu"_qs, {});
        click(u"res/gui/sub/gui.png"_qs, Qt::ControlModifier);
        click(u"res/gui/sub"_qs, Qt::ControlModifier);
        click(u"res/GUI.old/x"_qs, Qt::ControlModifier);
        QStringList paths;
        for (NodeId node : view_->SelectedNodes())
            paths.append(PathOf(Tree(), node));
        QCOMPARE(paths, (QStringList{u"res/GUI.old/x"_qs, u"res/gui/sub"_qs, u"res/zz/gu"_qs}));
    }

    void rebuildForgetsTheHighlight()
    {
        view_->ShowSearchHit(NodeAtPath(Tree(), u"res/gui"_qs));
        view_->Model()->SetTree(TreeOf(Lines));
        QCOMPARE(view_->HighlightedNode(), NoNode);
    }

    // A name wider than the box is not elided: the tree scrolls to its end, and while the box's
    // edge cuts it, at either end, its hint shows it whole.
    void longNameScrollsAndShowsWholeInItsHint()
    {
        model_.SetTree(TreeOf(Lines + QStringList{u"gui/"_qs + LongName}));
        view_->expand(IndexAt(u"res"_qs));
        view_->expand(IndexAt(u"res/gui"_qs));
        const QModelIndex name = IndexAt(u"res/gui/"_qs + LongName);
        QScrollBar *bar = view_->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(view_->textElideMode(), Qt::ElideNone);
        const auto onRow = [this](const QModelIndex &index) {
            return QPoint(std::max(view_->visualRect(index).left(), 0) + 5, view_->visualRect(index).center().y());
        };
        QCOMPARE(view_->HintAt(onRow(name)), LongName);
        QCOMPARE(view_->HintAt(onRow(IndexAt(u"res/gui/a.xml"_qs))), QString());

        bar->setValue(bar->maximum());
        QVERIFY(view_->visualRect(name).left() < 0);
        QVERIFY2(view_->visualRect(name).left() + view_->sizeHintForIndex(name).width() <= view_->viewport()->width(),
                 "the name's end is not in view at the end of the scroll range");
        QCOMPARE(view_->HintAt(onRow(name)), LongName);
    }

    // Only rows that are drawn are measured: a long name in a closed folder widens nothing, and a
    // new tree starts as narrow as the box.
    void onlyDrawnRowsWidenTheTree()
    {
        model_.SetTree(TreeOf(Lines + QStringList{u"gui/"_qs + LongName}));
        view_->expand(IndexAt(u"res"_qs));
        view_->expand(IndexAt(u"res/gui"_qs));
        QTRY_VERIFY(view_->horizontalScrollBar()->maximum() > 0);

        model_.SetTree(TreeOf(Lines + QStringList{u"gui/"_qs + LongName}));
        view_->expand(IndexAt(u"res"_qs));
        view_->viewport()->repaint();
        QCOMPARE(view_->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view_->header()->sectionSize(0), view_->viewport()->width());
    }

private:
    const ContentTree &Tree() const { return view_->Tree(); }
    QModelIndex IndexAt(const QString &path) const { return view_->Model()->IndexOf(NodeAtPath(Tree(), path)); }

    // Through the window, as the system would send it: press, release, press, release.
    void DoubleClick(const QModelIndex &index) const
    {
        const QPoint at = view_->viewport()->mapTo(view_.get(), view_->visualRect(index).center());
        QTest::mouseDClick(view_->windowHandle(), Qt::LeftButton, {}, at);
    }

    // The colour at the right end of an item's row, away from its text.
    QColor RowColour(const QModelIndex &index) const
    {
        const QRect row = view_->visualRect(index);
        return view_->viewport()->grab().toImage().pixelColor(row.right() - 3, row.center().y());
    }

    ContentTreeModel model_;
    std::unique_ptr<ContentTreeView> view_;
};

QTEST_MAIN(TestContentTreeView)
#include "tst_content_tree_view.moc"
