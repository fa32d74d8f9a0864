#pragma once

#include <filesystem>
#include <system_error>

namespace zelq {

// Which side of a copy failed: what the user is told names that path.
enum class CopySide { Source, Target };

struct CopyFailure {
    std::error_code error; // the system's own, so that its text says what happened
    CopySide side = CopySide::Target;
};

// Copies the regular file `from` (links followed) to `to`, which must not exist yet, keeping its
// time of last change. A copy that fails leaves what it wrote of `to` for the caller to remove.
// A `to` that exists fails with std::errc::file_exists.
CopyFailure CopyRegularFile(const std::filesystem::path &from, const std::filesystem::path &to);

} // namespace zelq
