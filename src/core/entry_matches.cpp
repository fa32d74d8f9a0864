/*
 * Returns one default EntryMatch per entry: zero files and no bytes.
 */
#include "entry_matches.h"

namespace zelq {

std::vector<EntryMatch> MatchEntries(const ContentTree &, const PackageSnapshot *, const QStringList &entries)
{
    return std::vector<EntryMatch>(std::size_t(entries.size()));
}

} // namespace zelq
