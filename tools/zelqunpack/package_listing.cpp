#include "package_listing.h"

namespace zelq {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

} // namespace

void AppendListing(const Package &package, std::string &text, const MessageSink &warn)
{
    package.VisitFiles(warn, [&text](std::string_view path, std::uint64_t) {
        text += path;
        text += kLineEnd;
    });
}

Listing ListPackages(const std::filesystem::path &folder, const MessageSink &warn)
{
    Listing listing{std::string(kByteOrderMark), {}};
    Outcome<std::vector<Package>> packages = OpenPackages(folder);
    if (!packages.Ok()) {
        listing.error = packages.Error();
        listing.text += "[ERROR] " + listing.error;
        listing.text += kLineEnd;
        return listing;
    }
    for (const Package &package : packages.Value())
        AppendListing(package, listing.text, warn);
    return listing;
}

} // namespace zelq
