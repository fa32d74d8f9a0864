#pragma once

#include <QStringList>

#include <optional>
#include <vector>

#include "content_tree.h"
#include "package_snapshot.h"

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

} // namespace zelq
