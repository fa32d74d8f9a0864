#pragma once

// The stand-ins that need the windows' libraries.

#include "gui/user_prompts.h"
#include "test_doubles.h"

namespace zelq::test {

// Answers every dialog at once and remembers what was shown. Installed for its lifetime.
class RecordingPrompts final : public UserPrompts {
public:
    RecordingPrompts();
    ~RecordingPrompts() override;

    void ShowMessage(QWidget *parent, const QString &text) override;
    void ShowError(QWidget *parent, const QString &text) override;
    QString AskText(QWidget *parent, const QString &caption, const QString &prompt,
                    const QString &defaultText) override;
    QString PickFolder(QWidget *parent, const QString &title, const QString &startFolder, bool allowNewFolder) override;
    QString PickSaveFile(QWidget *parent, const QString &title, const QString &suggestedPath) override;

    QStringList messages;            // ShowMessage texts, in order
    QStringList errors;              // ShowError texts as shown (with the full stop)
    QStringList textAnswers;         // answers for AskText, taken from the front; default when empty
    QStringList folderAnswers;       // answers for PickFolder, taken from the front; empty when none
    QStringList askedCaptions;       // captions and titles of the input boxes and folder dialogs
    QList<bool> newFolderAllowed;    // per PickFolder call
    QStringList saveAnswers;         // answers for PickSaveFile, taken from the front; empty when none
    QStringList suggestedSavePaths;  // per PickSaveFile call
    std::function<void()> onMessage; // runs inside ShowMessage, e.g. to press a key meanwhile
};

// A recording child runner and file manager in place of the program's, for its lifetime.
class RecordingServices final : public FakeChildRunner, public RecordingFileManager {
public:
    RecordingServices();
    ~RecordingServices() override;
};

} // namespace zelq::test
