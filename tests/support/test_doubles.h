#pragma once

#include <QStringList>

#include <functional>

#include "system_services.h"
#include "user_prompts.h"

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
    QString PickFolder(QWidget *parent, const QString &title, const QString &startFolder,
                       bool allowNewFolder) override;
    QString PickSaveFile(QWidget *parent, const QString &title, const QString &suggestedPath) override;

    QStringList messages;          // ShowMessage texts, in order
    QStringList errors;            // ShowError texts as shown (with the full stop)
    QStringList textAnswers;       // answers for AskText, taken from the front; default when empty
    QStringList folderAnswers;     // answers for PickFolder, taken from the front; empty when none
    QStringList askedCaptions;     // captions and titles of the input boxes and folder dialogs
    QList<bool> newFolderAllowed;  // per PickFolder call
    QStringList saveAnswers;       // answers for PickSaveFile, taken from the front; empty when none
    QStringList suggestedSavePaths;  // per PickSaveFile call
    std::function<void()> onMessage;  // runs inside ShowMessage, e.g. to press a key meanwhile
};

// Records every program start and file-manager call. Installed for its lifetime.
class RecordingServices final : public SystemServices {
public:
    struct Run {
        QString program;
        QStringList arguments;
        ShowState show;
        QString outputFile;  // RunToFile's; empty for RunAndWait
    };

    RecordingServices();
    ~RecordingServices() override;

    std::optional<QString> RunAndWait(const QString &program, const QStringList &arguments,
                                      ShowState show) override;
    QString RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile) override;
    QString OpenFolder(const QString &folder) override;
    QString RevealFile(const QString &file) override;

    QList<Run> runs;
    QStringList openedFolders;
    QStringList revealedFiles;
    // Runs in place of the program; may return an error text to report a failed run.
    std::function<std::optional<QString>(const Run &)> onRun;
    // What the file manager calls answer: empty for success, else the error text.
    QString fileManagerFailure;
};

} // namespace zelq::test
