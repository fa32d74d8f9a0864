/*
 * Answers dialogs, program starts and file manager calls from lists and callbacks that a test
 * fills in, and records what was asked. Each object registers itself when constructed and
 * registers nullptr when destroyed, not whatever was registered before, so two objects of one
 * class should not overlap in lifetime. Answers are used up from the front of their lists, so
 * their order must match the order of the calls.
 */
#include "test_doubles.h"

namespace zelq::test {

RecordingPrompts::RecordingPrompts() { SetPrompts(this); }
RecordingPrompts::~RecordingPrompts() { SetPrompts(nullptr); }

void RecordingPrompts::ShowMessage(QWidget *, const QString &text)
{
    messages.append(text);
    if (onMessage)
        onMessage();
}

void RecordingPrompts::ShowError(QWidget *, const QString &text) { errors.append(text + u'.'); }

QString RecordingPrompts::AskText(QWidget *, const QString &caption, const QString &, const QString &defaultText)
{
    askedCaptions.append(caption);
    return textAnswers.isEmpty() ? defaultText : textAnswers.takeFirst();
}

QString RecordingPrompts::PickFolder(QWidget *, const QString &title, const QString &, bool allowNewFolder)
{
    askedCaptions.append(title);
    newFolderAllowed.append(allowNewFolder);
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QString RecordingPrompts::PickSaveFile(QWidget *, const QString &title, const QString &suggestedPath)
{
    askedCaptions.append(title);
    suggestedSavePaths.append(suggestedPath);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

RecordingServices::RecordingServices() { SetServices(this); }
RecordingServices::~RecordingServices() { SetServices(nullptr); }

std::optional<QString> RecordingServices::RunAndWait(const QString &program, const QStringList &arguments,
                                                     ShowState show)
{
    runs.append({program, arguments, show, {}});
    // The run is recorded before the callback, so onRun gets the stored entry and can already find
    // it in runs. Without a callback the answer is nullopt.
    return onRun ? onRun(runs.constLast()) : std::nullopt;
}

QString RecordingServices::RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile)
{
    runs.append({program, arguments, ShowState::Hidden, outputFile});
    return onRun ? onRun(runs.constLast()).value_or(QString()) : QString();
}

QString RecordingServices::OpenFolder(const QString &folder)
{
    openedFolders.append(folder);
    return fileManagerFailure;
}

QString RecordingServices::RevealFile(const QString &file)
{
    revealedFiles.append(file);
    return fileManagerFailure;
}

} // namespace zelq::test
