#pragma once

#include "synthetic_content.h"
#include "unpack_result.h"

#include <zip.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace zelq {

// Builds one package: a ZIP archive whose entries lie below "res/", with a folder entry for
// every folder on the way to a file, as common archivers write them. File content is read
// only when the archive is written, so a big package never sits in memory.
class PackageWriter {
public:
    // `compressionLevel` is deflate's 1 (fastest) to 9 (smallest).
    static UnpackResult<PackageWriter> Create(const std::filesystem::path &file, int compressionLevel);

    PackageWriter(PackageWriter &&other) noexcept;
    PackageWriter &operator=(PackageWriter &&) = delete;
    PackageWriter(const PackageWriter &) = delete;
    PackageWriter &operator=(const PackageWriter &) = delete;
    ~PackageWriter();

    // Each returns why it failed, or an empty text. Paths are below res/ with '/' between
    // parts and must be safe to extract.
    std::string AddFolder(std::string_view path);
    std::string AddGenerated(std::string_view path, const ContentRecipe &recipe);
    std::string AddFromDisk(std::string_view path, const std::filesystem::path &source);

    // Writes the archive and closes it.
    std::string Finish();

private:
    PackageWriter(zip_t *archive, std::string displayName, int compressionLevel);
    std::string AddFile(std::string_view path, zip_source_t *source);
    std::string AddParentFolders(std::string_view path);
    std::string Failed(std::string_view path) const;

    zip_t *archive_;
    std::string displayName_;
    int compressionLevel_;
    std::set<std::string, std::less<>> folders_;
};

} // namespace zelq
