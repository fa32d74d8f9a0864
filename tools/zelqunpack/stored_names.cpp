/*
 * Extracts the entry names from a ZIP archive held in memory. FindDirectory searches backwards for
 * the end record and takes the directory's place from the ZIP64 record when there is a usable one,
 * otherwise from the end record itself. ReadStoredNames checks that place against the archive and
 * then walks the entries one after another. A bad entry discards the whole result, so callers
 * never get a partial list.
 */
#include "stored_names.h"

#include <algorithm>
#include <cstdint>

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
// The comment's length is a two-byte field, which limits how far back the end record can start.
constexpr std::size_t kLongestComment = 0xFFFF;

// Checks no bounds: the caller must make sure that `at + width` lies within `bytes`. It starts
// from the highest byte, so 34 12 gives 0x12 and then 0x1234. The cast to uint8_t keeps bytes from
// 0x80 up from being sign-extended.
std::uint64_t ReadLittleEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Holds the archive's own claims, which stay unchecked until ReadStoredNames compares them with
// the archive's size.
struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

// The locator must sit directly before the end record at `endAt`. An empty result is not a failure
// of the search: FindDirectory then uses the plain end record.
std::optional<DirectoryPlace> FromZip64Records(std::string_view archive, std::size_t endAt)
{
    if (endAt < kZip64LocatorSize || archive.substr(endAt - kZip64LocatorSize, 4) != kZip64LocatorSignature)
        return std::nullopt;
    const std::uint64_t recordOffset = ReadLittleEndian(archive, endAt - kZip64LocatorSize + 8, 8);
    // Compared by subtraction, because adding the record size to a huge 64-bit offset could wrap
    // around and pass.
    if (recordOffset > archive.size() || archive.size() - recordOffset < kZip64EndRecordSize)
        return std::nullopt;
    const std::string_view record = archive.substr(static_cast<std::size_t>(recordOffset), kZip64EndRecordSize);
    if (record.substr(0, 4) != kZip64EndSignature)
        return std::nullopt;
    return DirectoryPlace{ReadLittleEndian(record, 48, 8), ReadLittleEndian(record, 40, 8),
                          ReadLittleEndian(record, 32, 8)};
}

// The last end record whose comment reaches exactly to the end of the archive.
std::optional<DirectoryPlace> FindDirectory(std::string_view archive)
{
    if (archive.size() < kEndRecordSize)
        return std::nullopt;
    // The min keeps the subtraction from wrapping when the archive is shorter than 65557 bytes,
    // the longest possible end record with its comment.
    const std::size_t lowest = archive.size() - std::min(archive.size(), kEndRecordSize + kLongestComment);
    // The test compares before it decrements, so `at` runs from size - 22 down to and including
    // `lowest`. An archive without a comment matches on the first step.
    for (std::size_t at = archive.size() - kEndRecordSize + 1; at-- > lowest;) {
        if (archive.substr(at, 4) != kEndSignature
            || at + kEndRecordSize + ReadLittleEndian(archive, at + 20, 2) != archive.size())
            continue;
        if (auto zip64 = FromZip64Records(archive, at))
            return zip64;
        return DirectoryPlace{ReadLittleEndian(archive, at + 16, 4), ReadLittleEndian(archive, at + 12, 4),
                              ReadLittleEndian(archive, at + 10, 2)};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> ReadStoredNames(std::string_view archive)
{
    const std::optional<DirectoryPlace> place = FindDirectory(archive);
    // Every entry takes at least its fixed part, which also bounds what a forged count can ask for.
    if (!place || place->offset > archive.size() || place->size > archive.size() - place->offset
        || place->entries > place->size / kDirectoryEntrySize)
        return std::nullopt;
    // Both values are at most archive.size() by now, so the casts lose nothing.
    const std::string_view bytes =
        archive.substr(static_cast<std::size_t>(place->offset), static_cast<std::size_t>(place->size));
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(place->entries));
    // Stays at or below bytes.size(), since it only advances by an entry size that was found to
    // fit; the subtractions below rely on that.
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < place->entries; ++i) {
        if (bytes.size() - at < kDirectoryEntrySize || bytes.substr(at, 4) != kDirectoryEntrySignature)
            return std::nullopt;
        const std::size_t nameLength = ReadLittleEndian(bytes, at + 28, 2);
        // The name, the extra field and the comment follow the fixed part, so a 16-byte name with
        // neither of the others makes an entry of 62 bytes.
        const std::size_t entrySize = kDirectoryEntrySize + nameLength + ReadLittleEndian(bytes, at + 30, 2)
                                      + ReadLittleEndian(bytes, at + 32, 2);
        if (bytes.size() - at < entrySize)
            return std::nullopt;
        names.emplace_back(bytes.substr(at + kDirectoryEntrySize, nameLength));
        at += entrySize;
    }
    return names;
}

} // namespace zelq
