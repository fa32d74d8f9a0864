#include "package_layout.h"

#include <algorithm>
#include <array>

namespace zelq {

namespace {

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::array<char, 4> kLocalHeaderSignature{'P', 'K', '\x03', '\x04'};
constexpr std::array<char, 4> kDescriptorSignature{'P', 'K', '\x07', '\x08'};
// CRC-32 and the two sizes, 4 or 8 bytes each.
constexpr std::uint64_t kDescriptorSize = 12;
constexpr std::uint64_t kZip64DescriptorSize = 20;

std::uint64_t LittleEndian16(const std::array<char, kLocalHeaderSize> &bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[i])); };
    return byte(at) | (byte(at + 1) << 8);
}

// Adds without wrapping around: a forged size must not make a piece end before it begins.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The four bytes at `offset` are the descriptor's optional signature.
bool HasSignatureAt(PackageBytes &bytes, std::uint64_t offset)
{
    std::array<char, 4> found{};
    const UnpackResult<std::size_t> read = bytes.ReadAt(offset, found.data(), found.size());
    return read.Ok() && read.Value() == found.size() && found == kDescriptorSignature;
}

PackagePiece MeasuredPiece(PackageBytes &bytes, const DirectoryRecord &record, std::size_t index)
{
    PackagePiece piece{record.localHeaderOffset, SaturatingAdd(record.localHeaderOffset, kLocalHeaderSize), index};
    std::array<char, kLocalHeaderSize> header{};
    const UnpackResult<std::size_t> read = bytes.ReadAt(record.localHeaderOffset, header.data(), header.size());
    // Without a readable local header the entry cannot be read either; its header's place
    // is all it takes up.
    if (!read.Ok() || read.Value() != header.size()
        || !std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), header.begin()))
        return piece;
    const std::uint64_t dataBegin = SaturatingAdd(piece.end, LittleEndian16(header, 26) + LittleEndian16(header, 28));
    piece.end = SaturatingAdd(dataBegin, record.compressedSize);
    if (record.hasDataDescriptor) {
        const std::uint64_t signature = HasSignatureAt(bytes, piece.end) ? kDescriptorSignature.size() : 0;
        piece.end = SaturatingAdd(piece.end, signature + (record.zip64 ? kZip64DescriptorSize : kDescriptorSize));
    }
    return piece;
}

} // namespace

std::vector<PackagePiece> PiecesOf(PackageBytes &bytes, const CentralDirectory &directory,
                                   const std::vector<bool> &measured)
{
    std::vector<PackagePiece> pieces;
    pieces.reserve(directory.records.size() + 1);
    for (std::size_t index = 0; index < directory.records.size(); ++index) {
        const DirectoryRecord &record = directory.records[index];
        const PackagePiece headerOnly{record.localHeaderOffset,
                                      SaturatingAdd(record.localHeaderOffset, kLocalHeaderSize), index};
        pieces.push_back(measured[index] ? MeasuredPiece(bytes, record, index) : headerOnly);
    }
    pieces.push_back({directory.offset, std::max(directory.offset, bytes.Size()), PackagePiece::kDirectory});
    return pieces;
}

std::optional<std::pair<PackagePiece, PackagePiece>> FindOverlap(std::vector<PackagePiece> pieces)
{
    std::sort(pieces.begin(), pieces.end(),
              [](const PackagePiece &a, const PackagePiece &b) { return a.begin < b.begin; });
    // Sorted by start, a piece overlaps an earlier one exactly when it starts before the
    // furthest end so far.
    std::size_t furthest = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].begin < pieces[furthest].end)
            return std::pair(pieces[furthest], pieces[i]);
        if (pieces[i].end > pieces[furthest].end)
            furthest = i;
    }
    return std::nullopt;
}

} // namespace zelq
