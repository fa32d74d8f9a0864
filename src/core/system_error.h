#pragma once

#include <QString>

namespace zelq {

// The operating system's text for an error code of the C library (errno).
QString SystemErrorText(int errorCode);

// The system's text for why `path` is not an existing file or directory ("No such file or
// directory"), or empty when it exists.
QString MissingPathError(const QString &path);

// The system's text for why `path` is not an existing directory, following links, or empty
// when it is one.
QString NotADirectoryError(const QString &path);

} // namespace zelq
