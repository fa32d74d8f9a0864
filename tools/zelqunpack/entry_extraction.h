#pragma once

#include "common/entry_filter.h"
#include "entry_reader.h"
#include "output_tree.h"
#include "package.h"

#include <cstddef>
#include <span>

namespace zelq {

struct ExtractionSummary {
    std::size_t matched = 0; // distinct paths the filter took
    std::size_t written = 0;
    std::size_t failed = 0;
};

// Extracts every file entry the filter takes into the output tree. When several packages
// hold a path, the one last in the list (last in name order) wins and the others are not
// read. Refused entries are named through `warn`, failed files through `report`; the rest
// goes on, unless the output folder itself cannot be used. A package whose entries overlap
// is refused whole, and one that becomes shorter while it is read is read no further: each
// is reported once, and its chosen entries count as failed.
ExtractionSummary ExtractMatching(std::span<const Package> packages, const EntryFilter &filter, OutputTree &output,
                                  EntryReader &reader, const MessageSink &warn, const MessageSink &report);

} // namespace zelq
