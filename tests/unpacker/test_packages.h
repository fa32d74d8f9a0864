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

// One entry of a package written byte by byte (WriteRawPackage).
struct RawEntry {
    QByteArray name;
    QByteArray content;
    bool deflated = false;
    // The CRC-32 and sizes follow the data (with the descriptor's signature), not in the header.
    bool dataDescriptor = false;
};

// The entry's local record: header, name, data and, when it has one, the data descriptor.
QByteArray LocalRecord(const RawEntry &entry);

// A central directory record, pointing at a local header wherever the test put it.
struct RawDirectoryRecord {
    RawEntry entry;
    quint64 localHeaderOffset = 0;
    quint64 extraCompressedSize = 0; // claimed beyond the real compressed size
};

// Writes `body` (local records as the test laid them out), then the central directory of
// `records` and its end record.
bool WriteRawPackage(const QString &path, const QByteArray &body, const std::vector<RawDirectoryRecord> &records);

// Replaces every occurrence of `from` in the file by `to` (same length).
bool PatchFile(const QString &path, const QByteArray &from, const QByteArray &to);

QByteArray ReadWholeFile(const QString &path);
bool WriteWholeFile(const QString &path, const QByteArray &data);

// Every regular file below `folder`, relative to it with '/' between parts, sorted.
QStringList FilesBelow(const QString &folder);
// Everything below `folder` (files, folders, links), relative, sorted.
QStringList EntriesBelow(const QString &folder);

// One run of an executable of the build (ZELQ_BIN_DIR): exit code -1 when it did not end
// normally (a signal, or still running after a minute).
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ProgramRun RunProgram(const QString &name, const QStringList &arguments);
QString ProgramPath(const QString &name);
