#include "gui/user_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "gui/window_look.h"

namespace zelq {

namespace {

// The width of the "+" input box's line: room for a typical path below the game's folder.
constexpr int kTypedPathWidth = 400;

// The longest run of characters a message keeps on one line: a path longer than the box is
// wide would otherwise make the box wider than the screen.
constexpr int kLongestUnbrokenRun = 40;

// `text` with a zero-width space, where a line may break, after every path separator and
// within every run too long to fit on a line; the text reads the same.
QString WithLineBreakChances(const QString &text)
{
    constexpr QChar kBreakChance = QChar(0x200B);
    QString breakable;
    breakable.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (const QChar c : text) {
        breakable += c;
        run = c.isSpace() ? 0 : run + 1;
        if (c == u'/' || c == u'\\' || run >= kLongestUnbrokenRun) {
            breakable += kBreakChance;
            run = 0;
        }
    }
    return breakable;
}

// Qt sizes a message box by its text; the title bar would then cut a long title.
void ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), WithLineBreakChances(text), QMessageBox::Ok, parent);
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    KeepAboveProgramWindows(&box);
    box.exec();
}

class DialogPrompts final : public UserPrompts {
public:
    void ShowMessage(QWidget *parent, const QString &text) override
    {
        ShowMessageBox(parent, QMessageBox::NoIcon, text);
    }

    void ShowError(QWidget *parent, const QString &text) override
    {
        ShowMessageBox(parent, QMessageBox::Critical, text + u'.');
    }

    QString AskText(QWidget *parent, const QString &caption, const QString &prompt, const QString &defaultText) override
    {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        if (auto *line = dialog.findChild<QLineEdit *>())
            line->setMinimumWidth(kTypedPathWidth);
        KeepAboveProgramWindows(&dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.textValue() : defaultText;
    }

    QString PickFolder(QWidget *parent, const QString &title, const QString &startFolder, bool allowNewFolder) override
    {
        QFileDialog dialog(parent, title, startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // Qt's own dialog is the one that can leave out its new-folder button.
        dialog.setOption(QFileDialog::DontUseNativeDialog, !allowNewFolder);
        if (!allowNewFolder) {
            dialog.setOption(QFileDialog::ReadOnly);
            if (auto *newFolder = dialog.findChild<QWidget *>(QStringLiteral("newFolderButton")))
                newFolder->hide();
        }
        KeepAboveProgramWindows(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }
};

} // namespace

QString UserPrompts::PickSaveFile(QWidget *parent, const QString &title, const QString &suggestedPath)
{
    QFileDialog dialog(parent, title, suggestedPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    KeepAboveProgramWindows(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

namespace {

UserPrompts *&Installed()
{
    static UserPrompts *installed = nullptr;
    return installed;
}

} // namespace

UserPrompts &Prompts()
{
    static DialogPrompts real;
    UserPrompts *installed = Installed();
    return installed ? *installed : real;
}

void SetPrompts(UserPrompts *prompts) { Installed() = prompts; }

} // namespace zelq
