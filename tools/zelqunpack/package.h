#pragma once

#include "central_directory.h"
#include "package_bytes.h"
#include "unpack_result.h"

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelq {

// Receives one warning or error line for the user.
using MessageSink = std::function<void(const std::string &message)>;

// Receives a file entry: its path below res/ (valid while the package is open) and its
// index in the archive.
using FileVisitor = std::function<void(std::string_view path, std::uint64_t index)>;

// What the archive library's reading callback works with.
struct ArchiveSource;

// One package (a ZIP archive whose entries lie below "res/"), open for reading.
class Package {
public:
    static UnpackResult<Package> OpenFile(const std::filesystem::path &file);
    // A package held in memory, e.g. fuzzer input; `bytes` must outlive the package.
    static UnpackResult<Package> OpenBytes(std::string_view bytes, std::string displayName);
    // A package read through any source of bytes.
    static UnpackResult<Package> Open(std::unique_ptr<PackageBytes> bytes, std::string displayName);

    Package(Package &&other) noexcept;
    Package &operator=(Package &&other) = delete;
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;
    ~Package();

    const std::string &DisplayName() const { return displayName_; }
    zip_t *Archive() const { return archive_; }

    // Visits every file entry below res/ that is safe to write, in archive order. Folder
    // entries are passed over; every refused entry is named through `warn` with the reason.
    void VisitFiles(const MessageSink &warn, const FileVisitor &visit) const;

    // Why the entries at `indices` must not be extracted, or an empty text: they share bytes
    // with each other, with the central directory or with another entry's local header (the
    // overlap "zip bomb"), or the central directory cannot be read on its own or tells
    // another story than the archive library read. Only these entries' local headers are
    // read, so the check costs no more than extracting them.
    std::string LayoutProblem(std::span<const std::uint64_t> indices) const;

    // True once reading found the package shorter than when it was opened.
    bool Shrank() const { return bytes_->Shrank(); }

    PackageBytes &Bytes() const { return *bytes_; }
    // The central directory as stored, read on first need; null when it cannot be read.
    const CentralDirectory *Directory() const;

private:
    Package(std::unique_ptr<PackageBytes> bytes, std::unique_ptr<ArchiveSource> source, zip_t *archive,
            std::string displayName);

    // The name byte for byte as stored, for a name in which the library may have turned a NUL
    // into a blank; nothing when the stored names cannot be read or do not line up.
    std::optional<std::string> StoredName(std::uint64_t index) const;

    // Both live on the heap, where the archive library's reading callback finds them.
    std::unique_ptr<PackageBytes> bytes_;
    std::unique_ptr<ArchiveSource> source_;
    zip_t *archive_ = nullptr;
    std::string displayName_;
    // Read on first need: most packages have no name that calls for it and are never extracted.
    mutable std::optional<std::optional<CentralDirectory>> directory_;
};

// Opens every package (file named *.pkg, any letter case) of the folder, in name order.
// Fails on a missing or unreadable folder, a folder without packages, or a package that is
// not a valid archive; the failure names the path concerned.
UnpackResult<std::vector<Package>> OpenPackages(const std::filesystem::path &folder);

} // namespace zelq
