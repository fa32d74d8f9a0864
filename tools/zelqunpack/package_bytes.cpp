/*
 * Supplies package bytes from a file or from memory, with one check for shrinking shared by both.
 * ReadAt is the way in: it passes the request to the source's ReadFromPackage and compares the
 * count with the size at opening. FileBytes answers from one cached block or goes straight to the
 * file, while MemoryBytes copies from its view.
 */
#include "package_bytes.h"

#include "package_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelq {

namespace {

// Big enough for a local header with its name and extra field, or for a stretch of the
// central directory; small enough to stay in the processor's cache.
constexpr std::size_t kBlockSize = 64 * 1024;

class FileBytes final : public PackageBytes {
public:
    explicit FileBytes(PackageFile file) : file_(std::move(file)) {}
    std::uint64_t Size() const override { return file_.Size(); }

private:
    UnpackResult<std::size_t> ReadFromPackage(std::uint64_t offset, void *buffer, std::size_t size) override
    {
        // Large reads bypass the block and leave its contents valid.
        if (size >= kBlockSize)
            return file_.ReadAt(offset, buffer, size);
        // The block must cover the whole request. With 65536 bytes held from offset 0, 30 bytes at
        // 65520 would end at 65550, so a new block is read from 65520.
        if (offset < blockOffset_ || offset + size > blockOffset_ + blockLength_) {
            block_.resize(kBlockSize);
            UnpackResult<std::size_t> read = file_.ReadAt(offset, block_.data(), kBlockSize);
            if (!read.Ok())
                return read;
            blockOffset_ = offset;
            blockLength_ = read.Value();
        }
        const std::uint64_t skipped = offset - blockOffset_;
        // Near the end of the file even a fresh block can hold less than was asked, or nothing.
        const std::size_t count =
            skipped >= blockLength_ ? 0 : std::min<std::size_t>(size, blockLength_ - static_cast<std::size_t>(skipped));
        std::memcpy(buffer, block_.data() + skipped, count);
        return count;
    }

    PackageFile file_;
    std::vector<char> block_;
    std::uint64_t blockOffset_ = 0; // where block_ was read
    std::size_t blockLength_ = 0;   // how much of it the file held
};

} // namespace

UnpackResult<std::size_t> PackageBytes::ReadAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    if (size == 0)
        return std::size_t(0);
    UnpackResult<std::size_t> read = ReadFromPackage(offset, buffer, size);
    // The first case also keeps the subtraction from wrapping. With a size of 100, 20 bytes at 90
    // should yield 10; fewer means the package shrank.
    const std::uint64_t expected = offset >= Size() ? 0 : std::min<std::uint64_t>(size, Size() - offset);
    if (read.Ok() && read.Value() < expected)
        shrank_ = true;
    return read;
}

UnpackResult<std::size_t> MemoryBytes::ReadFromPackage(std::uint64_t offset, void *buffer, std::size_t size)
{
    if (offset >= bytes_.size())
        return std::size_t(0);
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, count);
    return count;
}

UnpackResult<std::unique_ptr<PackageBytes>> OpenPackageFile(const std::filesystem::path &file)
{
    UnpackResult<PackageFile> opened = PackageFile::Open(file);
    if (!opened.Ok())
        return Failure{opened.Error()};
    return std::unique_ptr<PackageBytes>(std::make_unique<FileBytes>(std::move(opened.Value())));
}

} // namespace zelq
