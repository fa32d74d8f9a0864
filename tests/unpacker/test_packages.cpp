/*
 * Builds ZIP packages for tests, reads and changes files, lists folders and runs the built
 * programs. WriteTestPackage leaves the format to libzip, while WriteZip64Package and
 * WriteRawPackage put the bytes together themselves, writing number fields with
 * AppendLittleEndian. For a raw package a test joins LocalRecord results into a body, notes where
 * each begins and passes those offsets to WriteRawPackage, which adds the directory. Each of the
 * three writers ends by handing the finished file to SaveForFuzzing.
 */
#include "test_packages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <libdeflate.h>

#include <deque>

namespace {

constexpr zip_uint16_t kPkwareUnixField = 0x000d;

// The copy is named by the SHA-1 of its bytes, so identical packages from different tests end up
// as one file. A copy that can't be written does not change the caller's result.
void SaveForFuzzing(const QString &path)
{
    const QString folder = qEnvironmentVariable("ZELQ_SAVE_TEST_PACKAGES");
    if (folder.isEmpty())
        return;
    const QByteArray data = ReadWholeFile(path);
    QDir().mkpath(folder);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
    WriteWholeFile(folder + QLatin1Char('/') + name, data);
}

// Appends the lowest `bytes` bytes of the value, lowest first, and drops the rest: 0x0800 in 2
// bytes becomes 00 08.
void AppendLittleEndian(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

TestEntry FileEntry(const QByteArray &name, const QByteArray &data)
{
    TestEntry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

TestEntry FolderEntry(const QByteArray &name) { return FileEntry(name, QByteArray()); }

TestEntry LinkEntry(const QByteArray &name, const QByteArray &target)
{
    TestEntry entry = FileEntry(name, target);
    entry.method = ZIP_CM_STORE;
    // The Unix mode sits in the upper 16 bits of the external attributes. Octal 0120777 is the
    // link type 0120000 with all permission bits, so the value is 0xA1FF0000.
    entry.attributes = {ZIP_OPSYS_UNIX, 0120777u << 16};
    return entry;
}

// A step that fails for one entry makes the result false, but the remaining entries are still
// added and the archive is still written, so a file can exist after false.
bool WriteTestPackage(const QString &path, const std::vector<TestEntry> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    bool ok = true;
    for (const TestEntry &entry : entries) {
        const zip_flags_t nameFlags = entry.codePage437Name ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8;
        zip_int64_t index = -1;
        // The trailing slash alone makes an entry a folder; its data and method are then ignored.
        if (entry.name.endsWith('/')) {
            index = zip_dir_add(archive, entry.name.constData(), nameFlags);
        } else {
            zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), entry.data.size(), 0);
            index = source ? zip_file_add(archive, entry.name.constData(), source, nameFlags) : -1;
            // libzip takes over the source only when zip_file_add succeeds. After a failure it is
            // still ours to free; freeing it after a success would free it twice.
            if (source && index < 0)
                zip_source_free(source);
            if (index >= 0)
                ok &= zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.method, 0) == 0;
        }
        if (index < 0) {
            ok = false;
            continue;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.attributes)
            ok &= zip_file_set_external_attributes(archive, at, 0, entry.attributes->first, entry.attributes->second)
                  == 0;
        if (entry.pkwareUnixField) {
            // ZIP_FL_CENTRAL puts the field in the central directory only, so a reader of local
            // headers won't find it.
            ok &= zip_file_extra_field_set(archive, at, kPkwareUnixField, ZIP_EXTRA_FIELD_NEW,
                                           reinterpret_cast<const zip_uint8_t *>(entry.pkwareUnixField->constData()),
                                           static_cast<zip_uint16_t>(entry.pkwareUnixField->size()), ZIP_FL_CENTRAL)
                  == 0;
        }
    }
    // The buffers above stay alive until here, where libzip reads them.
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open; zip_discard releases it without writing.
        zip_discard(archive);
        return false;
    }
    SaveForFuzzing(path);
    return ok;
}

