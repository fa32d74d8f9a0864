#include "output_path_limit.h"

#include "utf8_path.h"

#include <algorithm>
#include <system_error>

#ifndef _WIN32
#include <climits>
#endif

namespace zelq {

namespace {

#ifdef _WIN32
// The longest path of the long-path form, in UTF-16 units with the terminating NUL.
constexpr std::size_t kLongestPath = 32767;
#else
constexpr std::size_t kLongestPath = PATH_MAX; // bytes with the terminating NUL
#endif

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
    const std::size_t length = (resFolder_ / PathFromUtf8(path)).native().size() + 1;
    if (length > kLongestPath)
        return "the output path would be longer than the system allows (" + std::to_string(length - 1) + " of at most "
               + std::to_string(kLongestPath - 1) + ")";
    return {};
}

} // namespace zelq
