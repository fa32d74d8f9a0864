#pragma once

#include <QHash>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/changes/package_snapshot.h"
#include "core/tree/content_tree.h"

namespace zelq {

// What one unpack-list entry extracts from the current contents: the number of files and,
// when a snapshot of those contents is known, their bytes.
struct EntryMatch {
    quint64 files = 0;
    std::optional<quint64> bytes;
};

// What each unpack-list entry extracts from the current contents, in the entries' order, each
// entry on its own: matched as the unpacker's -x matches the filter that the unpack job makes
// of the entry (ReduceToFilters), over the files of the tree. Bytes only with a snapshot
// (the one the tree was loaded from).
std::vector<EntryMatch> MatchEntries(const ContentTree &tree, const PackageSnapshot *snapshot,
                                     const QStringList &entries);

// MatchEntries for one tree and snapshot, asked many times, as entries come. Nothing is
// worked out for the whole tree ahead: each entry walks the tree from "res" down to its
// target and over the files below it. What a walk makes is kept for the next entries: the
// children of a large folder by their names, once it is searched, and the snapshot's sizes by
// path, once bytes are asked for. The tree and the snapshot must outlive it unchanged.
class EntryMatcher {
public:
    EntryMatcher(const ContentTree &tree, const PackageSnapshot *snapshot);
    ~EntryMatcher();
    EntryMatcher(const EntryMatcher &) = delete;
    EntryMatcher &operator=(const EntryMatcher &) = delete;

    std::vector<EntryMatch> Match(const QStringList &entries) const;

private:
    struct NamedChild {
        quint64 hash; // of the name with the letters A-Z folded
        NodeId node;
        auto operator<=>(const NamedChild &) const = default;
    };

    EntryMatch MatchOne(const QString &entry) const;
    // Every node whose path below "res" equals `path` with the letters A-Z in either case, as
    // the unpacker matches a filter's folder or file; the empty path gives "res" itself.
    std::vector<NodeId> FindIgnoringAsciiCase(QStringView path) const;
    template <typename Visit>
    void ForEachChildNamed(NodeId parent, QStringView name, Visit &&visit) const;
    // Calls `visit` with each file (node without children) of the node's subtree, the node
    // itself included, and, with a snapshot, the file's path below res/.
    template <typename Visit>
    void ForEachFileBelow(NodeId node, Visit &&visit) const;
    quint64 BytesOf(QStringView path) const;

    const ContentTree &tree_;
    const PackageSnapshot *snapshot_;
    NodeId top_ = NoNode;                                                        // "res"
    mutable std::unordered_map<NodeId, std::vector<NamedChild>> childrenByName_; // sorted by hash
    mutable std::optional<QHash<QStringView, quint64>> sizes_;
};

} // namespace zelq
