#pragma once

#include <QByteArray>
#include <QString>

namespace zelq {

// Replaces the file at `path` with `bytes` through a temporary file beside it, so a crash or
// a full disk never leaves a truncated file: the old content stays until the new one is
// complete. Returns the error text on failure, empty on success.
QString WriteFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace zelq
