#include "core/base/atomic_file.h"

#include "core/base/file_place.h"
#include "core/base/system_error.h"

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#else
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelq {

namespace {

struct TemporaryFileWrite {
    Result<> result;
    bool noTemporaryFile = false; // it failed because the temporary file could not be made
};

// Whether a link at the path is replaced itself or followed to the file it leads to.
enum class Links { Replace, Follow };

// Only a file, or a link, is ever replaced; anything else standing there is named.
Result<> CheckReplaceable(PlaceHolds holds, const QString &path)
{
    if (holds == PlaceHolds::File || holds == PlaceHolds::Nothing || holds == PlaceHolds::Link)
        return {};
    return Fail(NotAFileText(holds, path));
}

#ifdef Q_OS_WIN

TemporaryFileWrite WriteThroughTemporaryFile(const QString &path, const QByteArray &bytes, Links links)
{
    const PlaceHolds holds = links == Links::Follow ? WhatPathLeadsTo(path) : WhatStandsAt(path);
    if (Result<> replaceable = CheckReplaceable(holds, path); !replaceable.Ok())
        return {replaceable};
    if (holds == PlaceHolds::File && !QFileInfo(path).isWritable())
        return {Fail(SystemErrorText(EACCES) + u' ' + path)};
    // QSaveFile writes through a link: a link in the place of one of the program's own files
    // goes first.
    if (holds == PlaceHolds::Link) {
        if (Result<> cleared = ClearFilePlace(path); !cleared.Ok())
            return {cleared};
    }
    QSaveFile file(path);
    // Unbuffered, so a short write (disk full, size limit) shows in write()'s count; a buffered
    // QSaveFile lets a short final flush pass and commits a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {Fail(file.errorString() + u' ' + path), true};
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return {Fail(error + u' ' + path)};
    }
    if (!file.commit())
        return {Fail(file.errorString() + u' ' + path)};
    return {};
}

#else

Failure<QString> ErrorAt(const QString &path, int errorNumber = errno)
{
    return Fail(SystemErrorText(errorNumber) + u' ' + path);
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The file a link leads to, so that the link stays a link; the path itself otherwise.
QByteArray FinalTarget(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

// A new file beside `target` under a name no entry has, with the permissions of a new file.
int CreateTemporaryFile(const QByteArray &target, QByteArray &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

TemporaryFileWrite WriteThroughTemporaryFile(const QString &path, const QByteArray &bytes, Links links)
{
    const QByteArray named = QFile::encodeName(path);
    // The rename below replaces what stands at `target`: a link there is replaced itself.
    const QByteArray target = links == Links::Follow ? FinalTarget(named) : named;
    const PlaceHolds holds = WhatStandsAt(QFile::decodeName(target));
    if (Result<> replaceable = CheckReplaceable(holds, path); !replaceable.Ok())
        return {replaceable};
    struct stat status {};
    const bool replacing = holds == PlaceHolds::File && ::stat(target.constData(), &status) == 0;
    // Its owner made it read-only: it stays, also where the system would let it be replaced.
    if (replacing && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return {ErrorAt(path, EACCES)};
    QByteArray temporary;
    const int fd = CreateTemporaryFile(target, temporary);
    if (fd < 0)
        return {ErrorAt(path), true};
    // A replaced file keeps its permissions.
    const bool written =
        (!replacing || ::fchmod(fd, status.st_mode & 07777) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.constData());
        return {ErrorAt(path, error)};
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return {ErrorAt(path, error)};
    }
    return {};
}

// Fails as `unopenable` says when the file can't be opened for writing.
Result<> RewriteInPlace(const QString &path, const QByteArray &bytes, const Result<> &unopenable)
{
    // Not blocking: a named pipe put there meanwhile would wait for a reader for good.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return unopenable;
    struct stat status {};
    bool done = ::fstat(fd, &status) == 0;
    if (done && !S_ISREG(status.st_mode)) {
        errno = EISDIR;
        done = false;
    }
    // Reserving the room first: a full disk or a size limit fails here, with the old text whole.
    if (done && bytes.size() > status.st_size) {
        const int error = ::posix_fallocate(fd, 0, off_t(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            errno = error;
            done = false;
        }
    }
    done = done && WriteAll(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 && done)
        return ErrorAt(path);
    if (!done)
        return ErrorAt(path, error);
    return {};
}

#endif

} // namespace

Result<> WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    return WriteThroughTemporaryFile(path, bytes, Links::Replace).result;
}

Result<> WriteFileAtomicallyThroughLink(const QString &path, const QByteArray &bytes)
{
    return WriteThroughTemporaryFile(path, bytes, Links::Follow).result;
}

Result<> ReplaceFileContents(const QString &path, const QByteArray &bytes)
{
    TemporaryFileWrite written = WriteThroughTemporaryFile(path, bytes, Links::Follow);
#ifndef Q_OS_WIN
    if (written.noTemporaryFile)
        return RewriteInPlace(path, bytes, written.result);
#endif
    return written.result;
}

} // namespace zelq
