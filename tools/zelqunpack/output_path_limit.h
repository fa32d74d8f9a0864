#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelq {

// The bounds every extracted file keeps to, so that other programs (a file manager, the
// comparison that walks the output afterwards) can still open, move and delete it: at most
// kMostLevels parts below res/, and a full path within the system's limit. The unpacker
// itself could go further, since it opens each folder relative to the one above.
class OutputPathLimit {
public:
    static constexpr std::size_t kMostLevels = 128;

    explicit OutputPathLimit(const std::filesystem::path &outputFolder);

    // Why the file at `path` (below res/, '/' between parts) must not be written, or an
    // empty text.
    std::string Check(std::string_view path) const;

private:
    std::filesystem::path resFolder_; // absolute, as the system would have to resolve it
};

} // namespace zelq
