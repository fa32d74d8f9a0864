#pragma once

#include "package_bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zelq {

// One record of a ZIP archive's central directory, as stored.
struct DirectoryRecord {
    std::string_view name; // byte for byte (the archive library turns a NUL into a blank)
    std::uint64_t localHeaderOffset = 0;
    std::uint64_t compressedSize = 0;
    bool hasDataDescriptor = false; // the data is followed by its CRC-32 and sizes
    bool zip64 = false;             // sizes and offset came from a ZIP64 extra field
};

struct CentralDirectory {
    std::uint64_t offset = 0;      // where the directory starts; its end records follow it to the end
    std::unique_ptr<char[]> bytes; // the directory as read, which the names point into
    std::vector<DirectoryRecord> records;
};

// The central directory of the archive, read on its own, without the archive library: the
// last end record whose comment reaches exactly to the end of the package, and the ZIP64
// records when there are any. Nothing when it cannot be found or read plainly.
std::optional<CentralDirectory> ReadCentralDirectory(PackageBytes &bytes);

} // namespace zelq
