/*
 * Maps a package for reading with mmap() and releases it with munmap(). The descriptor is closed
 * before Open() returns, on success too, because a mapping outlives it. A null address stands for
 * nothing mapped.
 */
#include "mapped_file.h"

#include "utf8_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zelq {

namespace {

Failure SystemFailure(const std::filesystem::path &file, int code)
{
    return Failure{"cannot read package: " + Utf8FromPath(file) + " (" + std::generic_category().message(code) + ")"};
}

} // namespace

Outcome<MappedFile> MappedFile::Open(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemFailure(file, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        return SystemFailure(file, code);
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // mmap() refuses a length of 0, so an empty file becomes a null address with size 0.
    void *address = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // Kept before close(), which may change errno.
    const int code = errno;
    ::close(fd);
    if (address == MAP_FAILED)
        return SystemFailure(file, code);
    return MappedFile(address, size);
}

void MappedFile::Unmap()
{
    if (address_)
        ::munmap(address_, size_);
    address_ = nullptr;
}

} // namespace zelq
