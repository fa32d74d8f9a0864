#include "user_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace zelq {

namespace {

class DialogPrompts final : public UserPrompts {
public:
    void ShowMessage(QWidget *parent, const QString &text) override
    {
        QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
    }

    void ShowError(QWidget *parent, const QString &text) override
    {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text + u'.');
    }

    QString AskText(QWidget *parent, const QString &caption, const QString &prompt,
                    const QString &defaultText) override
    {
        bool accepted = false;
        const QString answer =
            QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultText, &accepted);
        return accepted ? answer : defaultText;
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
