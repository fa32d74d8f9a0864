#include <QApplication>
#include <QMimeData>
#include <QTest>

#include <memory>

#include "brx_main.h"
#include "content_tree_model.h"
#include "program_folder.h"
#include "program_state.h"
#include "test_doubles.h"

using namespace zelq;
using namespace zelq::test;

// Dragging nodes onto the unpack list: only drags from the content tree are taken.
class TestDragToList : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<RecordingServices> services;
    std::unique_ptr<TF_Main> window;

    TF_Main &StartWithTree(const QStringList &lines)
    {
        window = std::make_unique<TF_Main>(folder->Executable());
        window->FormCreate();
        TF_Main &main = *window;
        services->onRun = [&main, lines](const RecordingServices::Run &) -> std::optional<QString> {
            ProgramFolder::WriteFile(main.Paths().ContentsFile, lines.join(u"\r\n"_qs).toUtf8());
            return std::nullopt;
        };
        QTest::mouseClick(main.ui->Btn_GetContents, Qt::LeftButton);
        return main;
    }

private Q_SLOTS:
    void init()
    {
        ResetProgramState();
        folder = std::make_unique<ProgramFolder>();
        prompts = std::make_unique<RecordingPrompts>();
        services = std::make_unique<RecordingServices>();
    }
    void cleanup()
    {
        window.reset();
        services.reset();
        prompts.reset();
        folder.reset();
    }

    // The offscreen platform can't run a real drag; the list's decision is checked directly.
    void onlyTheContentTreeIsADragSource()
    {
        TF_Main &main = StartWithTree({u"gui/a.png"_qs});
        UnpackListBox *list = main.ui->LB_Unpack;
        QVERIFY(list->AcceptsDragFrom(main.ui->VT));
        QVERIFY(!list->AcceptsDragFrom(list));
        QVERIFY(!list->AcceptsDragFrom(main.ui->Btn_Unpack));
        QVERIFY(!list->AcceptsDragFrom(nullptr));
    }

    void dropFromElsewhereIsRefused()
    {
        TF_Main &main = StartWithTree({u"gui/a.png"_qs});
        UnpackListBox *list = main.ui->LB_Unpack;
        QMimeData data;
        data.setData(ContentTreeModel::MimeType(), QByteArray("1"));
        data.setText(u"res\\gui\\*.*"_qs);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &drop);
        QVERIFY(list->Entries().Entries().isEmpty());
    }
};

QTEST_MAIN(TestDragToList)
#include "tst_drag_to_list.moc"
