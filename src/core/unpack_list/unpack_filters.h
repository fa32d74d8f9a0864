#pragma once

#include <QStringList>

namespace zelq {

// Reduces the unpack list to the filters of the unpacker runs, in list order. An entry is
// dropped when the entry kept just before it covers it: the same path, or a path below a
// kept folder entry ("res\gui\*.*" covers "res\gui\x.png" but not "res\gui2\*.*"). Before the
// first kept entry, entries holding "..\.." are dropped. An empty entry gives an empty filter
// and covers nothing, not even another empty entry. A leading "res\" (any letter case)
// is removed; the filter keeps its backslashes.
QStringList ReduceToFilters(const QStringList &entries);

// The unpacker's extraction arguments for one filter, each a whole argument; the filter's
// backslashes become the slashes the unpacker expects.
QStringList ExtractionArguments(const QString &packDir, const QString &outputDir, const QString &filter);

} // namespace zelq
