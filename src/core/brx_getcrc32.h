#pragma once

#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <optional>

namespace zelq {

// The standard CRC-32 (reflected, polynomial 0xEDB88320, as in ZIP and IEEE 802.3) of file
// contents, so that a fresh file can be told from its earlier copy.

// Carries the running value over `count` bytes. The running value starts at 0xFFFFFFFF and
// is complemented at the end; this step applies no complement itself.
quint32 UpdateCRC32(quint32 value, const void *buffer, std::size_t count);

// The CRC-32 of the file at `path` (links followed). 0 for a missing path, a directory, an
// empty file or a file that can't be opened; after a read error, the CRC-32 of the bytes read
// before it. Never reports anything. Not reentrant: every call reads through one buffer.
quint32 GetFileCRC32(const QString &path);

// The CRC-32 of the whole file, or nothing when the file is missing, a directory, or can't be
// opened or read to its end: a comparison must not take an unreadable file for an unchanged one.
std::optional<quint32> CompleteFileCRC32(const QString &path);
// The same for a file whose facts are at hand already.
std::optional<quint32> CompleteFileCRC32(const QFileInfo &file);

} // namespace zelq
