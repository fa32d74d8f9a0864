#pragma once

#include <QtGlobal>

// Folders opened once and named relative to (openat and its kin): the system then looks up a
// single name instead of walking the whole path again for every file. POSIX systems only; the
// callers have a path-based form for the others.
#ifndef Q_OS_WIN

#include <functional>

namespace zelq {

// An open folder, closed with the object.
class FolderDescriptor {
public:
    FolderDescriptor() = default;
    // Opens the folder `name` relative to the open folder `parent` (or AT_FDCWD). A link is
    // followed only with `followLink`; otherwise the result is not open.
    FolderDescriptor(int parent, const char *name, bool followLink);
    ~FolderDescriptor();
    FolderDescriptor(FolderDescriptor &&other) noexcept;
    FolderDescriptor &operator=(FolderDescriptor &&other) noexcept;
    FolderDescriptor(const FolderDescriptor &) = delete;
    FolderDescriptor &operator=(const FolderDescriptor &) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Why opening failed (errno), 0 when it is open.
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// An entry's own type: a link is a link, whatever it points to.
enum class EntryType { Directory, Link, Other };

// Calls `visit` for every entry of the open folder `folder` but "." and "..", in the file
// system's order, with its own type, as the listing tells it where the file system does (no
// look-up per entry). Reads from the folder's current place: once per descriptor. Returns
// false when the folder could not be read to its end.
bool ReadFolder(int folder, const std::function<void(const char *name, EntryType type)> &visit);

} // namespace zelq

#endif
