#include "stored_names.h"

#include <algorithm>
#include <string_view>

namespace zelq
{

namespace
{

constexpr std::string_view kEndSignature{"PK\x05\x06", 4};
constexpr std::string_view kZip64LocatorSignature{"PK\x06\x07", 4};
constexpr std::string_view kZip64EndSignature{"PK\x06\x06", 4};
constexpr std::string_view kDirectoryEntrySignature{"PK\x01\x02", 4};
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLongestComment = 0xFFFF;

std::uint64_t ReadLittleEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

std::optional<DirectoryPlace> FromZip64Records(const ByteReader &read, std::string_view tail, std::size_t endAt)
{
    if (endAt < kZip64LocatorSize || tail.substr(endAt - kZip64LocatorSize, 4) != kZip64LocatorSignature)
        return std::nullopt;
    const std::uint64_t recordOffset = ReadLittleEndian(tail, endAt - kZip64LocatorSize + 8, 8);
    std::string record;
    if (!read(recordOffset, kZip64EndRecordSize, record) || record.substr(0, 4) != kZip64EndSignature)
        return std::nullopt;
    return DirectoryPlace{ReadLittleEndian(record, 48, 8), ReadLittleEndian(record, 40, 8),
                          ReadLittleEndian(record, 32, 8)};
}

// The last end record of the tail whose comment reaches exactly to the end of the file.
std::optional<DirectoryPlace> FindDirectory(const ByteReader &read, std::uint64_t fileSize)
{
    const std::size_t tailSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(fileSize, kEndRecordSize + kLongestComment + kZip64LocatorSize));
    std::string tail;
    if (tailSize < kEndRecordSize || !read(fileSize - tailSize, tailSize, tail))
        return std::nullopt;
    for (std::size_t at = tailSize - kEndRecordSize + 1; at-- > 0;) {
        if (std::string_view(tail).substr(at, 4) != kEndSignature ||
            at + kEndRecordSize + ReadLittleEndian(tail, at + 20, 2) != tailSize)
            continue;
        if (auto zip64 = FromZip64Records(read, tail, at))
            return zip64;
        return DirectoryPlace{ReadLittleEndian(tail, at + 16, 4), ReadLittleEndian(tail, at + 12, 4),
                              ReadLittleEndian(tail, at + 10, 2)};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> ReadStoredNames(const ByteReader &read, std::uint64_t fileSize)
{
    const std::optional<DirectoryPlace> place = FindDirectory(read, fileSize);
    // Every entry takes at least its fixed part, which also bounds what a forged count can ask for.
    if (!place || place->offset > fileSize || place->size > fileSize - place->offset ||
        place->entries > place->size / kDirectoryEntrySize)
        return std::nullopt;
    std::string directory;
    if (!read(place->offset, static_cast<std::size_t>(place->size), directory))
        return std::nullopt;
    const std::string_view bytes(directory);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(place->entries));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < place->entries; ++i) {
        if (bytes.size() - at < kDirectoryEntrySize || bytes.substr(at, 4) != kDirectoryEntrySignature)
            return std::nullopt;
        const std::size_t nameLength = ReadLittleEndian(bytes, at + 28, 2);
        const std::size_t entrySize = kDirectoryEntrySize + nameLength + ReadLittleEndian(bytes, at + 30, 2) +
                                      ReadLittleEndian(bytes, at + 32, 2);
        if (bytes.size() - at < entrySize)
            return std::nullopt;
        names.emplace_back(bytes.substr(at + kDirectoryEntrySize, nameLength));
        at += entrySize;
    }
    return names;
}

} // namespace zelq