bool WriteZip64Package(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &files)
{
    // All ones in a 32-bit size or offset field sends the reader to the ZIP64 extra field, so even
    // tiny files exercise that path.
    constexpr quint64 kSaturated32 = 0xFFFFFFFFu;
    constexpr quint64 kDosDate1980 = 0x0021; // 1 January 1980
    QByteArray archive;
    QByteArray directory;
    for (const auto &file : files) {
        const QByteArray &name = file.first;
        const QByteArray &data = file.second;
        const quint64 offset = static_cast<quint64>(archive.size());
        const quint64 crc = libdeflate_crc32(0, data.constData(), static_cast<size_t>(data.size()));
        const auto size = static_cast<quint64>(data.size());
        const auto common = [&](QByteArray &out) {
            AppendLittleEndian(out, 45, 2);     // version needed: ZIP64
            AppendLittleEndian(out, 0x0800, 2); // names in UTF-8
            AppendLittleEndian(out, 0, 2);      // stored
            AppendLittleEndian(out, 0, 2);      // time
            AppendLittleEndian(out, kDosDate1980, 2);
            AppendLittleEndian(out, crc, 4);
            AppendLittleEndian(out, kSaturated32, 4);
            AppendLittleEndian(out, kSaturated32, 4);
            AppendLittleEndian(out, static_cast<quint64>(name.size()), 2);
        };
        archive.append("PK\x03\x04", 4);
        common(archive);
        // 20 bytes of extra field: 2 for the id, 2 for the length and 16 for the two sizes. Both
        // sizes are equal because the data is stored.
        AppendLittleEndian(archive, 20, 2);
        archive.append(name);
        AppendLittleEndian(archive, 0x0001, 2);
        AppendLittleEndian(archive, 16, 2);
        AppendLittleEndian(archive, size, 8);
        AppendLittleEndian(archive, size, 8);
        archive.append(data);

        directory.append("PK\x01\x02", 4);
        AppendLittleEndian(directory, (3u << 8) | 45u, 2); // made by Unix
        common(directory);
        // 28 = 4 + 24: unlike the local header, the central record also carries the 8-byte offset
        // of the local header.
        AppendLittleEndian(directory, 28, 2); // extra field length
        AppendLittleEndian(directory, 0, 2);  // comment length
        AppendLittleEndian(directory, 0, 2);  // disk
        AppendLittleEndian(directory, 0, 2);  // internal attributes
        AppendLittleEndian(directory, 0100644u << 16, 4);
        AppendLittleEndian(directory, kSaturated32, 4);
        directory.append(name);
        AppendLittleEndian(directory, 0x0001, 2);
        AppendLittleEndian(directory, 24, 2);
        AppendLittleEndian(directory, size, 8);
        AppendLittleEndian(directory, size, 8);
        AppendLittleEndian(directory, offset, 8);
    }
    // Both offsets are taken just before their part is appended, since archive.size() moves on
    // with each append.
    const auto directoryOffset = static_cast<quint64>(archive.size());
    archive.append(directory);
    const auto zip64EndOffset = static_cast<quint64>(archive.size());
    archive.append("PK\x06\x06", 4);
    // The record's size without its signature and this field: 2 + 2 + 4 + 4 + 4 × 8 = 44.
    AppendLittleEndian(archive, 44, 8);
    AppendLittleEndian(archive, (3u << 8) | 45u, 2);
    AppendLittleEndian(archive, 45, 2);
    AppendLittleEndian(archive, 0, 4);
    AppendLittleEndian(archive, 0, 4);
    AppendLittleEndian(archive, files.size(), 8);
    AppendLittleEndian(archive, files.size(), 8);
    AppendLittleEndian(archive, static_cast<quint64>(directory.size()), 8);
    AppendLittleEndian(archive, directoryOffset, 8);
    archive.append("PK\x06\x07", 4);
    // The locator gives the disk of the ZIP64 end record, its offset and the number of disks.
    AppendLittleEndian(archive, 0, 4);
    AppendLittleEndian(archive, zip64EndOffset, 8);
    AppendLittleEndian(archive, 1, 4);
    archive.append("PK\x05\x06", 4);
    AppendLittleEndian(archive, 0, 4);
    AppendLittleEndian(archive, 0xFFFF, 2);
    AppendLittleEndian(archive, 0xFFFF, 2);
    AppendLittleEndian(archive, kSaturated32, 4);
    AppendLittleEndian(archive, kSaturated32, 4);
    AppendLittleEndian(archive, 0, 2);
    if (!WriteWholeFile(path, archive))
        return false;
    SaveForFuzzing(path);
    return true;
}

