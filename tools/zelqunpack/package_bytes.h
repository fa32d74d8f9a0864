#pragma once

#include "unpack_result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace zelq {

// The bytes of one package, read at any offset. A package file can become shorter while it
// is read (another program rewrites it); reading it is then short, never a fault, and
// Shrank() says so.
class PackageBytes {
public:
    virtual ~PackageBytes() = default;

    // The size when the package was opened.
    virtual std::uint64_t Size() const = 0;

    // Copies the bytes from `offset` on into `buffer`; returns how many there were: fewer
    // than asked only at the end of the package. Fails on a failure of the system.
    UnpackResult<std::size_t> ReadAt(std::uint64_t offset, void *buffer, std::size_t size);

    // True once a read found the package shorter than it was when opened.
    bool Shrank() const { return shrank_; }

private:
    virtual UnpackResult<std::size_t> ReadFromPackage(std::uint64_t offset, void *buffer, std::size_t size) = 0;

    bool shrank_ = false;
};

// Bytes held in memory, e.g. fuzzer input; the memory must outlive the object.
class MemoryBytes final : public PackageBytes {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }

private:
    UnpackResult<std::size_t> ReadFromPackage(std::uint64_t offset, void *buffer, std::size_t size) override;

    std::string_view bytes_;
};

// Opens a package file for reading through the system's positioned reads. Small reads are
// served from one block read ahead, as the archive library reads a header in several pieces.
UnpackResult<std::unique_ptr<PackageBytes>> OpenPackageFile(const std::filesystem::path &file);

} // namespace zelq
