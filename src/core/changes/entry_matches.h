#pragma once

#include <QStringList>

#include <memory>
#include <optional>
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

class TreePathIndex;

// MatchEntries for one tree and snapshot, asked many times: what the tree's paths and subtree
// sizes take is worked out once, so that matching a few entries costs only those entries. The
// tree and the snapshot must outlive it unchanged.
class EntryMatcher {
public:
    EntryMatcher(const ContentTree &tree, const PackageSnapshot *snapshot);
    ~EntryMatcher();
    EntryMatcher(const EntryMatcher &) = delete;
    EntryMatcher &operator=(const EntryMatcher &) = delete;

    std::vector<EntryMatch> Match(const QStringList &entries) const;

private:
    const ContentTree &tree_;
    const PackageSnapshot *snapshot_;
    std::unique_ptr<TreePathIndex> index_;
    std::vector<quint64> files_; // per node: the files of its subtree
    std::vector<quint64> bytes_; // per node: their bytes, as the snapshot gives them
};

} // namespace zelq
