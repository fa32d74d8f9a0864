#include "entry_extraction.h"

#include "safe_entry_path.h"

#include <unordered_map>
#include <vector>

namespace zelq {

namespace {

std::string ShrankMessage(const Package &package)
{
    return "cannot read " + package.DisplayName() + " any further: it became shorter while it was read";
}

struct ChosenEntry {
    const Package *package; // null once a later package supersedes the entry
    std::uint64_t index;
    std::string_view path;
};

std::vector<ChosenEntry> ChooseEntries(std::span<const Package> packages, const EntryFilter &filter,
                                       const MessageSink &warn)
{
    std::vector<ChosenEntry> chosen;
    std::unordered_map<std::string_view, std::size_t> positionOfPath;
    for (const Package &package : packages) {
        package.VisitFiles(warn, [&](std::string_view path, std::uint64_t index) {
            if (!filter.Matches(path))
                return;
            const auto [place, isNew] = positionOfPath.try_emplace(path, chosen.size());
            if (!isNew) {
                chosen[place->second].package = nullptr;
                place->second = chosen.size();
            }
            chosen.push_back({&package, index, path});
        });
    }
    return chosen;
}

} // namespace

ExtractionSummary ExtractMatching(std::span<const Package> packages, const EntryFilter &filter, OutputTree &output,
                                  EntryReader &reader, const MessageSink &warn, const MessageSink &report)
{
    ExtractionSummary summary;
    if (filter.IsEmpty())
        return summary;
    const Package *current = nullptr;
    bool skipCurrent = false; // no more entries are read from the current package
    // Written in package and archive order, so every archive is read front to back.
    for (const ChosenEntry &entry : ChooseEntries(packages, filter, warn)) {
        if (!entry.package)
            continue;
        ++summary.matched;
        if (entry.package != current) {
            current = entry.package;
            const std::string problem = current->LayoutProblem();
            skipCurrent = !problem.empty();
            if (skipCurrent)
                report(current->Shrank() ? ShrankMessage(*current)
                                         : "refused package " + current->DisplayName() + ": " + problem);
        }
        if (skipCurrent) {
            ++summary.failed;
            continue;
        }
        const std::string error = output.Store(
            entry.path, [&](FileOutput &file) { return reader.CopyTo(entry.package->Archive(), entry.index, file); });
        if (error.empty()) {
            ++summary.written;
            continue;
        }
        ++summary.failed;
        report("cannot extract res/" + PrintablePath(entry.path) + " from " + entry.package->DisplayName() + ": "
               + error);
        if (output.IsUnusable())
            break;
        if (current->Shrank()) {
            report(ShrankMessage(*current));
            skipCurrent = true;
        }
    }
    return summary;
}

} // namespace zelq
