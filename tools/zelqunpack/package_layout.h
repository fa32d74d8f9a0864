#pragma once

#include "central_directory.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zelq {

// A stretch of the package that one entry, or the central directory, occupies.
struct PackagePiece {
    static constexpr std::size_t kDirectory = static_cast<std::size_t>(-1);

    std::uint64_t begin = 0;
    std::uint64_t end = 0;           // one past the last byte
    std::size_t record = kDirectory; // index into the directory's records
};

// Where each entry lies. A measured entry takes its local header with the name and extra
// field the header itself gives, its compressed data and, when it has one, the data
// descriptor after it (counted at its smallest, so that a well-made package never seems to
// overlap); any other entry takes only the fixed part of its local header, which is not
// read. Then the central directory with its end records, to the end of the package.
std::vector<PackagePiece> PiecesOf(PackageBytes &bytes, const CentralDirectory &directory,
                                   const std::vector<bool> &measured);

// Two pieces that share bytes, if there are any. An archive whose entries share their data
// can unpack to far more than it holds (the overlap "zip bomb").
std::optional<std::pair<PackagePiece, PackagePiece>> FindOverlap(std::vector<PackagePiece> pieces);

} // namespace zelq
