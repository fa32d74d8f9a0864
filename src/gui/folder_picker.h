#pragma once

#include <QString>

class QWidget;

namespace zelq {

// Lets the user choose an existing directory in the folder dialog, titled `title`. On entry
// `path` is the folder to start in (emptied first when it names no existing directory;
// `root` is used when it is empty); on return it holds the chosen folder. A cancelled dialog
// returns false and leaves `path` as step one left it. The dialog offers a button for making
// a new folder only when `allowNewFolder` is true.
bool PickFolder(QWidget *owner, const QString &title, const QString &root, QString &path, bool allowNewFolder);

} // namespace zelq
