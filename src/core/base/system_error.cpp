/*
 * Turns failed checks and opens into a Result with the system's text, a blank and the path.
 * CheckDirectory builds on CheckExists, and both follow links through StatusOf. OpenFile checks
 * the path by name, then on Unix opens a descriptor itself, checks what that leads to and hands it
 * to the QFile.
 */
#include "core/base/system_error.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/base/file_place.h"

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
    // An empty path fails without a question to the file system; its text ends in the blank.
    if (path.isEmpty())
        return Fail(TextOf(std::errc::no_such_file_or_directory) + u' ' + path);
    std::error_code error;
    const auto status = StatusOf(path, error);
    if (std::filesystem::exists(status))
        return {};
    // An error keeps its own text, so a folder that may not be searched reads as a denied
    // permission; the fallback serves a status without an error.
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

#ifdef Q_OS_UNIX
namespace {

// Character and block devices both count as Device; a socket, for example, ends as Other.
PlaceHolds HoldsOf(mode_t mode)
{
    if (S_ISREG(mode))
        return PlaceHolds::File;
    if (S_ISDIR(mode))
        return PlaceHolds::Folder;
    if (S_ISFIFO(mode))
        return PlaceHolds::Pipe;
    return S_ISCHR(mode) || S_ISBLK(mode) ? PlaceHolds::Device : PlaceHolds::Other;
}

} // namespace
#endif

Result<> OpenFile(QFile &file, QIODevice::OpenMode mode)
{
    const QString path = file.fileName();
    if (Result<> isFile = CheckLeadsToFile(path); !isFile.Ok())
        return isFile;
#ifdef Q_OS_UNIX
    // Only the WriteOnly bit of `mode` counts here: writing creates the file or empties it.
    const bool writing = mode.testFlag(QIODevice::WriteOnly);
    const int flags = writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    // Not blocking, and looked at once open: a named pipe put there since the check would keep
    // the program waiting for its other end for good.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return Fail(SystemErrorText(errno) + u' ' + path);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Fail(NotAFileText(HoldsOf(status.st_mode), path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Until this succeeds the descriptor must be closed here; afterwards AutoCloseHandle leaves
    // that to `file`.
    if (!file.open(fd, writing ? QIODevice::WriteOnly : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(SystemErrorText(EBADF) + u' ' + path);
    }
    return {};
#else
    if (file.open(mode))
        return {};
    return Fail(file.errorString() + u' ' + path);
#endif
}

} // namespace zelq
