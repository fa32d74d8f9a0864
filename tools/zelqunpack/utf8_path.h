#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelq {

// Paths travel through the unpacker as UTF-8 (command line, listing, messages); these
// convert at the edge to the platform's own form (bytes on POSIX, UTF-16 on Windows).
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path &path);

#ifdef _WIN32
// The command line of wmain as UTF-8 arguments.
std::vector<std::string> Utf8Arguments(int argc, wchar_t **argv);
#endif

} // namespace zelq
