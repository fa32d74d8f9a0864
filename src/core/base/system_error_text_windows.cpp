#include "core/base/system_error_text.h"

#include <windows.h>

#include <cerrno>
#include <utility>

namespace zelq {

namespace {

// "An operation is not supported on a directory.", which mingw-w64's headers leave out.
constexpr DWORD kErrorDirectoryNotSupported = 336;

// The Windows errors that say what the C library's codes say. The C run-time's own texts are
// English whatever the system's language; these come in the user's.
constexpr std::pair<int, DWORD> kWindowsErrorOfErrno[] = {
    {EPERM, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {EIO, ERROR_IO_DEVICE},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EACCES, ERROR_ACCESS_DENIED},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENOTDIR, ERROR_DIRECTORY},
    {EISDIR, kErrorDirectoryNotSupported},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {ENOSPC, ERROR_DISK_FULL},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EILSEQ, ERROR_NO_UNICODE_TRANSLATION},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
};

// The system's message for a Windows error without its closing line break, or an empty text
// when the system has none.
QString WindowsErrorText(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed() : QString();
    LocalFree(buffer);
    return text;
}

} // namespace

QString SystemErrorText(int errorCode)
{
    for (const auto &[errnoCode, windowsCode] : kWindowsErrorOfErrno)
        if (errnoCode == errorCode)
            if (QString text = WindowsErrorText(windowsCode); !text.isEmpty())
                return text;
    return QString::fromStdString(std::error_code(errorCode, std::generic_category()).message());
}

QString ErrorCodeText(const std::error_code &error)
{
    if (error.category() == std::system_category())
        if (QString text = WindowsErrorText(DWORD(error.value())); !text.isEmpty())
            return text;
    if (error.category() == std::generic_category())
        return SystemErrorText(error.value());
    return QString::fromStdString(error.message());
}

} // namespace zelq
