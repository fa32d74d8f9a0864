#pragma once

#include <string>
#include <string_view>

namespace zelq {

// What makes an entry path (relative to res/, parts separated by '/') unsafe to write below
// the output folder, or an empty view when it is safe. Unsafe paths are refused, never
// rewritten, so that no two tools can disagree about where an entry lands.
std::string_view UnsafePathReason(std::string_view path);

// The path with every byte that a terminal could act on shown as \xNN, for messages; a
// very long path is cut short, with its length.
std::string PrintablePath(std::string_view path);

} // namespace zelq
