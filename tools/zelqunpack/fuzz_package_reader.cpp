// libFuzzer target: arbitrary bytes as a package, through the listing and the extraction.
// Built with -DZELQ_FUZZ=ON by clang. Seed it with the packages the unpacker tests build:
//   ZELQ_SAVE_TEST_PACKAGES=<corpus> ctest -L unpacker
//   bin/fuzz_package_reader <corpus>
#include "entry_extraction.h"
#include "package_listing.h"
#include "safe_entry_path.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Nothing but plain folders and files may appear below the output folder.
void CheckOutput()
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(OutputFolder(), error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::file_status status = it->symlink_status();
        if (!std::filesystem::is_directory(status) && !std::filesystem::is_regular_file(status))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Outcome<Package> package = Package::OpenBytes(bytes, "input.pkg");
    if (!package.Ok())
        return 0;
    const MessageSink ignore = [](const std::string &) {};
    std::string listing;
    AppendListing(package.Value(), listing, ignore);
    CheckListing(listing);

    // "*.*" takes everything; the first listed path tries the filter for one file or folder.
    const std::string firstPath = listing.substr(0, listing.find("\r\n"));
    for (const std::string &filterText : {std::string("*.*"), firstPath}) {
        OutputTree output(OutputFolder());
        EntryReader reader(kWholeEntryLimit);
        ExtractMatching(std::span(&package.Value(), 1), EntryFilter(filterText), output, reader, ignore, ignore);
    }
    CheckOutput();
    std::error_code error;
    std::filesystem::remove_all(OutputFolder(), error);
    return 0;
}
