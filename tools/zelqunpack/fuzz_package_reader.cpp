// libFuzzer target: arbitrary bytes as a package, through the listing and the extraction.
// Built with -DZELQ_FUZZ=ON by clang. Seed it with the packages the unpacker tests build:
//   ZELQ_SAVE_TEST_PACKAGES=<corpus> ctest -L unpacker
//   bin/fuzz_package_reader <corpus>
#include "entry_extraction.h"
#include "output_path_limit.h"
#include "package_layout.h"
#include "package_listing.h"
#include "safe_entry_path.h"

#include <climits>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace zelq;

// Small enough that the streamed way of reading is taken too.
constexpr std::uint64_t kWholeEntryLimit = 64 * 1024;

const std::filesystem::path &OutputFolder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelqunpack-fuzz-" + std::to_string(::getpid()));
    return folder;
}

// Every listed path must be one the safety check lets through.
void CheckListing(const std::string &listing)
{
    for (std::size_t start = 0; start < listing.size();) {
        const std::size_t end = listing.find("\r\n", start);
        if (end == std::string::npos || !UnsafePathReason(std::string_view(listing).substr(start, end - start)).empty())
            std::abort();
        start = end + 2;
    }
}

// The long listing names the same paths in the same order, each after its size and CRC-32.
void CheckLongListing(const std::string &listing, const std::string &longListing)
{
    std::string paths;
    for (std::size_t start = 0; start < longListing.size();) {
        const std::size_t end = longListing.find("\r\n", start);
        const std::size_t firstTab = longListing.find('\t', start);
        const std::size_t secondTab = firstTab == std::string::npos ? firstTab : longListing.find('\t', firstTab + 1);
        if (end == std::string::npos || secondTab == std::string::npos || secondTab > end || secondTab - firstTab != 9)
            std::abort();
        paths.append(longListing, secondTab + 1, end + 2 - (secondTab + 1));
        start = end + 2;
    }
    if (paths != listing)
        std::abort();
}

// Nothing but plain folders and files may appear below the output folder, none deeper below
// res/ than the limit, none with a path longer than the system's.
void CheckOutput()
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(OutputFolder(), error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::file_status status = it->symlink_status();
        if (!std::filesystem::is_directory(status) && !std::filesystem::is_regular_file(status))
            std::abort();
        // The depth counts res/ itself, which is not one of the entry's levels.
        if (static_cast<std::size_t>(it.depth()) > OutputPathLimit::kMostLevels
            || std::filesystem::absolute(it->path()).native().size() >= PATH_MAX)
            std::abort();
    }
}

// Whether any two pieces of the package share a byte, each pair compared: the plain form of
// what the unpacker finds by sorting.
bool PiecesOverlap(const std::vector<PackagePiece> &pieces)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            if (pieces[i].begin < pieces[j].end && pieces[j].begin < pieces[i].end)
                return true;
        }
    }
    return false;
}

// Something was written from the package: then its central directory can be read, and no
// two pieces overlap when the entries the filter takes are measured in full.
void CheckLayout(const Package &package, const EntryFilter &filter)
{
    const CentralDirectory *directory = package.Directory();
    if (!directory)
        std::abort();
    // As the extraction chooses: of entries with the same path, the last one.
    std::map<std::string, std::uint64_t, std::less<>> chosen;
    package.VisitFiles([](const std::string &) {},
                       [&](std::string_view path, std::uint64_t index) {
                           if (filter.Matches(path))
                               chosen.insert_or_assign(std::string(path), index);
                       });
    std::vector<bool> measured(directory->records.size(), false);
    for (const auto &[path, index] : chosen)
        measured[index] = true;
    if (PiecesOverlap(PiecesOf(package.Bytes(), *directory, measured)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    UnpackResult<Package> package = Package::OpenBytes(bytes, "input.pkg");
    if (!package.Ok())
        return 0;
    const MessageSink ignore = [](const std::string &) {};
    std::string listing;
    AppendListing(std::span(&package.Value(), 1), ListingForm::Paths, listing, ignore);
    CheckListing(listing);
    std::string longListing;
    AppendListing(std::span(&package.Value(), 1), ListingForm::Long, longListing, ignore);
    CheckLongListing(listing, longListing);

    // "*.*" takes everything; the first listed path tries the filter for one file or folder.
    const std::string firstPath = listing.substr(0, listing.find("\r\n"));
    for (const std::string &filterText : {std::string("*.*"), firstPath}) {
        OutputTree output(OutputFolder());
        EntryReader reader(kWholeEntryLimit);
        const EntryFilter filter(filterText);
        const ExtractionSummary summary =
            ExtractMatching(std::span(&package.Value(), 1), filter, output, reader, ignore, ignore);
        if (summary.written > 0)
            CheckLayout(package.Value(), filter);
    }
    CheckOutput();
    std::error_code error;
    std::filesystem::remove_all(OutputFolder(), error);
    return 0;
}
