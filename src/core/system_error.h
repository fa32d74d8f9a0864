#pragma once

#include <QIODevice>
#include <QString>

class QFile;

namespace zelq {

// The operating system's text for an error code of the C library (errno), as strerror gives it.
QString SystemErrorText(int errorCode);

// The system's text for why `path` is not an existing file or directory ("No such file or
// directory"), or empty when it exists.
QString MissingPathError(const QString &path);

// The system's text for why `path` is not an existing directory, following links, or empty
// when it is one.
QString NotADirectoryError(const QString &path);

// Opens `file` (its name set) for reading, or for writing with Truncate. On failure the
// system's text, a blank and the file's path ("Is a directory /x/contents"), never the
// wording of a library; empty on success.
QString OpenFile(QFile &file, QIODevice::OpenMode mode);

} // namespace zelq
