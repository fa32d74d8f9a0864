/*
 * Turns a snapshot difference into words, counts and a plain-text report. The report builds on the
 * summary, the summary on a single counting pass over the files. No state is kept between calls,
 * and the files stay in the order given.
 */
#include "core/changes/change_report.h"

#include "core/text/interface_texts.h"

namespace zelq {

QString ChangeName(FileChange change, int languageIndex)
{
    switch (change) {
    case FileChange::New:
        return InterfaceText(TextId::ChangeNew, languageIndex);
    case FileChange::Changed:
        return InterfaceText(TextId::ChangeChanged, languageIndex);
    case FileChange::Removed:
        return InterfaceText(TextId::ChangeRemoved, languageIndex);
    }
    // Reached only by a value outside the three enumerators, which gets an empty text.
    return {};
}

ChangeCounts CountChanges(const SnapshotDifference &difference)
{
    ChangeCounts counts;
    for (const ChangedFile &file : difference.files) {
        switch (file.change) {
        case FileChange::New:
            ++counts.added;
            break;
        case FileChange::Changed:
            ++counts.changed;
            break;
        case FileChange::Removed:
            ++counts.removed;
            break;
        }
    }
    return counts;
}

QString ChangeSummary(const SnapshotDifference &difference, int languageIndex)
{
    const ChangeCounts counts = CountChanges(difference);
    // Each arg() fills the lowest-numbered marker left, so the order of the calls ties the counts
    // to the markers.
    return InterfaceText(TextId::ChangesSummary, languageIndex)
        .arg(counts.added)
        .arg(counts.changed)
        .arg(counts.removed);
}

QString ShownPath(const QString &path) { return QStringLiteral("res\\") + QString(path).replace(u'/', u'\\'); }

QString ChangeReportText(const SnapshotDifference &difference, int languageIndex)
{
    // Indexed by int(file.change) below, so the order must stay that of FileChange: New 0, Changed
    // 1, Removed 2.
    const QString names[] = {ChangeName(FileChange::New, languageIndex), ChangeName(FileChange::Changed, languageIndex),
                             ChangeName(FileChange::Removed, languageIndex)};
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = ChangeSummary(difference, languageIndex) + lineEnd;
    for (const ChangedFile &file : difference.files)
        text += names[int(file.change)] + u'\t' + QString::number(file.size) + u'\t' + ShownPath(file.path) + lineEnd;
    return text;
}

} // namespace zelq
