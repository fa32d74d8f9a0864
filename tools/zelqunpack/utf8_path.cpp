/*
 * Converts between UTF-8 text and filesystem paths by way of std::u8string, because
 * std::filesystem reads char8_t text as UTF-8 on every platform, whereas plain char follows the
 * native narrow encoding.
 */
#include "utf8_path.h"

namespace zelq {

std::filesystem::path PathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef _WIN32
std::vector<std::string> Utf8Arguments(int argc, wchar_t **argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Utf8FromPath(std::filesystem::path(argv[i])));
    return arguments;
}
#endif

} // namespace zelq
