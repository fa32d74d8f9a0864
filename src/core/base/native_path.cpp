/*
 * Converts paths between QString and the system's own form, and reads an entry's status without
 * following links. NativePath goes one way and DisplayPath the other; outside Windows, DisplayPath
 * escapes bytes that are not valid UTF-8, so that such a name can still be shown. On Windows,
 * LinkStatus tests for reparse points before it asks the standard library, and ShortPathForm finds
 * a short form even for a file that doesn't exist yet.
 */
#include "core/base/native_path.h"

#include <QDir>
#include <QFile>
#include <QUtf8StringView>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelq {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 character at `at`, or 0 when the byte there starts none: a
// stray continuation byte, an overlong form, a surrogate or a value beyond U+10FFFF.
std::size_t ValidCharacterLength(const std::string &bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of characters below
    // U+0080.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would encode a value under U+0800, which fits in two
        // bytes. After ED one above 9F would be a surrogate: U+D800 would be ED A0 80.
        secondMin = lead == 0xE0 ? 0xA0 : 0x80;
        secondMax = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // The same limits for four bytes: F0 90 starts at U+10000, and F4 8F BF BF is U+10FFFF,
        // the last character there is.
        secondMin = lead == 0xF0 ? 0x90 : 0x80;
        secondMax = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is checked first, so a character cut off at the end of the text is refused before
    // its missing bytes are read.
    if (at + length > bytes.size() || byte(1) < secondMin || byte(1) > secondMax)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(i)))
            return 0;
    }
    return length;
}

// For display only: a name that really contains the four characters \xFF looks the same as one
// with the byte FF, so the result can't be turned back into the path. Only the branch for systems
// other than Windows calls it, hence the attribute.
[[maybe_unused]] QString EscapedUtf8(const std::string &bytes)
{
    if (QUtf8StringView(bytes.data(), qsizetype(bytes.size())).isValidUtf8())
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString shown;
    for (std::size_t at = 0; at < bytes.size();) {
        if (const std::size_t length = ValidCharacterLength(bytes, at)) {
            shown += QString::fromUtf8(bytes.data() + at, qsizetype(length));
            at += length;
        } else {
            // Unsigned first: where char is signed, the byte FF would be the number -1. One byte
            // is escaped at a time, so valid characters right after it are kept: the bytes 61 FF
            // 62 become a\xFFb.
            const auto stray = static_cast<unsigned char>(bytes[at]);
            shown += QStringLiteral("\\x") + QString::number(stray, 16).toUpper().rightJustified(2, u'0');
            ++at;
        }
    }
    return shown;
}

} // namespace

std::filesystem::path NativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString DisplayPath(const std::filesystem::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return EscapedUtf8(path.native());
#endif
}

#ifdef Q_OS_WIN

namespace {

bool IsReparsePoint(const std::filesystem::path &path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // The value for a failed query has the reparse bit set too, so it must be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What GetShortPathNameW gives for an existing `path`, or an empty text.
QString ShortFormOfExisting(const QString &path)
{
    const std::wstring longPath = QDir::toNativeSeparators(path).toStdWString();
    // Without a buffer the call returns the size needed, with the terminating zero; the second
    // call returns the length without it. A length that reaches `size` therefore means the text no
    // longer fit.
    const DWORD size = ::GetShortPathNameW(longPath.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring shortPath(size, L'\0');
    const DWORD length = ::GetShortPathNameW(longPath.c_str(), shortPath.data(), size);
    if (length == 0 || length >= size)
        return {};
    shortPath.resize(length);
    return QString::fromStdWString(shortPath);
}

} // namespace

QString ShortPathForm(const QString &path)
{
    if (QString whole = ShortFormOfExisting(path); !whole.isEmpty())
        return whole;
    // Only an existing path has a short form, so for a new file the folder is shortened and the
    // name kept: C:\Long Folder\new.txt is cut into C:\Long Folder and \new.txt. With no
    // separator, or only a leading one, there is no folder to shorten.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    if (cut <= 0)
        return path;
    const QString folder = ShortFormOfExisting(path.left(cut));
    return folder.isEmpty() ? path : folder + path.mid(cut);
}

std::filesystem::file_status LinkStatus(const std::filesystem::path &path, std::error_code &error)
{
    // Reparse points of other kinds, such as junctions, count as links too, so a caller that goes
    // by this status doesn't take one for a plain folder.
    if (IsReparsePoint(path)) {
        error.clear();
        return std::filesystem::file_status(std::filesystem::file_type::symlink);
    }
    return std::filesystem::symlink_status(path, error);
}

std::filesystem::file_status LinkStatus(const std::filesystem::directory_entry &entry, std::error_code &error)
{
    // Goes by the path, so that entries from a listing get the same reparse point test.
    return LinkStatus(entry.path(), error);
}

#else

std::filesystem::file_status LinkStatus(const std::filesystem::path &path, std::error_code &error)
{
    return std::filesystem::symlink_status(path, error);
}

std::filesystem::file_status LinkStatus(const std::filesystem::directory_entry &entry, std::error_code &error)
{
    return entry.symlink_status(error);
}

#endif

} // namespace zelq
