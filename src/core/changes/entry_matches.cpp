#include "core/changes/entry_matches.h"

#include <algorithm>
#include <optional>

#include "common/ascii_case.h"
#include "common/entry_filter.h"
#include "core/unpack_list/unpack_filters.h"

namespace zelq {

namespace {

// Below this many children a folder is searched by walking them; above it, by their names'
// hashes, made when the folder is first searched.
constexpr qsizetype kChildrenWalked = 32;

quint64 FoldedHash(QStringView name)
{
    // FNV-1a over the name with the letters A-Z folded.
    quint64 hash = 0xcbf29ce484222325ull;
    for (const QChar c : name)
        hash = (hash ^ FoldAscii(c.unicode())) * 0x100000001b3ull;
    return hash;
}

bool SameIgnoringAsciiCase(QStringView a, QStringView b)
{
    return EqualsIgnoringAsciiCase(std::u16string_view(a.utf16(), std::size_t(a.size())),
                                   std::u16string_view(b.utf16(), std::size_t(b.size())));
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

EntryMatcher::EntryMatcher(const ContentTree &tree, const PackageSnapshot *snapshot) : tree_(tree), snapshot_(snapshot)
{
    for (qsizetype row = 0; row < tree.ChildCount(RootNode) && top_ == NoNode; ++row) {
        if (tree.Name(tree.Child(RootNode, row)) == u"res")
            top_ = tree.Child(RootNode, row);
    }
}

EntryMatcher::~EntryMatcher() = default;

template <typename Visit>
void EntryMatcher::ForEachChildNamed(NodeId parent, QStringView name, Visit &&visit) const
{
    const qsizetype count = tree_.ChildCount(parent);
    if (count <= kChildrenWalked) {
        for (qsizetype row = 0; row < count; ++row) {
            const NodeId child = tree_.Child(parent, row);
            if (SameIgnoringAsciiCase(tree_.Name(child), name))
                visit(child);
        }
        return;
    }
    auto [place, added] = childrenByName_.try_emplace(parent);
    std::vector<NamedChild> &children = place->second;
    if (added) {
        children.reserve(std::size_t(count));
        for (qsizetype row = 0; row < count; ++row) {
            const NodeId child = tree_.Child(parent, row);
            children.push_back({FoldedHash(tree_.Name(child)), child});
        }
        std::sort(children.begin(), children.end());
    }
    const quint64 hash = FoldedHash(name);
    for (auto it = std::lower_bound(children.begin(), children.end(), NamedChild{hash, 0});
         it != children.end() && it->hash == hash; ++it) {
        if (SameIgnoringAsciiCase(tree_.Name(it->node), name))
            visit(it->node);
    }
}

std::vector<NodeId> EntryMatcher::FindIgnoringAsciiCase(QStringView path) const
{
    std::vector<NodeId> nodes{top_};
    if (path.isEmpty())
        return nodes;
    std::vector<NodeId> next;
    for (const QStringView part : path.tokenize(u'/')) {
        next.clear();
        for (const NodeId parent : nodes)
            ForEachChildNamed(parent, part, [&next](NodeId child) { next.push_back(child); });
        nodes.swap(next);
    }
    return nodes;
}

template <typename Visit>
void EntryMatcher::ForEachFileBelow(NodeId node, Visit &&visit) const
{
    // The path below res/ is kept up only where a snapshot gives the files' bytes by path.
    QString path;
    if (snapshot_ && node != top_) {
        QStringList parts = tree_.PathParts(node);
        parts.removeFirst();
        path = parts.join(u'/');
    }
    struct Place {
        NodeId node;
        qsizetype parentPathLength; // -1 for the node the walk starts from: `path` is its own
    };
    std::vector<Place> stack{{node, -1}};
    while (!stack.empty()) {
        const Place place = stack.back();
        stack.pop_back();
        if (snapshot_ && place.parentPathLength >= 0) {
            path.truncate(place.parentPathLength);
            if (!path.isEmpty())
                path += u'/';
            path += tree_.Name(place.node);
        }
        if (!tree_.HasChildren(place.node)) {
            visit(place.node, QStringView(path));
            continue;
        }
        // Pushed last to first, so that they come off in their order.
        for (qsizetype row = tree_.ChildCount(place.node); row-- > 0;)
            stack.push_back({tree_.Child(place.node, row), path.size()});
    }
}

quint64 EntryMatcher::BytesOf(QStringView path) const
{
    if (!sizes_) {
        sizes_.emplace();
        sizes_->reserve(snapshot_->Count());
        // Of a path listed several times, the last entry is the one extracted.
        for (const SnapshotEntry &entry : snapshot_->Entries())
            sizes_->insert(QStringView(entry.path), entry.size);
    }
    return sizes_->value(path);
}

EntryMatch EntryMatcher::MatchOne(const QString &entry) const
{
    EntryMatch match;
    if (snapshot_)
        match.bytes = 0;
    const std::optional<QString> filterText = UnpackerFilter(entry);
    if (!filterText || top_ == NoNode)
        return match;
    const EntryFilter filter(filterText->toStdString());
    if (filter.IsEmpty())
        return match;
    const std::string &pattern = filter.Pattern();
    const bool everyName = pattern.empty() || MatchesEveryName(pattern);
    for (const NodeId target : FindIgnoringAsciiCase(QString::fromStdString(filter.Target()))) {
        // Without a pattern the target is a file, or a folder with everything below it; a
        // pattern is matched against the names of the files at any depth below a folder.
        if (!pattern.empty() && !tree_.HasChildren(target))
            continue;
        ForEachFileBelow(target, [&](NodeId file, QStringView path) {
            if (!everyName && !MatchesWildcard(pattern, tree_.Name(file).toString().toStdString()))
                return;
            ++match.files;
            if (match.bytes)
                *match.bytes += BytesOf(path);
        });
    }
    return match;
}

std::vector<EntryMatch> EntryMatcher::Match(const QStringList &entries) const
{
    std::vector<EntryMatch> matches;
    matches.reserve(std::size_t(entries.size()));
    for (const QString &entry : entries)
        matches.push_back(MatchOne(entry));
    return matches;
}

std::vector<EntryMatch> MatchEntries(const ContentTree &tree, const PackageSnapshot *snapshot,
                                     const QStringList &entries)
{
    return EntryMatcher(tree, snapshot).Match(entries);
}

} // namespace zelq
