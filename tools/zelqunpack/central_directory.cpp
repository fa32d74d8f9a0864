/*
 * Finds a ZIP archive's central directory from the end of the package and turns it into records.
 * FindDirectory searches the package's tail backwards for the end record, and FromZip64Records
 * supplies the wider values when a ZIP64 locator stands just before it. ReadCentralDirectory then
 * loads the directory as one block and walks it entry by entry, while ApplyZip64Field fills in
 * values too large for 32 bits. One malformed entry discards the whole result, so no partial list
 * is returned.
 */
#include "central_directory.h"

#include <algorithm>

namespace zelq {

namespace {

constexpr std::string_view kEndSignature{"PK\x05\x06", 4};
constexpr std::string_view kZip64LocatorSignature{"PK\x06\x07", 4};
constexpr std::string_view kZip64EndSignature{"PK\x06\x06", 4};
constexpr std::string_view kDirectoryEntrySignature{"PK\x01\x02", 4};
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::uint16_t kZip64ExtraField = 0x0001;
constexpr std::uint64_t kSaturated32 = 0xFFFFFFFF;
constexpr std::uint16_t kDataDescriptorFlag = 0x0008;

// Builds the value from the highest byte down: the bytes 34 12 give 0x12, then 0x1234. The
// unsigned cast keeps a byte above 0x7F from spreading its sign. Nothing is bounds-checked here,
// so callers make sure that `at + width` lies inside `bytes`.
std::uint64_t ReadLittleEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Exactly `size` bytes from `offset`, or nothing when the package has fewer or cannot be read.
std::unique_ptr<char[]> ReadExactly(PackageBytes &bytes, std::uint64_t offset, std::uint64_t size)
{
    // Compares with what is left after the offset instead of adding, which could overflow: in a
    // package of 100 bytes, offset 90 leaves 10, so a size of 20 is turned down.
    if (offset > bytes.Size() || size > bytes.Size() - offset)
        return nullptr;
    // Not cleared first: every byte is read over.
    auto data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
    const UnpackResult<std::size_t> read = bytes.ReadAt(offset, data.get(), static_cast<std::size_t>(size));
    if (!read.Ok() || read.Value() != size)
        return nullptr;
    return data;
}

struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

// `tail` holds the package's last bytes, `endAt` the end record's place in it.
std::optional<DirectoryPlace> FromZip64Records(PackageBytes &bytes, std::string_view tail, std::size_t endAt)
{
    // The locator must end exactly where the end record starts. When it is absent, FindDirectory
    // uses the end record's own fields.
    if (endAt < kZip64LocatorSize || tail.substr(endAt - kZip64LocatorSize, 4) != kZip64LocatorSignature)
        return std::nullopt;
    const std::uint64_t recordOffset = ReadLittleEndian(tail, endAt - kZip64LocatorSize + 8, 8);
    const std::unique_ptr<char[]> recordBytes = ReadExactly(bytes, recordOffset, kZip64EndRecordSize);
    const std::string_view record(recordBytes.get(), recordBytes ? kZip64EndRecordSize : 0);
    if (!recordBytes || record.substr(0, 4) != kZip64EndSignature)
        return std::nullopt;
    return DirectoryPlace{ReadLittleEndian(record, 48, 8), ReadLittleEndian(record, 40, 8),
                          ReadLittleEndian(record, 32, 8)};
}

std::optional<DirectoryPlace> FindDirectory(PackageBytes &bytes)
{
    // Room for a locator, the end record and the longest comment, 20 + 22 + 65535 = 65577 bytes,
    // or the whole package when that is shorter.
    const std::uint64_t tailSize =
        std::min<std::uint64_t>(bytes.Size(), kZip64LocatorSize + kEndRecordSize + kLongestComment);
    const std::unique_ptr<char[]> tailBytes = ReadExactly(bytes, bytes.Size() - tailSize, tailSize);
    if (!tailBytes || tailSize < kEndRecordSize)
        return std::nullopt;
    const std::string_view tail(tailBytes.get(), static_cast<std::size_t>(tailSize));
    const std::size_t lowest = tail.size() - std::min(tail.size(), kEndRecordSize + kLongestComment);
    // Begins at the last place where an end record fits. The decrement sits in the condition, so
    // `lowest` itself is still tried, even when it is 0.
    for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > lowest;) {
        const std::size_t commentLength = ReadLittleEndian(tail, at + 20, 2);
        // The signature's bytes can also occur inside a comment, so the comment length has to lead
        // exactly to the package's end.
        if (tail.substr(at, 4) != kEndSignature || at + kEndRecordSize + commentLength != tail.size())
            continue;
        if (auto zip64 = FromZip64Records(bytes, tail, at))
            return zip64;
        return DirectoryPlace{ReadLittleEndian(tail, at + 16, 4), ReadLittleEndian(tail, at + 12, 4),
                              ReadLittleEndian(tail, at + 10, 2)};
    }
    return std::nullopt;
}

// Takes the values the fixed record left at their 32-bit maximum from the ZIP64 extra field,
// in the field's order; false when the field is missing or too short for them.
bool ApplyZip64Field(std::string_view extra, std::uint64_t &size, DirectoryRecord &record)
{
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint64_t id = ReadLittleEndian(extra, at, 2);
        const std::size_t length = ReadLittleEndian(extra, at + 2, 2);
        const std::string_view data = extra.substr(at + 4, length);
        at += 4 + length;
        if (id != kZip64ExtraField)
            continue;
        std::size_t next = 0;
        // The field holds only the values that were saturated, without gaps. If just the offset
        // was, it is the first 8 bytes here and both sizes keep their fixed values.
        for (std::uint64_t *value : {&size, &record.compressedSize, &record.localHeaderOffset}) {
            if (*value != kSaturated32)
                continue;
            if (data.size() - next < 8)
                return false;
            *value = ReadLittleEndian(data, next, 8);
            next += 8;
        }
        record.zip64 = true;
        return true;
    }
    return false;
}

} // namespace

