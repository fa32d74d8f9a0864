/*
 * Decides which package supplies each wanted file, then writes the winners to the output tree one
 * package at a time. ChooseEntries collects matching entries over all packages and marks the
 * superseded ones, which ExtractMatching drops before it hands each package's run of entries to
 * ExtractFromPackage. The summary is shared by those calls and adds up their results. A refused or
 * shortened package ends only its own run, while an unusable output folder ends the extraction.
 */
#include "entry_extraction.h"

#include "safe_entry_path.h"
#include "same_file_keys.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace zelq {

namespace {

struct ChosenEntry {
    const Package *package; // null once a later package supersedes the entry
    std::uint64_t index;
    std::string_view path;
};

std::vector<ChosenEntry> ChooseEntries(std::span<const Package> packages, const EntryFilter &filter,
                                       const MessageSink &warn)
{
    std::vector<ChosenEntry> chosen;
    std::unordered_map<std::string_view, std::size_t> positionOfFile;
    SameFileKeys keys;
    for (const Package &package : packages) {
        package.VisitFiles(warn, [&](std::string_view path, std::uint64_t index) {
            if (!filter.Matches(path))
                return;
            // The map holds the position of the current winner. If package A has x and y and B has
            // x, `chosen` becomes x (null), y from A, x from B, and x maps to 2. Entries are
            // nulled and not erased here, since erasing would shift the stored positions.
            const auto [place, isNew] = positionOfFile.try_emplace(keys.Of(path), chosen.size());
            if (!isNew) {
                chosen[place->second].package = nullptr;
                place->second = chosen.size();
            }
            chosen.push_back({&package, index, path});
        });
    }
    return chosen;
}

// Extracts the chosen entries of one package, unless the package is refused; returns false
// when the output folder proved unusable, so nothing more can be stored.
bool ExtractFromPackage(const Package &package, std::span<const ChosenEntry> entries, OutputTree &output,
                        EntryReader &reader, const MessageSink &report, ExtractionSummary &summary)
{
    const auto shrank = [&] {
        report("cannot read " + package.DisplayName() + " any further: it became shorter while it was read");
    };
    std::vector<std::uint64_t> indices;
    indices.reserve(entries.size());
    for (const ChosenEntry &entry : entries)
        indices.push_back(entry.index);
    // Checked for all chosen entries together before the first is written, so a refused package
    // leaves no files behind.
    if (const std::string problem = package.LayoutProblem(indices); !problem.empty()) {
        if (package.Shrank())
            shrank();
        else
            report("refused package " + package.DisplayName() + ": " + problem);
        summary.failed += entries.size();
        return true;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ChosenEntry &entry = entries[i];
        const std::string error = output.Store(
            entry.path, [&](FileOutput &file) { return reader.CopyTo(package.Archive(), entry.index, file); });
        if (error.empty()) {
            ++summary.written;
            continue;
        }
        ++summary.failed;
        report("cannot extract res/" + PrintablePath(entry.path) + " from " + package.DisplayName() + ": " + error);
        // The entries not yet tried are left uncounted, so written and failed can add up to less
        // than matched.
        if (output.IsUnusable())
            return false;
        if (package.Shrank()) {
            shrank();
            // Counts the entries not tried: with 5 entries and a failure at i = 1, 3 are added to
            // the one already counted.
            summary.failed += entries.size() - i - 1;
            return true;
        }
    }
    return true;
}

} // namespace

ExtractionSummary ExtractMatching(std::span<const Package> packages, const EntryFilter &filter, OutputTree &output,
                                  EntryReader &reader, const MessageSink &warn, const MessageSink &report)
{
    ExtractionSummary summary;
    if (filter.IsEmpty())
        return summary;
    std::vector<ChosenEntry> entries = ChooseEntries(packages, filter, warn);
    std::erase_if(entries, [](const ChosenEntry &entry) { return !entry.package; });
    summary.matched = entries.size();
    // Written in package and archive order, so every archive is read front to back.
    for (auto group = entries.begin(); group != entries.end();) {
        // Entries of one package stand side by side, because packages were visited in turn and
        // erasing kept the order, so a change of pointer marks the end of a run.
        const Package *package = group->package;
        const auto groupEnd =
            std::find_if(group, entries.end(), [&](const ChosenEntry &entry) { return entry.package != package; });
        if (!ExtractFromPackage(*package, std::span(group, groupEnd), output, reader, report, summary))
            break;
        group = groupEnd;
    }
    return summary;
}

} // namespace zelq
