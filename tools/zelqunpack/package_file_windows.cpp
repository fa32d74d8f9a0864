#include "package_file.h"

#include "utf8_path.h"

#include <windows.h>

#include <system_error>

namespace zelq {

namespace {

UnpackFailure SystemFailure(const std::string &name)
{
    return Failure{"cannot read package: " + name + " ("
                   + std::system_category().message(static_cast<int>(::GetLastError())) + ")"};
}

} // namespace

UnpackResult<PackageFile> PackageFile::Open(const std::filesystem::path &file)
{
    std::string name = Utf8FromPath(file);
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return SystemFailure(name);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size)) {
        UnpackFailure failure = SystemFailure(name);
        ::CloseHandle(handle);
        return failure;
    }
    return PackageFile(handle, static_cast<std::uint64_t>(size.QuadPart), std::move(name));
}

PackageFile::~PackageFile()
{
    if (handle_ != kNoHandle)
        ::CloseHandle(handle_);
}

UnpackResult<std::size_t> PackageFile::ReadAt(std::uint64_t offset, void *buffer, std::size_t size) const
{
    char *bytes = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < size) {
        // One call reads less than 4 GB.
        constexpr std::size_t kLargestRead = 0x7FFFF000;
        const std::size_t left = size - total;
        const DWORD wanted = static_cast<DWORD>(left < kLargestRead ? left : kLargestRead);
        OVERLAPPED place{};
        const std::uint64_t at = offset + total;
        place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD read = 0;
        if (!::ReadFile(handle_, bytes + total, wanted, &read, &place)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            return SystemFailure(name_);
        }
        if (read == 0)
            break;
        total += read;
    }
    return total;
}

} // namespace zelq
