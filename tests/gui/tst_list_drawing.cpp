// How the unpack list draws its entries: each in full up to the scroll extent, folder entries
// bold and measured bold, and a focus rectangle around the focused entry.
#include <QScrollBar>
#include <QTest>

#include "core/tree/content_tree_model.h"
#include "find_control.h"
#include "gui/brx_main.h"
#include "gui/list_box_tools.h"
#include "list_pixels.h"
#include "main_window_fixture.h"

using namespace zelq;
using namespace zelq::test;

namespace {

constexpr int kRowHeight = 16;

} // namespace

class TestListDrawing : public QObject, public MainWindowFixture {
    Q_OBJECT

    // The main window with the unpack list filled from the tree: a long folder entry above a
    // short last entry.
    TF_Main &StartWithALongFolderEntry()
    {
        TF_Main &main = Start();
        LoadListing(
            {u"gui/a_rather_long_folder_name_that_needs_the_scroll_bar/and_some_more_of_it/icon.png"_qs, u"z.txt"_qs});
        ContentTreeView *tree = FindControl<ContentTreeView>(main, u"VT"_qs);
        for (const QString &name : {u"and_some_more_of_it"_qs, u"z.txt"_qs})
            tree->selectionModel()->select(tree->Model()->IndexOf(FindNode(name)), QItemSelectionModel::Select);
        main.VTClick();
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_AddToList"_qs), Qt::LeftButton);
        FindControl<UnpackListBox>(main, u"LB_Unpack"_qs)->clearSelection();
        return main;
    }

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Scrolled to its far end, the list shows the end of the long entry, whole, inside the
    // extent, although the last entry is short; the bold entry is measured bold.
    void longEntryAboveAShortLastOneIsDrawnInFull()
    {
        TF_Main &main = StartWithALongFolderEntry();
        UnpackListBox *list = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs);
        const QString longEntry =
            u"res\\gui\\a_rather_long_folder_name_that_needs_the_scroll_bar\\and_some_more_of_it\\*.*"_qs;
        QCOMPARE(Entries(), (QStringList{longEntry, u"res\\z.txt"_qs}));
        QCOMPARE(MaxItemWidth, EntryWidth(list, longEntry));
        QVERIFY(MaxItemWidth > list->fontMetrics().horizontalAdvance(longEntry));

        QScrollBar *bar = list->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const QImage drawn = DrawnViewport(list);
        const int viewportWidth = list->viewport()->width();
        const int longEnd = RightmostInk(drawn, 0, kRowHeight - 1);
        QVERIFY2(longEnd > viewportWidth / 2, qPrintable(QString::number(longEnd)));
        // The last character lies inside the extent, which ends at the viewport's edge.
        QVERIFY2(longEnd < viewportWidth - 3, qPrintable(QString::number(longEnd)));
        QCOMPARE(RightmostInk(drawn, kRowHeight, 2 * kRowHeight - 1), -1);

        // Clicking the far end of the long row selects its entry without scrolling back.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(viewportWidth - 5, kRowHeight / 2));
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->selectionModel()->selectedRows().constFirst().row(), 0);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void focusedEntryHasAFocusRectangle()
    {
        TF_Main &main = Start();
        UnpackListBox *list = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs);
        SetEntries({u"res\\a.txt"_qs, u"res\\b.txt"_qs, u"res\\c.txt"_qs});
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        list->setFocus();
        list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        QVERIFY(list->hasFocus());
        QVERIFY(!list->selectionModel()->hasSelection());

        const QImage drawn = DrawnViewport(list);
        const int right = list->viewport()->width() - 1;
        // Past the text, the row's top and bottom lines are dotted for the focused entry only.
        const int left = right / 2;
        const int dots = (right - left) / 4;
        QVERIFY(DarkPixelsInLine(drawn, kRowHeight, left, right) > dots);
        QVERIFY(DarkPixelsInLine(drawn, 2 * kRowHeight - 1, left, right) > dots);
        QCOMPARE(DarkPixelsInLine(drawn, 0, left, right), 0);
        QCOMPARE(DarkPixelsInLine(drawn, 2 * kRowHeight, left, right), 0);

        list->clearFocus();
        QCOMPARE(DarkPixelsInLine(DrawnViewport(list), kRowHeight, left, right), 0);
    }
};

QTEST_MAIN(TestListDrawing)
#include "tst_list_drawing.moc"
