#pragma once

#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>

namespace zelq {

// The standard CRC-32 (reflected, polynomial 0xEDB88320, as in ZIP and IEEE 802.3) of file
// contents, so that a fresh file can be told from its earlier copy.

// Carries the running value over `count` bytes. The running value starts at 0xFFFFFFFF and
// is complemented at the end; this step applies no complement itself.
quint32 UpdateCRC32(quint32 value, const void *buffer, std::size_t count);

// The CRC-32 of the file at `path` (links followed). 0 for a missing path, a directory, an
// empty file or a file that can't be opened; after a read error, the CRC-32 of the bytes read
// before it. Never reports anything.
quint32 GetFileCRC32(const QString &path);

// The CRC-32 of the whole regular file at `path` (links followed), or nothing when it is
// missing, not a regular file, or can't be opened or read to its end: a comparison must not
// take an unreadable file for an unchanged one.
//
// Whether two regular files (links followed) have the same size and the same CRC-32, each
// read to its end; false when either is missing, not a regular file, or can't be read in full.
// A file whose size differs is not read at all.
bool HaveSameSizeAndCRC32(const std::filesystem::path &first, const std::filesystem::path &second);

// All of these read through a buffer per thread that lives as long as the thread: several threads may
// sum files at once.
std::optional<quint32> CompleteFileCRC32(const std::filesystem::path &path);

} // namespace zelq