std::optional<CentralDirectory> ReadCentralDirectory(PackageBytes &bytes)
{
    const std::optional<DirectoryPlace> place = FindDirectory(bytes);
    // Every entry takes at least its fixed part, which also bounds what a forged count can ask for.
    if (!place || place->entries > place->size / kDirectoryEntrySize)
        return std::nullopt;
    CentralDirectory result;
    result.bytes = ReadExactly(bytes, place->offset, place->size);
    if (!result.bytes)
        return std::nullopt;
    const std::string_view data(result.bytes.get(), static_cast<std::size_t>(place->size));
    result.offset = place->offset;
    result.records.reserve(static_cast<std::size_t>(place->entries));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < place->entries; ++i) {
        // `at` never passes the end, because an entry is stepped over only after its full size was
        // checked, so the subtraction cannot wrap.
        if (data.size() - at < kDirectoryEntrySize || data.substr(at, 4) != kDirectoryEntrySignature)
            return std::nullopt;
        const std::size_t nameLength = ReadLittleEndian(data, at + 28, 2);
        const std::size_t extraLength = ReadLittleEndian(data, at + 30, 2);
        const std::size_t commentLength = ReadLittleEndian(data, at + 32, 2);
        const std::size_t entrySize = kDirectoryEntrySize + nameLength + extraLength + commentLength;
        if (data.size() - at < entrySize)
            return std::nullopt;
        DirectoryRecord record;
        // Points into result.bytes. Moving the result leaves that heap block in place, so the
        // names hold as long as the bytes do.
        record.name = data.substr(at + kDirectoryEntrySize, nameLength);
        record.hasDataDescriptor = (ReadLittleEndian(data, at + 8, 2) & kDataDescriptorFlag) != 0;
        record.compressedSize = ReadLittleEndian(data, at + 20, 4);
        record.localHeaderOffset = ReadLittleEndian(data, at + 42, 4);
        // Not kept in the record, but it comes first in the ZIP64 field, so ApplyZip64Field has to
        // know whether to step over it.
        std::uint64_t size = ReadLittleEndian(data, at + 24, 4);
        if ((size == kSaturated32 || record.compressedSize == kSaturated32 || record.localHeaderOffset == kSaturated32)
            && !ApplyZip64Field(data.substr(at + kDirectoryEntrySize + nameLength, extraLength), size, record))
            return std::nullopt;
        result.records.push_back(record);
        at += entrySize;
    }
    return result;
}

} // namespace zelq
