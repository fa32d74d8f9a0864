#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelq {

// The entry names of a ZIP archive byte for byte as its central directory stores them, in
// order. The archive library turns NUL bytes in names into blanks; these raw names tell such
// a blank from a real one. Nothing when the directory cannot be found or read plainly.
std::optional<std::vector<std::string>> ReadStoredNames(std::string_view archive);

} // namespace zelq
