#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelq {

// Paths travel through the unpacker as UTF-8 (command line, listing, messages); these
// convert at the edge to the platform's own form (bytes on POSIX, UTF-16 on Windows).
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path &path);

} // namespace zelq
