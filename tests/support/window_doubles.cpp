/*
 * Answers the windows' dialogs from queued lists and records them, and puts one recording object
 * in place of both the child runner and the file manager. Destruction installs null pointers
 * rather than what was there before, so the lifetimes of two objects of one class should not nest.
 */
#include "window_doubles.h"

#include "platform/system_services.h"

namespace zelq::test {

RecordingPrompts::RecordingPrompts() { SetPrompts(this); }
RecordingPrompts::~RecordingPrompts() { SetPrompts(nullptr); }

void RecordingPrompts::ShowMessage(QWidget *, const QString &text)
{
    messages.append(text);
    // The text is already in messages when the callback runs, so the callback can look at it.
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

RecordingServices::RecordingServices() { InstallServices(this, this); }
RecordingServices::~RecordingServices() { InstallServices(nullptr, nullptr); }

} // namespace zelq::test
