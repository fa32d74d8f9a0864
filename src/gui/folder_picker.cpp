/*
 * Wraps the folder dialog of Prompts() with a check of the starting folder.
 */
#include "gui/folder_picker.h"

#include <QFileInfo>

#include "gui/user_prompts.h"

namespace zelq {

bool PickFolder(QWidget *owner, const QString &title, const QString &root, QString &path, bool allowNewFolder)
{
    // A path to a plain file fails this test too and gives way to `root`.
    if (!QFileInfo(path).isDir())
        path.clear();
    const QString chosen = Prompts().PickFolder(owner, title, path.isEmpty() ? root : path, allowNewFolder);
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

} // namespace zelq
