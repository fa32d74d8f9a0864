#include "package_listing.h"

#include "same_file_keys.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <functional>
#include <vector>

namespace zelq {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

struct ListedFile {
    std::string_view path;     // valid while its package is open
    std::string_view key = {}; // the same for every path of one output file (see SameFileKeys)
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

void AppendLongLine(const ListedFile &file, std::string &text)
{
    std::array<char, 32> number{};
    const auto sizeEnd = std::to_chars(number.data(), number.data() + number.size(), file.size).ptr;
    text.append(number.data(), sizeEnd);
    text += '\t';
    static constexpr char kHexDigits[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kHexDigits[(file.crc >> shift) & 0xFu];
    text += '\t';
    text += file.path;
    text += kLineEnd;
}

// The size and CRC-32 that the archive library read from the central directory.
ListedFile DescribeEntry(const Package &package, std::string_view path, std::uint64_t index)
{
    ListedFile file{path};
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(package.Archive(), index, ZIP_FL_ENC_RAW, &stat) == 0) {
        if (stat.valid & ZIP_STAT_SIZE)
            file.size = stat.size;
        if (stat.valid & ZIP_STAT_CRC)
            file.crc = stat.crc;
    }
    return file;
}

// Where each path was listed last: open addressing over the numbers of the listed files, in
// one flat array sized for every entry of the packages at once. Each place keeps bits of its
// path's hash, so a probe rarely has to look at a path.
class LastOfPath {
public:
    explicit LastOfPath(std::size_t entries)
        : slots_(std::bit_ceil(std::max<std::size_t>(entries * 2, 16)), Slot{kFree, 0}), mask_(slots_.size() - 1)
    {
    }

    // Records file `number` as the last one of its path; true when an earlier file had the path.
    bool Record(const std::vector<ListedFile> &files, std::size_t number)
    {
        Slot &slot = SlotOf(files, files[number].key);
        const bool seen = slot.file != kFree;
        slot.file = static_cast<std::uint32_t>(number);
        return seen;
    }

    std::size_t Last(const std::vector<ListedFile> &files, std::string_view key) { return SlotOf(files, key).file; }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    struct Slot {
        std::uint32_t file;
        std::uint32_t tag;
    };

    Slot &SlotOf(const std::vector<ListedFile> &files, std::string_view key)
    {
        const std::size_t hash = std::hash<std::string_view>{}(key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = hash & mask_;
        while (slots_[at].file != kFree && (slots_[at].tag != tag || files[slots_[at].file].key != key))
            at = (at + 1) & mask_;
        slots_[at].tag = tag;
        return slots_[at];
    }

    std::vector<Slot> slots_;
    std::size_t mask_;
};

void AppendLongListing(std::span<const Package> packages, std::string &text, const MessageSink &warn)
{
    std::size_t entries = 0;
    for (const Package &package : packages)
        entries += static_cast<std::size_t>(std::max<zip_int64_t>(zip_get_num_entries(package.Archive(), 0), 0));
    std::vector<ListedFile> files;
    files.reserve(entries);
    LastOfPath lastOfPath(entries);
    SameFileKeys keys;
    bool replaced = false;
    for (const Package &package : packages) {
        package.VisitFiles(warn, [&](std::string_view path, std::uint64_t index) {
            files.push_back(DescribeEntry(package, path, index));
            files.back().key = keys.Of(path);
            replaced |= lastOfPath.Record(files, files.size() - 1);
        });
    }
    text.reserve(text.size() + entries * 64);
    for (const ListedFile &file : files) {
        ListedFile line = file;
        if (replaced) {
            const ListedFile &winner = files[lastOfPath.Last(files, file.key)];
            line.size = winner.size;
            line.crc = winner.crc;
        }
        AppendLongLine(line, text);
    }
}

} // namespace

void AppendListing(std::span<const Package> packages, ListingForm form, std::string &text, const MessageSink &warn)
{
    if (form == ListingForm::Long) {
        AppendLongListing(packages, text, warn);
        return;
    }
    for (const Package &package : packages) {
        package.VisitFiles(warn, [&text](std::string_view path, std::uint64_t) {
            text += path;
            text += kLineEnd;
        });
    }
}

Listing ListPackages(const std::filesystem::path &folder, const MessageSink &warn, ListingForm form)
{
    Listing listing{std::string(kByteOrderMark), {}};
    UnpackResult<std::vector<Package>> packages = OpenPackages(folder);
    if (!packages.Ok()) {
        listing.error = packages.Error();
        listing.text += "[ERROR] " + listing.error;
        listing.text += kLineEnd;
        return listing;
    }
    AppendListing(packages.Value(), form, listing.text, warn);
    return listing;
}

} // namespace zelq
