/*
 * Checks that the main window's unpack list takes drags from the content tree and from none of the
 * other sources tried. One test asks AcceptsDragFrom directly about four sources; the other sends
 * handmade drag and drop events to the list's viewport.
 */
#include <QApplication>
#include <QMimeData>
#include <QTest>

#include <memory>

#include "core/tree/content_tree_model.h"
#include "find_control.h"
#include "gui/brx_main.h"
#include "gui/program_state.h"
#include "main_window_fixture.h"
#include "test_doubles.h"

using namespace zelq;
using namespace zelq::test;

// Dragging nodes onto the unpack list: only drags from the content tree are taken.
class TestDragToList : public QObject, public MainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // The offscreen platform can't run a real drag; the list's decision is checked directly.
    void onlyTheContentTreeIsADragSource()
    {
        TF_Main &main = Start();
        LoadListing({u"gui/a.png"_qs});
        UnpackListBox *list = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs);
        QVERIFY(list->AcceptsDragFrom(FindControl<ContentTreeView>(main, u"VT"_qs)));
        QVERIFY(!list->AcceptsDragFrom(list));
        QVERIFY(!list->AcceptsDragFrom(FindControl<QPushButton>(main, u"Btn_Unpack"_qs)));
        QVERIFY(!list->AcceptsDragFrom(nullptr));
    }

    void dropFromElsewhereIsRefused()
    {
        TF_Main &main = Start();
        LoadListing({u"gui/a.png"_qs});
        UnpackListBox *list = FindControl<UnpackListBox>(main, u"LB_Unpack"_qs);
        QMimeData data;
        // The data carries the content tree's own MIME type, so the refusal can't come from a
        // wrong format. An event built by hand has no source widget, like the null case above.
        data.setData(ContentTreeModel::MimeType(), QByteArray("1"));
        data.setText(u"res\\gui\\*.*"_qs);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        // Sent although the drag was refused, so the drop must be turned down in its own right.
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &drop);
        QVERIFY(list->Entries().Entries().isEmpty());
    }
};

QTEST_MAIN(TestDragToList)
#include "tst_drag_to_list.moc"
