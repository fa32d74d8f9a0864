#pragma once

#include "package.h"

#include <filesystem>
#include <string>

namespace zelq {

// The listing as the unpacker writes it: a UTF-8 byte-order mark, then one line per file
// entry of every package (packages in name order, entries in archive order) holding its
// path below res/, each line ended by CR LF. When the packages cannot be read the text is
// the mark and the one line "[ERROR] " followed by the reason, also kept in `error`.
struct Listing {
    std::string text;
    std::string error;
};

Listing ListPackages(const std::filesystem::path &folder, const MessageSink &warn);

// Appends the lines of one package's file entries.
void AppendListing(const Package &package, std::string &text, const MessageSink &warn);

} // namespace zelq
