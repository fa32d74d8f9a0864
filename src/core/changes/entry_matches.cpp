#include "core/changes/entry_matches.h"

#include <optional>

#include "common/entry_filter.h"
#include "core/tree/tree_path_index.h"
#include "core/unpack_list/unpack_filters.h"

namespace zelq {

namespace {

// For every node, the files of its subtree (a node without children is one file) and their
// bytes as the snapshot gives them. A child's number is above its parent's, so one pass from
// the last node to the first adds every subtree up.
struct SubtreeSizes {
    std::vector<quint64> files;
    std::vector<quint64> bytes;
};

SubtreeSizes MeasureSubtrees(const ContentTree &tree, const TreePathIndex &index, const PackageSnapshot *snapshot)
{
    const auto count = std::size_t(tree.NodeCount());
    SubtreeSizes sizes{std::vector<quint64>(count, 0), std::vector<quint64>(count, 0)};
    if (snapshot) {
        // Of a path listed several times, the last entry is the one extracted.
        for (const SnapshotEntry &entry : snapshot->Entries()) {
            const NodeId node = index.FindExact(entry.path);
            if (node != NoNode && !tree.HasChildren(node))
                sizes.bytes[node] = entry.size;
        }
    }
    for (std::size_t node = count; node-- > 1;) {
        if (!tree.HasChildren(NodeId(node)))
            sizes.files[node] = 1;
        const NodeId parent = tree.Parent(NodeId(node));
        sizes.files[parent] += sizes.files[node];
        sizes.bytes[parent] += sizes.bytes[node];
    }
    return sizes;
}

// The unpacker's filter of one entry as the unpack job hands it over; nothing when the job
// would not run the entry on its own.
std::optional<QString> UnpackerFilter(const QString &entry)
{
    const QStringList filters = ReduceToFilters({entry});
    if (filters.isEmpty())
        return std::nullopt;
    return ExtractionArguments({}, {}, filters.constFirst()).constLast();
}

} // namespace

EntryMatcher::EntryMatcher(const ContentTree &tree, const PackageSnapshot *snapshot)
    : tree_(tree), snapshot_(snapshot), index_(std::make_unique<TreePathIndex>(tree))
{
    SubtreeSizes sizes = MeasureSubtrees(tree, *index_, snapshot);
    files_ = std::move(sizes.files);
    bytes_ = std::move(sizes.bytes);
}

EntryMatcher::~EntryMatcher() = default;

std::vector<EntryMatch> EntryMatcher::Match(const QStringList &entries) const
{
    const ContentTree &tree = tree_;
    const TreePathIndex &index = *index_;
    std::vector<EntryMatch> matches(std::size_t(entries.size()));
    const auto add = [&](EntryMatch &match, NodeId node) {
        match.files += files_[node];
        if (match.bytes)
            *match.bytes += bytes_[node];
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EntryMatch &match = matches[std::size_t(i)];
        if (snapshot_)
            match.bytes = 0;
        const std::optional<QString> filterText = UnpackerFilter(entries[i]);
        if (!filterText || index.Top() == NoNode)
            continue;
        const EntryFilter filter(filterText->toStdString());
        if (filter.IsEmpty())
            continue;
        const std::vector<NodeId> targets = index.FindIgnoringAsciiCase(QString::fromStdString(filter.Target()));
        if (filter.Pattern().empty()) {
            // A file, or a folder with everything below it.
            for (const NodeId node : targets)
                add(match, node);
            continue;
        }
        const bool everyName = MatchesEveryName(filter.Pattern());
        for (const NodeId folder : targets) {
            if (!tree.HasChildren(folder))
                continue;
            if (everyName) {
                add(match, folder);
                continue;
            }
            // The pattern is matched against the names of the files at any depth below.
            for (NodeId node = tree.Next(folder); node != NoNode && tree.Depth(node) > tree.Depth(folder);
                 node = tree.Next(node)) {
                if (!tree.HasChildren(node)
                    && MatchesWildcard(filter.Pattern(), tree.Name(node).toString().toStdString()))
                    add(match, node);
            }
        }
    }
    return matches;
}

std::vector<EntryMatch> MatchEntries(const ContentTree &tree, const PackageSnapshot *snapshot,
                                     const QStringList &entries)
{
    return EntryMatcher(tree, snapshot).Match(entries);
}

} // namespace zelq
