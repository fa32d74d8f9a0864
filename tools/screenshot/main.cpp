// Takes the README's pictures of the three windows in both languages: the program on the demo
// packages with the content loaded, a few entries in the unpack list and a comparison's result
// in the new files window, drawn offscreen in the program's fonts.
//   QT_QPA_PLATFORM=offscreen zelq-screenshot <bin dir> <output folder>
// writes main-window-<language>.png, settings-<language>.png and new-files-<language>.png for
// the languages en and ru.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <utility>

#include "brx_detail.h"
#include "brx_main.h"
#include "brx_settings.h"
#include "content_tree_model.h"
#include "find_control.h"
#include "window_look.h"

using namespace zelq;
using zelq::test::FindControl;

namespace {

void SelectDemoFolders(TF_Main &window)
{
    ContentTreeView *tree = FindControl<ContentTreeView>(window, u"VT"_qs);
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
}

bool Save(QWidget *window, const QDir &folder, const QString &name, const QString &language)
{
    const QString file = folder.filePath(name + u'-' + language + QStringLiteral(".png"));
    if (window->grab().save(file))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NameProgram();
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelq-screenshot <bin dir> <output folder>\n");
        return 2;
    }
    TF_Main window(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/zelq-unpacker-gui"));
    if (!window.FormCreate())
        return 1;
    window.Btn_GetContentsClick(&window);
    SelectDemoFolders(window);
    window.AddSelectionToList();
    window.VTClick();

    TF_Settings &settings = *window.F_Settings;
    FindControl<QCheckBox>(settings, u"Chb_UserPath"_qs)->setChecked(true);
    FindControl<QCheckBox>(settings, u"Chb_SaveChoice"_qs)->setChecked(true);
    window.F_Details->ShowEntries({QStringLiteral("/res/gui/icon.png"), QStringLiteral("/res/gui/main_menu.xml"),
                                   QStringLiteral("/res/scripts/start.lua")});
    window.Btn_SettingsClick();

    const QDir folder(QString::fromLocal8Bit(argv[2]));
    bool saved = true;
    for (const auto &[index, language] : {std::pair{1, "en"}, std::pair{0, "ru"}}) {
        FindControl<QComboBox>(settings, u"CB_Lang"_qs)->setCurrentIndex(index);
        settings.CB_LangChange();
        const QString name = QString::fromLatin1(language);
        saved = Save(&window, folder, QStringLiteral("main-window"), name) && saved;
        saved = Save(&settings, folder, QStringLiteral("settings"), name) && saved;
        saved = Save(window.F_Details, folder, QStringLiteral("new-files"), name) && saved;
    }
    return saved ? 0 : 1;
}
