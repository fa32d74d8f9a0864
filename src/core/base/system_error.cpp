#include "core/base/system_error.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelq {

namespace {

std::filesystem::file_status StatusOf(const QString &path, std::error_code &error)
{
    return std::filesystem::status(std::filesystem::path(path.toStdU16String()), error);
}

QString TextOf(std::errc code) { return ErrorCodeText(std::make_error_code(code)); }

} // namespace

Result<> CheckExists(const QString &path)
{
    if (path.isEmpty())
        return Fail(TextOf(std::errc::no_such_file_or_directory) + u' ' + path);
    std::error_code error;
    const auto status = StatusOf(path, error);
    if (std::filesystem::exists(status))
        return {};
    return Fail((error ? ErrorCodeText(error) : TextOf(std::errc::no_such_file_or_directory)) + u' ' + path);
}

Result<> CheckDirectory(const QString &path)
{
    if (Result<> exists = CheckExists(path); !exists.Ok())
        return exists;
    std::error_code error;
    if (std::filesystem::is_directory(StatusOf(path, error)))
        return {};
    return Fail(TextOf(std::errc::not_a_directory) + u' ' + path);
}

Result<> OpenFile(QFile &file, QIODevice::OpenMode mode)
{
    const QString path = file.fileName();
#ifdef Q_OS_UNIX
    const bool writing = mode.testFlag(QIODevice::WriteOnly);
    const int flags = writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail(SystemErrorText(errno) + u' ' + path);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        return Fail(SystemErrorText(EISDIR) + u' ' + path);
    }
    if (!file.open(fd, writing ? QIODevice::WriteOnly : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(SystemErrorText(EBADF) + u' ' + path);
    }
    return {};
#else
    // Windows answers "Access denied" for a folder.
    std::error_code unused;
    if (std::filesystem::is_directory(StatusOf(path, unused)))
        return Fail(SystemErrorText(EISDIR) + u' ' + path);
    if (file.open(mode))
        return {};
    return Fail(file.errorString() + u' ' + path);
#endif
}

} // namespace zelq
