#pragma once

#include <QString>

#include <filesystem>

#include "core/base/native_path.h"
#include "core/base/result.h"

namespace zelq {

// Every temporary file or folder of the program and of its unpacker has a name that starts
// with ".~zelq": the unpacker's half-written files (.~zelqunpack-PID-N), the merge's staged
// copies and backups (.~zelqmerge-XXXXXXXX) and the output folder of an unpack with
// comparison (.~zelqtmp-XXXXXX), and such a folder set aside for removal once its merge is done
// (.~zelqgone-XXXXXXXX). A leftover of a stopped job is thereby never taken for content.
bool IsTemporaryName(NativeView name);

// A fresh name for something the merge prepares in `folder` before putting it in place. It is
// short, so that it fits wherever the name it stands for fits.
std::filesystem::path MergeStagingName(const std::filesystem::path &folder);

// Whether `name` is one the merge gives to what it prepares: such an entry that is still there
// when no merge runs is a leftover of a merge that was stopped.
bool IsMergeStagingName(NativeView name);

// Makes a fresh folder for one unpack with comparison inside `unpackDir` (made first when
// missing), under a name that no entry there had: on the same volume as the output, so the
// merge's moves stay renames, and nothing of the user's can be in it. Returns its path; a
// failure names the system's text and `unpackDir`.
Result<QString> CreateTemporaryOutputFolder(const QString &unpackDir);

// Renames the finished temporary tree `folder` to a fresh name of the removal kind beside it,
// so that its removal can run while the user goes on. Returns the new path.
Result<std::filesystem::path> SetAsideForRemoval(const std::filesystem::path &folder);

// Whether `name` is that of an output folder of an unpack with comparison, or of such a folder
// set aside for removal.
bool IsLeftoverOutputFolderName(NativeView name);

} // namespace zelq
