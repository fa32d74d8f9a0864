#include "core/unpack_list/unpack_filters.h"

namespace zelq {

namespace {

const QString kFolderSuffix = QStringLiteral("\\*.*");
const QString kStartGuard = QStringLiteral("..\\..");
const QString kTopFolder = QStringLiteral("res\\");

// Before anything is kept, the guard value drops entries that climb out of the top folder.
// An empty previous value (an empty entry kept) covers nothing, so the entry after it is kept.
bool IsCovered(const QString &entry, const QString &previous, bool anythingKept)
{
    if (previous.isEmpty())
        return false;
    if (!anythingKept)
        return entry.contains(previous);
    if (entry == previous)
        return true;
    return entry.size() > previous.size() && entry.startsWith(previous) && entry[previous.size()] == u'\\';
}

QString CoveringValue(const QString &entry)
{
    const qsizetype folder = entry.indexOf(kFolderSuffix);
    if (folder < 0)
        return entry;
    QString value = entry;
    value.remove(folder, kFolderSuffix.size());
    return value;
}

QString FilterOf(const QString &entry)
{
    return entry.startsWith(kTopFolder, Qt::CaseInsensitive) ? entry.mid(kTopFolder.size()) : entry;
}

} // namespace

QStringList ReduceToFilters(const QStringList &entries)
{
    QStringList filters;
    QString previous = kStartGuard;
    bool anythingKept = false;
    for (const QString &entry : entries) {
        if (IsCovered(entry, previous, anythingKept))
            continue;
        previous = CoveringValue(entry);
        anythingKept = true;
        filters.append(FilterOf(entry));
    }
    return filters;
}

QStringList ExtractionArguments(const QString &packDir, const QString &outputDir, const QString &filter)
{
    QString unpackerFilter = filter;
    unpackerFilter.replace(u'\\', u'/');
    return {QStringLiteral("-x"), packDir, QStringLiteral("-o"), outputDir, QStringLiteral("-I"), unpackerFilter};
}

} // namespace zelq
