/*
 * Neither function looks at its arguments: both return a default-constructed, empty result.
 */
#include "change_marks.h"

namespace zelq {

ChangeMarks ChangeMarks::ForTree(const ContentTree &, const SnapshotDifference &)
{
    return {};
}

QStringList ChangedFilesUnpackList(const ContentTree &, const ChangeMarks &)
{
    return {};
}

} // namespace zelq
