#pragma once

#include "package.h"

#include <filesystem>
#include <span>
#include <string>

namespace zelq {

// The two forms of the listing. Both name the same files in the same order and encoding.
enum class ListingForm {
    Paths, // -l: one path per line
    Long,  // -L: "<size in decimal>\t<CRC-32 as 8 lowercase hex digits>\t<path>" per line
};

// The listing as the unpacker writes it: a UTF-8 byte-order mark, then one line per file
// entry of every package (packages in name order, entries in archive order) holding its
// path below res/, each line ended by CR LF. When the packages cannot be read the text is
// the mark and the one line "[ERROR] " followed by the reason, also kept in `error`.
struct Listing {
    std::string text;
    std::string error;
};

Listing ListPackages(const std::filesystem::path &folder, const MessageSink &warn,
                     ListingForm form = ListingForm::Paths);

// Appends the lines of the packages' file entries. In the long form the size and the CRC-32
// come from the central directory (nothing is inflated) and are those of the entry that
// extraction takes for the path: when several packages hold a path, the last one's, so the
// lines of a replaced file tell what the replacement holds.
void AppendListing(std::span<const Package> packages, ListingForm form, std::string &text, const MessageSink &warn);

} // namespace zelq
