#pragma once

#include "unpack_result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace zelq {

// A package file open for positioned reads, closed with the object. The system's own reads
// are used rather than a mapping: a mapped file that becomes shorter ends the process with a
// fault when the lost part is touched, a read just comes back short.
class PackageFile {
public:
    static UnpackResult<PackageFile> Open(const std::filesystem::path &file);

    PackageFile(PackageFile &&other) noexcept
        : handle_(std::exchange(other.handle_, kNoHandle)), size_(other.size_), name_(std::move(other.name_))
    {
    }
    PackageFile &operator=(PackageFile &&) = delete;
    PackageFile(const PackageFile &) = delete;
    PackageFile &operator=(const PackageFile &) = delete;
    ~PackageFile();

    // The size when the file was opened.
    std::uint64_t Size() const { return size_; }

    // Reads until `size` bytes are read or the file ends; returns how many were read.
    UnpackResult<std::size_t> ReadAt(std::uint64_t offset, void *buffer, std::size_t size) const;

private:
#ifdef _WIN32
    using Handle = void *;
    static constexpr Handle kNoHandle = nullptr;
#else
    using Handle = int;
    static constexpr Handle kNoHandle = -1;
#endif

    PackageFile(Handle handle, std::uint64_t size, std::string name)
        : handle_(handle), size_(size), name_(std::move(name))
    {
    }

    Handle handle_;
    std::uint64_t size_;
    std::string name_; // for messages
};

} // namespace zelq
