#pragma once

#include <QIODevice>
#include <QString>

#include "core/base/result.h"
#include "core/base/system_error_text.h"

class QFile;

namespace zelq {

// Fails with the system's text for why `path` is not an existing file or directory ("No such
// file or directory"), a blank and the path.
Result<> CheckExists(const QString &path);

// Fails with the system's text for why `path` is not an existing directory, following links,
// a blank and the path.
Result<> CheckDirectory(const QString &path);

// Opens `file` (its name set) for reading, or for writing with Truncate. Only a file is
// opened: a folder, a named pipe or a device is named instead (NotAFileText). A failure names
// the system's text, a blank and the file's path ("Is a directory /x/contents"), never the
// wording of a library.
Result<> OpenFile(QFile &file, QIODevice::OpenMode mode);

} // namespace zelq
