#pragma once

#include "mapped_file.h"
#include "outcome.h"

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelq {

// Receives one warning or error line for the user.
using MessageSink = std::function<void(const std::string &message)>;

// Receives a file entry: its path below res/ (valid while the package is open) and its
// index in the archive.
using FileVisitor = std::function<void(std::string_view path, std::uint64_t index)>;

// One package (a ZIP archive whose entries lie below "res/"), open for reading.
class Package {
public:
    static Outcome<Package> OpenFile(const std::filesystem::path &file);
    // A package held in memory, e.g. fuzzer input; `bytes` must outlive the package.
    static Outcome<Package> OpenBytes(std::string_view bytes, std::string displayName);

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

private:
    Package(zip_t *archive, std::string displayName, std::string_view bytes);

    // The name byte for byte as stored, for a name in which the library may have turned a NUL
    // into a blank; nothing when the stored names cannot be read or do not line up.
    std::optional<std::string> StoredName(std::uint64_t index) const;

    std::optional<MappedFile> mapping_; // the bytes of a package opened from a file
    zip_t *archive_ = nullptr;
    std::string displayName_;
    std::string_view bytes_;
    // Read on first need: most packages have no name that calls for it.
    mutable std::optional<std::optional<std::vector<std::string>>> storedNames_;
};

// Opens every package (file named *.pkg, any letter case) of the folder, in name order.
// Fails on a missing or unreadable folder, a folder without packages, or a package that is
// not a valid archive; the failure names the path concerned.
Outcome<std::vector<Package>> OpenPackages(const std::filesystem::path &folder);

} // namespace zelq
