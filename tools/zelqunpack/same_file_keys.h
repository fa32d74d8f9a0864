#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
#include <deque>
#endif

namespace zelq {

// Tells which entry paths name one file in the output folder. Windows' file systems ignore
// letter case, so there "gui/X.txt" and "gui/x.txt" are one file and a later package's entry
// replaces the earlier one, as the same path does everywhere.
class SameFileKeys {
public:
    // The key of `path` (UTF-8, '/' between parts): equal keys name one file. Valid while
    // this object and `path` live.
#ifdef _WIN32
    std::string_view Of(std::string_view path);
#else
    std::string_view Of(std::string_view path) { return path; }
#endif

private:
#ifdef _WIN32
    std::deque<std::string> folded_; // a deque keeps earlier keys in place as it grows
#endif
};

} // namespace zelq
