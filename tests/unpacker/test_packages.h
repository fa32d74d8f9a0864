#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <optional>
#include <vector>

// One entry of a package that a test builds; the name is the full name in the archive.
struct TestEntry {
    QByteArray name;
    QByteArray data;
    zip_int32_t method = ZIP_CM_DEFLATE;
    // Made-by system and external attributes, when the test needs particular ones.
    std::optional<std::pair<zip_uint8_t, zip_uint32_t>> attributes;
    // Data of PKWARE's Unix extra field (0x000d), which can carry a link's target.
    std::optional<QByteArray> pkwareUnixField;
    // Stores the name as code page 437 bytes, without the UTF-8 flag.
    bool codePage437Name = false;
};

TestEntry FileEntry(const QByteArray &name, const QByteArray &data = QByteArray("content"));
// A folder entry (name ending in '/').
TestEntry FolderEntry(const QByteArray &name);
// A Unix symbolic link whose content is its target.
TestEntry LinkEntry(const QByteArray &name, const QByteArray &target);

// Writes a package with libzip. When ZELQ_SAVE_TEST_PACKAGES names a folder, a copy lands
// there too (the fuzzer's seeds).
bool WriteTestPackage(const QString &path, const std::vector<TestEntry> &entries);

// Writes stored files with ZIP64 records throughout: sizes and offsets in ZIP64 extra fields
// of the local and central headers, and the ZIP64 end of central directory with its locator.
bool WriteZip64Package(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &files);

// Replaces every occurrence of `from` in the file by `to` (same length).
bool PatchFile(const QString &path, const QByteArray &from, const QByteArray &to);

QByteArray ReadWholeFile(const QString &path);
bool WriteWholeFile(const QString &path, const QByteArray &data);

// Every regular file below `folder`, relative to it with '/' between parts, sorted.
QStringList FilesBelow(const QString &folder);
// Everything below `folder` (files, folders, links), relative, sorted.
QStringList EntriesBelow(const QString &folder);
