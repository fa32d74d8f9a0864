#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstring>
#include <unistd.h>

#include <cerrno>
#endif

namespace zelq::test {

#ifdef Q_OS_WIN
// Why `link` is no link of the file system after the system said it made one: Wine answers
// success and makes none. Empty when it is one.
inline QString NotALinkReason(const QString &link)
{
    const DWORD attributes =
        ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(link).utf16()));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    return QStringLiteral("the system said it made the link, but %1 is no reparse point (Wine makes none)").arg(link);
}
#endif

// Plants a symbolic link of the file system at `link` to `target` (absolute, or relative to
// the link's folder); QFile::link would make a shortcut file on Windows, which takes a
// privilege or developer mode for real links. Empty, or the reason the system made none.
inline QString MakeSymbolicLink(const QString &target, const QString &link)
{
#ifdef Q_OS_WIN
    const bool toFolder = QFileInfo(QFileInfo(link).dir(), target).isDir();
    const DWORD flags = (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!::CreateSymbolicLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(link).utf16()),
                               reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()), flags))
        return QStringLiteral("this system makes no symbolic links here (error %1)").arg(::GetLastError());
    return NotALinkReason(link);
#else
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
#endif
}

// Windows skips a test whose link the system would not make (Wine answers success and makes
// a folder); elsewhere that fails the test.
#ifdef Q_OS_WIN
constexpr bool kLinksMayBeMissing = true;
#else
constexpr bool kLinksMayBeMissing = false;
#endif

} // namespace zelq::test

// Plants a symbolic link of the file system for the test (see kLinksMayBeMissing).
#define PLANT_LINK(target, link)                                                                                       \
    do {                                                                                                               \
        const QString linkMissing = ::zelq::test::MakeSymbolicLink(target, link);                                      \
        if (!linkMissing.isEmpty() && ::zelq::test::kLinksMayBeMissing)                                                \
            QSKIP(qUtf8Printable(linkMissing));                                                                        \
        QVERIFY2(linkMissing.isEmpty(), qUtf8Printable(linkMissing));                                                  \
    } while (false)
