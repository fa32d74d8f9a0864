#include "user_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "window_look.h"

namespace zelq {

namespace {

void ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    KeepAboveProgramWindows(&box);
    box.exec();
}

class DialogPrompts final : public UserPrompts {
public:
    void ShowMessage(QWidget *parent, const QString &text) override
    {
        ShowMessageBox(parent, QMessageBox::Information, text);
    }

    void ShowError(QWidget *parent, const QString &text) override
    {
        ShowMessageBox(parent, QMessageBox::Critical, text + u'.');
    }

    QString AskText(QWidget *parent, const QString &caption, const QString &prompt,
                    const QString &defaultText) override
    {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        KeepAboveProgramWindows(&dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.textValue() : defaultText;
    }

    QString PickFolder(QWidget *parent, const QString &title, const QString &startFolder,
                       bool allowNewFolder) override
    {
        QFileDialog dialog(parent, title, startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // Qt's own dialog is the one that can hide its new-folder button.
        dialog.setOption(QFileDialog::DontUseNativeDialog, !allowNewFolder);
        dialog.setOption(QFileDialog::ReadOnly, !allowNewFolder);
        KeepAboveProgramWindows(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }
};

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
