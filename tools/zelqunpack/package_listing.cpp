#include "package_listing.h"

#include <array>
#include <charconv>
#include <unordered_map>
#include <vector>

namespace zelq {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

struct ListedFile {
    std::string_view path; // valid while its package is open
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

void AppendLongListing(std::span<const Package> packages, std::string &text, const MessageSink &warn)
{
    std::vector<ListedFile> files;
    // Where each path was listed last: the entry that extraction takes.
    std::unordered_map<std::string_view, std::size_t> lastOfPath;
    bool replaced = false;
    for (const Package &package : packages) {
        package.VisitFiles(warn, [&](std::string_view path, std::uint64_t index) {
            const auto [place, isNew] = lastOfPath.try_emplace(path, files.size());
            if (!isNew) {
                place->second = files.size();
                replaced = true;
            }
            files.push_back(DescribeEntry(package, path, index));
        });
    }
    for (const ListedFile &file : files) {
        ListedFile line = file;
        if (replaced) {
            const ListedFile &winner = files[lastOfPath.find(file.path)->second];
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