namespace {

constexpr quint16 kDataDescriptorFlag = 0x0008;

// Gives raw deflate data without a zlib wrapper, as ZIP method 8 requires. The buffer starts at
// the worst-case size and is cut to what was written. LocalRecord and WriteRawPackage each pack
// the entry anew; the fixed level keeps their sizes in agreement.
QByteArray PackedContent(const RawEntry &entry)
{
    if (!entry.deflated)
        return entry.content;
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(6);
    QByteArray packed(static_cast<qsizetype>(libdeflate_deflate_compress_bound(compressor, entry.content.size())),
                      '\0');
    packed.resize(static_cast<qsizetype>(libdeflate_deflate_compress(
        compressor, entry.content.constData(), entry.content.size(), packed.data(), packed.size())));
    libdeflate_free_compressor(compressor);
    return packed;
}

quint64 Crc32(const QByteArray &data)
{
    return libdeflate_crc32(0, data.constData(), static_cast<size_t>(data.size()));
}

// The fields that the local header and the central record share, from "version needed" to
// the name's length.
void AppendCommonFields(QByteArray &out, const RawEntry &entry, const QByteArray &packed, bool inLocalHeader,
                        quint64 extraCompressedSize)
{
    // Only the local header may leave the CRC-32 and sizes zero. The central record gives them
    // even for an entry with a data descriptor, while the flag is set in both.
    const bool sizesAfterData = inLocalHeader && entry.dataDescriptor;
    AppendLittleEndian(out, 20, 2);
    AppendLittleEndian(out, 0x0800 | (entry.dataDescriptor ? kDataDescriptorFlag : 0), 2); // UTF-8 names
    AppendLittleEndian(out, entry.deflated ? 8 : 0, 2);
    AppendLittleEndian(out, 0, 2);      // time
    AppendLittleEndian(out, 0x0021, 2); // 1 January 1980
    AppendLittleEndian(out, sizesAfterData ? 0 : Crc32(entry.content), 4);
    // With 100 packed bytes and an extra of 50 the field claims 150. LocalRecord passes 0, so only
    // the directory makes the false claim.
    AppendLittleEndian(out, sizesAfterData ? 0 : static_cast<quint64>(packed.size()) + extraCompressedSize, 4);
    AppendLittleEndian(out, sizesAfterData ? 0 : static_cast<quint64>(entry.content.size()), 4);
    AppendLittleEndian(out, static_cast<quint64>(entry.name.size()), 2);
}

} // namespace

QByteArray LocalRecord(const RawEntry &entry)
{
    const QByteArray packed = PackedContent(entry);
    QByteArray record("PK\x03\x04", 4);
    AppendCommonFields(record, entry, packed, true, 0);
    AppendLittleEndian(record, 0, 2); // extra field length
    record += entry.name;
    record += packed;
    if (entry.dataDescriptor) {
        record.append("PK\x07\x08", 4);
        AppendLittleEndian(record, Crc32(entry.content), 4);
        AppendLittleEndian(record, static_cast<quint64>(packed.size()), 4);
        AppendLittleEndian(record, static_cast<quint64>(entry.content.size()), 4);
    }
    return record;
}

// Offsets are written as given and not compared with the body, so records may share a local header
// or overlap, and the body may hold data that no record names.
bool WriteRawPackage(const QString &path, const QByteArray &body, const std::vector<RawDirectoryRecord> &records)
{
    QByteArray directory;
    for (const RawDirectoryRecord &record : records) {
        directory.append("PK\x01\x02", 4);
        AppendLittleEndian(directory, (3u << 8) | 20u, 2); // made by Unix
        AppendCommonFields(directory, record.entry, PackedContent(record.entry), false, record.extraCompressedSize);
        AppendLittleEndian(directory, 0, 2); // extra field length
        AppendLittleEndian(directory, 0, 2); // comment length
        AppendLittleEndian(directory, 0, 2); // disk
        AppendLittleEndian(directory, 0, 2); // internal attributes
        AppendLittleEndian(directory, 0100644u << 16, 4);
        AppendLittleEndian(directory, record.localHeaderOffset, 4);
        directory += record.entry.name;
    }
    QByteArray archive = body + directory;
    archive.append("PK\x05\x06", 4);
    AppendLittleEndian(archive, 0, 4);
    AppendLittleEndian(archive, records.size(), 2);
    AppendLittleEndian(archive, records.size(), 2);
    AppendLittleEndian(archive, static_cast<quint64>(directory.size()), 4);
    // The directory follows the body directly, so its offset is the body's size.
    AppendLittleEndian(archive, static_cast<quint64>(body.size()), 4);
    AppendLittleEndian(archive, 0, 2);
    if (!WriteWholeFile(path, archive))
        return false;
    SaveForFuzzing(path);
    return true;
}

bool PatchFile(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QByteArray data = ReadWholeFile(path);
    // Equal lengths keep the offsets and sizes elsewhere in the package valid. When `from` does
    // not occur the answer is false and the file stays untouched, so a test can tell that its
    // patch missed.
    if (from.size() != to.size() || !data.contains(from))
        return false;
    data.replace(from, to);
    return WriteWholeFile(path, data);
}

// A file that can't be opened gives the same empty array as an empty file.
QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteWholeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    // Without Hidden, files whose names begin with a dot would be missed on Unix. The iterator
    // promises no order, hence the sort.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList EntriesBelow(const QString &folder)
{
    QStringList entries;
    // Links to folders are listed but not entered, as FollowSymlinks is not set. System makes
    // broken links show up on Unix.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QString ProgramPath(const QString &name)
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("ZELQ_BIN_DIR") + QLatin1Char('/') + name + QStringLiteral(".exe");
#else
    return qEnvironmentVariable("ZELQ_BIN_DIR") + QLatin1Char('/') + name;
#endif
}

ProgramRun RunProgram(const QString &name, const QStringList &arguments)
{
    QProcess process;
    process.start(ProgramPath(name), arguments);
    ProgramRun run;
    // A program that could not start also ends here, with exit code -1 and no output. One still
    // running after 60000 ms is killed when process is destroyed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
