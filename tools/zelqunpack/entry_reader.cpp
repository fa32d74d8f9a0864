/*
 * Copies one archive entry into an output file and returns an empty string on success or the
 * reason for failure. CopyTo checks the entry's stated properties and picks a path: CopyWhole
 * reads the packed bytes and unpacks them in memory with libdeflate, and CopyStreamed lets libzip
 * unpack block by block. Both reuse the reader's buffers and decompressor, so one reader serves
 * one copy at a time.
 */
#include "entry_reader.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace zelq {

namespace {

constexpr std::size_t kStreamBlockSize = 1024 * 1024;
constexpr zip_uint64_t kNeededStatFields =
    ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;

struct ArchiveFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, ArchiveFileCloser>;

// Grows the buffer to at least `size` bytes (never shrinking it, so it is reused).
unsigned char *Reserve(std::vector<unsigned char> &buffer, std::uint64_t size)
{
    // Growing may move the buffer, so a pointer from an earlier call for the same buffer is no
    // longer valid.
    if (buffer.size() < size)
        buffer.resize(static_cast<std::size_t>(size));
    return buffer.data();
}

} // namespace

EntryReader::EntryReader(std::uint64_t wholeEntryLimit)
    : wholeEntryLimit_(wholeEntryLimit), decompressor_(libdeflate_alloc_decompressor())
{
    if (!decompressor_)
        throw std::bad_alloc();
}

EntryReader::~EntryReader() { libdeflate_free_decompressor(decompressor_); }

std::string EntryReader::CopyTo(zip_t *archive, std::uint64_t index, FileOutput &output)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0)
        return zip_strerror(archive);
    // libzip marks in `valid` which fields it filled in; the checks and both copy paths rely on
    // these.
    if ((stat.valid & kNeededStatFields) != kNeededStatFields)
        return "the archive does not say the entry's size and checksum";
    if (stat.encryption_method != ZIP_EM_NONE)
        return "encrypted entries are not supported";
    const bool inflatable = stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE;
    // Both sizes must fit the limit, because a small packed entry can unpack to a large one. Other
    // compression methods are streamed whatever their size.
    if (inflatable && stat.size <= wholeEntryLimit_ && stat.comp_size <= wholeEntryLimit_)
        return CopyWhole(archive, index, stat, output);
    return CopyStreamed(archive, index, stat, output);
}

std::string EntryReader::CopyWhole(zip_t *archive, std::uint64_t index, const zip_stat_t &stat, FileOutput &output)
{
    // For stored entries the packed bytes are the content, so equal sizes keep the checksum and
    // the write below within what was read.
    if (stat.comp_method == ZIP_CM_STORE && stat.comp_size != stat.size)
        return "stored size differs from the entry's size";
    const ArchiveFile file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!file)
        return zip_strerror(archive);
    // One spare byte keeps data() valid for empty entries.
    unsigned char *packed = Reserve(packed_, stat.comp_size + 1);
    if (zip_fread(file.get(), packed, stat.comp_size) != static_cast<zip_int64_t>(stat.comp_size))
        return "the entry's data is cut short";
    const unsigned char *content = packed;
    if (stat.comp_method == ZIP_CM_DEFLATE) {
        unsigned char *unpacked = Reserve(unpacked_, stat.size + 1);
        // Without a place for the produced length libdeflate insists on exactly stat.size bytes.
        if (libdeflate_deflate_decompress(decompressor_, packed, stat.comp_size, unpacked, stat.size, nullptr)
            != LIBDEFLATE_SUCCESS)
            return "compressed data is damaged or of another size than the archive says";
        content = unpacked;
    }
    // Raw reading bypasses libzip's own check, so the checksum is compared here, before any byte
    // reaches the output.
    if (libdeflate_crc32(0, content, stat.size) != stat.crc)
        return "CRC-32 mismatch";
    return output.Write(content, stat.size) ? std::string() : std::string("write failed");
}

std::string EntryReader::CopyStreamed(zip_t *archive, std::uint64_t index, const zip_stat_t &stat, FileOutput &output)
{
    // The library checks the CRC-32 when it reaches the end of the data.
    const ArchiveFile file(zip_fopen_index(archive, index, 0));
    if (!file)
        return zip_strerror(archive);
    unsigned char *block = Reserve(unpacked_, kStreamBlockSize);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), block, kStreamBlockSize);
        // A checksum mismatch also arrives here, after earlier blocks were written, so on an error
        // the output may already hold part of the content.
        if (read < 0)
            return zip_file_strerror(file.get());
        if (read == 0)
            break;
        total += static_cast<std::uint64_t>(read);
        // Stops before writing the block that exceeds the stated size. With a size of 10 and 12
        // bytes read, nothing of that block is written and the comparison below reports the error.
        if (total > stat.size)
            break;
        if (!output.Write(block, static_cast<std::size_t>(read)))
            return "write failed";
    }
    return total == stat.size ? std::string()
                              : std::string("the entry's data is of another size than the archive says");
}

} // namespace zelq
