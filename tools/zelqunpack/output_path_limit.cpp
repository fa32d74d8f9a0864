#include "output_path_limit.h"

#include "utf8_path.h"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#endif

namespace zelq {

namespace {

#ifdef _WIN32
// The longest path that Windows' file functions and Explorer take in their plain form (the
// unpacker uses no other), in UTF-16 units with the terminating NUL; a folder leaves room
// for a short file name below it.
constexpr std::size_t kLongestPath = MAX_PATH;
constexpr std::size_t kLongestFolderPath = MAX_PATH - 12;
#else
constexpr std::size_t kLongestPath = PATH_MAX; // bytes with the terminating NUL
constexpr std::size_t kLongestFolderPath = PATH_MAX;
#endif

std::string TooLong(std::string_view what, std::size_t length, std::size_t longest)
{
    return "the output " + std::string(what) + " would be longer than the system allows (" + std::to_string(length - 1)
           + " of at most " + std::to_string(longest - 1) + ")";
}

} // namespace

OutputPathLimit::OutputPathLimit(const std::filesystem::path &outputFolder)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(outputFolder, error);
    resFolder_ = (error ? outputFolder : absolute) / "res";
}

std::string OutputPathLimit::Check(std::string_view path) const
{
    const auto levels = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
    if (levels > kMostLevels)
        return "deeper than " + std::to_string(kMostLevels) + " levels (" + std::to_string(levels) + ")";
    const std::filesystem::path file = resFolder_ / PathFromUtf8(path);
    const std::size_t length = file.native().size() + 1;
    if (length > kLongestPath)
        return TooLong("path", length, kLongestPath);
    const std::size_t folderLength = file.parent_path().native().size() + 1;
    if (folderLength > kLongestFolderPath)
        return TooLong("folder's path", folderLength, kLongestFolderPath);
    return {};
}

} // namespace zelq
