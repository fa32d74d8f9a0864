#pragma once

#include <QString>

class QWidget;

namespace zelq {

// Every message box, input box and folder dialog of the program goes through here, so that
// tests can answer them.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A plain message with the application's title and one OK button.
    virtual void ShowMessage(QWidget *parent, const QString &text) = 0;
    // The error box for an error that ended a handler: the text with a full stop appended.
    virtual void ShowError(QWidget *parent, const QString &text) = 0;
    // An input box; returns the default text when the user cancels.
    virtual QString AskText(QWidget *parent, const QString &caption, const QString &prompt,
                            const QString &defaultText) = 0;
    // A folder chooser; returns the chosen existing directory, or empty when cancelled.
    virtual QString PickFolder(QWidget *parent, const QString &title, const QString &startFolder,
                               bool allowNewFolder) = 0;
    // A file chooser for saving; returns the chosen path, or empty when cancelled. The real
    // dialog unless a stand-in answers it.
    virtual QString PickSaveFile(QWidget *parent, const QString &title, const QString &suggestedPath);
};

// The prompts in use: real dialogs unless a test installed others.
UserPrompts &Prompts();
// Installs `prompts` (not owned); nullptr restores the real dialogs.
void SetPrompts(UserPrompts *prompts);

} // namespace zelq
