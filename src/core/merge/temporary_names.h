#pragma once

#include <QString>

#include <filesystem>
#include <optional>

#include "core/base/folder_ownership.h"
#include "core/base/native_path.h"
#include "core/base/result.h"

namespace zelq {

// The temporary files and folders of the program and of its unpacker: the unpacker's
// half-written files (.~zelqunpack-PID-N, or .~zelqunpack-N), the merge's staged copies and
// backups (.~zelqmerge-XXXXXXXX), the output folder of an unpack with comparison
// (.~zelqtmp-XXXXXX) and such a folder set aside for removal once its merge is done
// (.~zelqgone-XXXXXXXX). The two kinds of folders are marked as the program's
// (folder_ownership.h) and are known by that, not by their names: a package may hold files
// whose names begin the same way.

// Whether `name` is that of a half-written file of the unpacker or of something the merge
// prepares. A leftover of a stopped job is thereby never taken for content.
bool IsUnpackerOrMergeTemporaryName(NativeView name);

// A fresh name for something the merge prepares in `folder` before putting it in place. It is
// short, so that it fits wherever the name it stands for fits.
std::filesystem::path MergeStagingName(const std::filesystem::path &folder);

// Whether `name` is one the merge gives to what it prepares: such an entry that is still there
// when no merge runs is a leftover of a merge that was stopped.
bool IsMergeStagingName(NativeView name);

// Makes a fresh folder for one unpack with comparison inside `unpackDir` (made first when
// missing), under a name that no entry there had: on the same volume as the output, so the
// merge's moves stay renames, and nothing of the user's can be in it. The folder is marked as
// the program's and its lock is held until TakeOutputFolderLock hands it over, or until the
// process ends. Returns its path; a failure names the system's text and `unpackDir`.
Result<QString> CreateTemporaryOutputFolder(const QString &unpackDir);

// The lock that CreateTemporaryOutputFolder holds for `folder`, handed over to whoever ends
// the folder's life; nothing when this process holds none for it.
std::optional<FolderLock> TakeOutputFolderLock(const std::filesystem::path &folder);

// Hands the finished temporary tree `folder` over to the user: it is no longer marked as the
// program's, so no clean-up ever removes it, and it is renamed to a free name beginning with
// `visibleName` and the time beside it. Returns where the tree is: `folder` itself when there
// is no name or the tree can't be renamed.
std::filesystem::path HandOverToUser(const std::filesystem::path &folder, const QString &visibleName);

// Renames the finished temporary tree `folder` to a fresh name of the removal kind beside it,
// so that its removal can run while the user goes on. Returns the new path.
Result<std::filesystem::path> SetAsideForRemoval(const std::filesystem::path &folder);

// Whether `name` is that of an output folder of an unpack with comparison, or of such a folder
// set aside for removal. Only a marked folder of such a name is the program's.
bool IsLeftoverOutputFolderName(NativeView name);

} // namespace zelq
