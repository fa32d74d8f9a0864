#pragma once

#include <QString>

#include <filesystem>
#include <string_view>

namespace zelq {

// The separator this platform uses between the parts of a path.
#ifdef Q_OS_WIN
inline constexpr QChar kPathSeparator = u'\\';
#else
inline constexpr QChar kPathSeparator = u'/';
#endif

// A path in the file system's own form: on Linux the bytes of its names as they are stored
// (the program's paths are written in UTF-8, the locale's encoding), on Windows UTF-16.
// File operations work on this form, so that a name is handled whatever its bytes are.
std::filesystem::path NativePath(const QString &path);

// A name or a part of a path in the file system's own form, without a copy.
using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

// A path as the user reads it. On Linux a name need not be valid UTF-8; every byte that is
// not part of a valid UTF-8 character is shown as \xNN, so that no name is lost or merged
// with another in a list.
QString DisplayPath(const std::filesystem::path &path);

// The type of the entry itself, a link never followed. On Windows the standard library's
// symlink_status follows symbolic links and junctions; there every reparse point is
// reported as a link. The entry's form costs no system call on Linux.
std::filesystem::file_status LinkStatus(const std::filesystem::path &path, std::error_code &error);

#ifdef Q_OS_WIN
// The short (8.3) form of `path`, which holds only characters every code page has: of the
// path itself, or for a file not made yet, of its folder with the file's name appended. The
// path unchanged where the volume keeps no short names.
QString ShortPathForm(const QString &path);
#endif
std::filesystem::file_status LinkStatus(const std::filesystem::directory_entry &entry, std::error_code &error);

} // namespace zelq
