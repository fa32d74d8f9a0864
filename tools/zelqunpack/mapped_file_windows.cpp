/*
 * Maps a package for reading through a file mapping object and a view of it. Both handles are
 * closed before Open() returns, because the view alone keeps the mapping alive until Unmap(). A
 * null address stands for nothing mapped.
 */
#include "mapped_file.h"

#include "utf8_path.h"

#include <windows.h>

#include <system_error>

namespace zelq {

namespace {

Failure SystemFailure(const std::filesystem::path &file)
{
    return Failure{"cannot read package: " + Utf8FromPath(file) + " ("
                   + std::system_category().message(static_cast<int>(::GetLastError())) + ")"};
}

} // namespace

Outcome<MappedFile> MappedFile::Open(const std::filesystem::path &file)
{
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return SystemFailure(file);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size)) {
        // The text is made before CloseHandle(), which may change the last error.
        Failure failure = SystemFailure(file);
        ::CloseHandle(handle);
        return failure;
    }
    // CreateFileMappingW() fails for an empty file, so that case returns early with no bytes.
    if (size.QuadPart == 0) {
        ::CloseHandle(handle);
        return MappedFile(nullptr, 0);
    }
    const HANDLE mapping = ::CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void *address = mapping ? ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    // Covers a failure of either call above, again ahead of closing the handles.
    Failure failure = address ? Failure{} : SystemFailure(file);
    if (mapping)
        ::CloseHandle(mapping);
    ::CloseHandle(handle);
    if (!address)
        return failure;
    return MappedFile(address, static_cast<std::size_t>(size.QuadPart));
}

void MappedFile::Unmap()
{
    if (address_)
        ::UnmapViewOfFile(address_);
    address_ = nullptr;
}

} // namespace zelq
