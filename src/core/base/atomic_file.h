#pragma once

#include <QByteArray>
#include <QString>

#include "core/base/result.h"

namespace zelq {

// Replaces the file at `path` with `bytes` through a temporary file beside it, so a crash or
// a full disk never leaves a truncated file: the old content stays until the new one is
// complete. For the program's own files, which are files or nothing: a link at `path` is
// itself replaced and what it leads to is left alone; a folder, a named pipe or a device there
// is left alone and named (NotAFileText). A file that no one may write (its owner made it
// read-only) is not replaced. Fails with the system's error text and the path.
Result<> WriteFileAtomically(const QString &path, const QByteArray &bytes);

// As WriteFileAtomically, for the files the user may have linked elsewhere: a link is
// followed, so the link stays a link and its target gets the new content.
Result<> WriteFileAtomicallyThroughLink(const QString &path, const QByteArray &bytes);

// As WriteFileAtomicallyThroughLink; but where no temporary file can be made beside it (a
// read-only folder) while the file itself is writable, the file is rewritten where it stands:
// the room for the new text is reserved first, so a full disk fails before anything is
// overwritten, then the whole text is written, its count checked, and the file cut to its
// length.
Result<> ReplaceFileContents(const QString &path, const QByteArray &bytes);

} // namespace zelq
