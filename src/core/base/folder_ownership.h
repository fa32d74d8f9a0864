#pragma once

#include <QLockFile>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/base/native_path.h"
#include "core/base/result.h"

namespace zelq {

// The folders the program makes for its own passing use (an unpack's output before its merge,
// a tree on its way to removal, extractions kept for a while) prove whose they are. A marker
// file inside says that this program made the folder, and a lock file inside is held as long
// as the run that uses the folder lives; the system lets go of the lock when its process ends,
// however it ends. So a marked folder whose lock can be taken is a leftover, and a clean-up
// removes nothing else: a folder of the user's that merely bears such a name holds no marker,
// and the folder of a copy of the program that still runs is locked.

// Whether `name` is that of a file that carries the proof: no content of the folder.
bool IsOwnershipFileName(NativeView name);

// Whether `folder` holds the program's marker.
bool IsMarkedFolder(const std::filesystem::path &folder);

// The held lock of a marked folder, for as long as the object lives.
class FolderLock {
public:
    // Marks `folder`, which this process has just made and which is empty, as the program's,
    // and holds its lock. The lock comes first: a marked folder is never without a live lock
    // while its maker runs. A failure names the system's text and the folder.
    static Result<FolderLock> MarkAsOwn(const std::filesystem::path &folder);

    // Takes over a marked folder whose owner is gone. Nothing when the folder holds no marker,
    // when its owner still runs, or when the lock can't be had.
    static std::optional<FolderLock> TakeOverLeftover(const std::filesystem::path &folder);

    // Lets go of the lock: the folder stays marked, a leftover from now on.
    void Release();

    // Takes the marker away, then lets go of the lock: the folder becomes an ordinary one that
    // no clean-up touches.
    void Unmark();

private:
    FolderLock(std::filesystem::path folder, std::unique_ptr<QLockFile> lock);

    std::filesystem::path folder_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace zelq
