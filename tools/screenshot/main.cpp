// Takes the README's picture of the main window: the program on the demo packages with the
// content loaded and a few entries in the unpack list, drawn offscreen.
//   QT_QPA_PLATFORM=offscreen zelq-screenshot <bin dir> <png file>
#include <QApplication>
#include <QPixmap>

#include <cstdio>

#include "brx_main.h"
#include "content_tree_model.h"

using namespace zelq;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("ZELQ UNPACKER GUI"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelq-screenshot <bin dir> <png file>\n");
        return 2;
    }
    TF_Main window(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/zelq-unpacker-gui"));
    if (!window.FormCreate())
        return 1;
    window.Btn_GetContentsClick(&window);

    ContentTreeView *tree = window.ui->VT;
    const QModelIndex top = tree->model()->index(0, 0);
    tree->expand(top);
    for (int row = 0; row < tree->model()->rowCount(top); ++row) {
        const QModelIndex child = tree->model()->index(row, 0, top);
        const QString name = child.data().toString();
        if (name == QStringLiteral("gui") || name == QStringLiteral("scripts"))
            tree->selectionModel()->select(child, QItemSelectionModel::Select);
        if (name == QStringLiteral("gui"))
            tree->expand(child);
    }
    window.AddSelectionToList();
    window.VTClick();
    return window.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
