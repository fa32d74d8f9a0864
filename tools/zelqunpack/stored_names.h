#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelq
{

// Reads `length` bytes at `offset` of a package into `out`; false when they are not there.
using ByteReader = std::function<bool(std::uint64_t offset, std::size_t length, std::string &out)>;

// The entry names of a ZIP archive byte for byte as its central directory stores them, in
// order. The archive library turns NUL bytes in names into blanks; these raw names tell such
// a blank from a real one. Nothing when the directory cannot be found or read plainly.
std::optional<std::vector<std::string>> ReadStoredNames(const ByteReader &read, std::uint64_t fileSize);

} // namespace zelq
