#include "core/merge/file_copy.h"

#include <windows.h>

namespace zelq {

CopyFailure CopyRegularFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    // The system's own copy keeps the time of last change.
    if (::CopyFileW(from.c_str(), to.c_str(), TRUE))
        return {};
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
        return {std::make_error_code(std::errc::file_exists), CopySide::Target};
    // The system does not say which side failed: it is the source when that can't be read.
    const HANDLE source = ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool sourceReadable = source != INVALID_HANDLE_VALUE;
    if (sourceReadable)
        ::CloseHandle(source);
    return {std::error_code(int(code), std::system_category()), sourceReadable ? CopySide::Target : CopySide::Source};
}

} // namespace zelq
