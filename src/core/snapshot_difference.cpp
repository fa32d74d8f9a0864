#include "snapshot_difference.h"

namespace zelq {

SnapshotDifference CompareSnapshots(const PackageSnapshot &, const PackageSnapshot &)
{
    return {};
}

} // namespace zelq
