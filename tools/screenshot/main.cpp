// Takes the README's pictures of the three windows in both languages: the program on the demo
// packages with the content loaded, a few entries in the unpack list and a comparison's result
// in the new files window, drawn offscreen in the program's fonts.
//   QT_QPA_PLATFORM=offscreen zelq-screenshot <bin dir> <output folder>
// writes main-window-<language>.png, settings-<language>.png and new-files-<language>.png for
// the languages en and ru, and what-changed-<language>.png: the main window after an update of
// the demo packages, showing only the changes, beside the "what changed" window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/tree/content_tree_model.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/brx_main.h"
#include "gui/brx_settings.h"
#include "gui/changes_window.h"
#include "gui/content_tree_view.h"
#include "gui/window_font.h"
#include "gui/window_look.h"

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

// `name` of the build's programs, as this platform names it.
QString ProgramFile(const QString &binDir, const QString &name)
{
#ifdef Q_OS_WIN
    return binDir + u'/' + name + QStringLiteral(".exe");
#else
    return binDir + u'/' + name;
#endif
}

// A program folder of its own with the program, the unpacker and a copy of the demo packages.
bool MakeProgramFolder(const QString &binDir, const QDir &program)
{
    bool made = program.mkpath(QStringLiteral("res_packages"));
    for (const QString &name : {QStringLiteral("zelq-unpacker-gui"), QStringLiteral("zelqunpack")})
        made = QFile::copy(ProgramFile(binDir, name), ProgramFile(program.path(), name)) && made;
    const QDir demo(binDir + QStringLiteral("/res_packages"));
    for (const QString &name : demo.entryList(QDir::Files))
        made = QFile::copy(demo.filePath(name), program.filePath(QStringLiteral("res_packages/") + name)) && made;
    return made;
}

// A game update: a patch package with a changed script, a new icon and a new folder of maps.
bool AddUpdatePackage(const QString &binDir, const QDir &program)
{
    QTemporaryDir tree;
    const QDir files(tree.path());
    const std::pair<const char *, QByteArray> update[] = {
        {"scripts/main.lua", "-- the event's start\nrequire('event')\n"},
        {"gui/icons/event_badge.png", QByteArray(300, 'b')},
        {"maps/harbour_event/harbour_event.map", QByteArray(2000, 'm')},
        {"maps/harbour_event/harbour_event.nav", QByteArray(700, 'n')},
    };
    for (const auto &[path, content] : update) {
        const QString file = files.filePath(QString::fromLatin1(path));
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return false;
    }
    QProcess packer;
    packer.start(ProgramFile(binDir, QStringLiteral("zelqpack")),
                 {QStringLiteral("pack"), tree.path(), program.filePath(QStringLiteral("res_packages/patch_02.pkg"))});
    return packer.waitForFinished() && packer.exitCode() == 0;
}

// The main window beside the "what changed" window, in one picture.
bool SaveSideBySide(QWidget *left, QWidget *right, const QDir &folder, const QString &name, const QString &language)
{
    const QPixmap first = left->grab();
    const QPixmap second = right->grab();
    constexpr int kGap = 8;
    QPixmap both(first.width() + kGap + second.width(), std::max(first.height(), second.height()));
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, first);
    painter.drawPixmap(first.width() + kGap, 0, second);
    painter.end();
    const QString file = folder.filePath(name + u'-' + language + QStringLiteral(".png"));
    if (both.save(file))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

bool SaveWhatChanged(const QString &binDir, const QDir &folder)
{
    QTemporaryDir programDir;
    const QDir program(programDir.path());
    if (!MakeProgramFolder(binDir, program)) {
        std::fprintf(stderr, "cannot make a program folder in %s\n", qPrintable(program.path()));
        return false;
    }
    TF_Main window(program.filePath(QStringLiteral("zelq-unpacker-gui")));
    if (!window.FormCreate())
        return false;
    window.Btn_GetContentsClick(&window);
    if (!AddUpdatePackage(binDir, program)) {
        std::fprintf(stderr, "cannot make the update package\n");
        return false;
    }
    window.Btn_GetContentsClick(&window);
    auto *onlyChanged = window.findChild<QCheckBox *>(QStringLiteral("Chb_OnlyChanged"));
    onlyChanged->setChecked(true);
    window.Chb_OnlyChangedClick();
    auto *tree = window.findChild<ContentTreeView *>(QStringLiteral("VT"));
    tree->expandAll();
    window.AddChangedFilesToList();
    window.Btn_ChangesClick();

    TF_Settings &settings = *window.F_Settings;
    bool saved = true;
    for (const auto &[index, language] : {std::pair{1, "en"}, std::pair{0, "ru"}}) {
        settings.findChild<QComboBox *>(QStringLiteral("CB_Lang"))->setCurrentIndex(index);
        settings.CB_LangChange();
        saved = SaveSideBySide(&window, window.F_Changes, folder, QStringLiteral("what-changed"),
                               QString::fromLatin1(language))
                && saved;
    }
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    IdentifyProgram();
    UseProgramFontEverywhere();
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelq-screenshot <bin dir> <output folder>\n");
        return 2;
    }
    // The program runs in a folder of its own, so that no snapshot of an earlier load in the
    // build's folder makes it show changes.
    const QString binDir = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programDir;
    if (!MakeProgramFolder(binDir, QDir(programDir.path()))) {
        std::fprintf(stderr, "cannot make a program folder in %s\n", qPrintable(programDir.path()));
        return 1;
    }
    TF_Main window(QDir(programDir.path()).filePath(QStringLiteral("zelq-unpacker-gui")));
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
    saved = SaveWhatChanged(binDir, folder) && saved;
    return saved ? 0 : 1;
}
