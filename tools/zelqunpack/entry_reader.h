#pragma once

#include "output_tree.h"

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace zelq {

// Copies entries' content out of their archive, checking size and CRC-32. Entries up to
// `wholeEntryLimit` bytes that are stored or deflated are read whole and inflated in one
// call (several times faster than streaming); bigger ones and other methods are streamed.
class EntryReader {
public:
    static constexpr std::uint64_t kDefaultWholeEntryLimit = 64 * 1024 * 1024;

    explicit EntryReader(std::uint64_t wholeEntryLimit = kDefaultWholeEntryLimit);
    ~EntryReader();
    EntryReader(const EntryReader &) = delete;
    EntryReader &operator=(const EntryReader &) = delete;

    // Returns why the entry could not be copied, or an empty text.
    std::string CopyTo(zip_t *archive, std::uint64_t index, FileOutput &output);

private:
    std::string CopyWhole(zip_t *archive, std::uint64_t index, const zip_stat_t &stat, FileOutput &output);
    std::string CopyStreamed(zip_t *archive, std::uint64_t index, const zip_stat_t &stat, FileOutput &output);

    std::uint64_t wholeEntryLimit_;
    libdeflate_decompressor *decompressor_;
    std::vector<unsigned char> packed_;
    std::vector<unsigned char> unpacked_;
};

} // namespace zelq
