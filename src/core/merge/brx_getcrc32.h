#pragma once

#include <QtGlobal>

#include <cstddef>
#include <filesystem>

namespace zelq {

// The standard CRC-32 (reflected, polynomial 0xEDB88320, as in ZIP and IEEE 802.3) of file
// contents, so that a fresh file can be told from its earlier copy.

// Carries the running value over `count` bytes. The running value starts at 0xFFFFFFFF and
// is complemented at the end; this step applies no complement itself.
quint32 UpdateCRC32(quint32 value, const void *buffer, std::size_t count);

// Whether two regular files (links followed) have the same size and the same CRC-32, each
// read to its end; false when either is missing, not a regular file, or can't be read in full.
// A file whose size differs is not read at all. A comparison must not take an unreadable file
// for an unchanged one.
//
// The files are read through a buffer per thread that lives as long as the thread: several
// threads may compare files at once.
bool HaveSameSizeAndCRC32(const std::filesystem::path &first, const std::filesystem::path &second);

#ifndef Q_OS_WIN
// The same for files named relative to open folders (descriptors, or AT_FDCWD), so that the
// system need not walk the whole path again for every file of a folder.
bool HaveSameSizeAndCRC32At(int firstFolder, const char *firstName, int secondFolder, const char *secondName);
#endif

} // namespace zelq
