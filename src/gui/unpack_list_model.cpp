/*
 * Feeds a Qt view the entry texts and, for each, what it matches in the loaded contents. Texts and
 * matches sit in two parallel arrays, so a change of the entries updates both between the model's
 * begin and end calls. SetContents builds the matcher and matches the whole list again. Without
 * contents the match array stays empty, and MatchOf then reports nothing.
 */
#include "gui/unpack_list_model.h"

#include <QFont>
#include <QHash>
#include <QLocale>

#include <algorithm>

#include "core/text/interface_texts.h"

namespace zelq {

int UnpackListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

QVariant UnpackListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const QString &entry = entries_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return entry;
    case Qt::FontRole:
        if (IsFolderEntry(entry)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        if (const std::optional<EntryMatch> match = MatchOf(index.row()))
            return MatchHint(*match);
        return {};
    case NoMatchRole: {
        const std::optional<EntryMatch> match = MatchOf(index.row());
        // An entry without a stored match gives false, so nothing is flagged while no contents are
        // loaded.
        return match && match->files == 0;
    }
    default:
        return {};
    }
}

void UnpackListModel::SetContents(const ContentTree *tree, const PackageSnapshot *snapshot)
{
    matcher_.reset();
    matches_.clear();
    if (tree && !tree->IsEmpty()) {
        matcher_ = std::make_unique<EntryMatcher>(*tree, snapshot);
        matches_ = matcher_->Match(entries_);
    }
    // The guard keeps an empty list from announcing a range that ends at row -1. Text and font
    // depend on the entry alone, so only the match roles are named.
    if (!entries_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(entries_.size()) - 1), {Qt::ToolTipRole, NoMatchRole});
}

std::optional<EntryMatch> UnpackListModel::MatchOf(int row) const
{
    if (row < 0 || std::size_t(row) >= matches_.size())
        return std::nullopt;
    return matches_[std::size_t(row)];
}

std::vector<EntryMatch> UnpackListModel::MatchesFor(const QStringList &entries) const
{
    if (!HasContents())
        return {};
    QHash<QString, EntryMatch> known;
    known.reserve(entries_.size());
    for (qsizetype row = 0; row < entries_.size() && std::size_t(row) < matches_.size(); ++row)
        known.insert(entries_[row], matches_[std::size_t(row)]);
    QStringList unknown;
    for (const QString &entry : entries) {
        if (!known.contains(entry))
            unknown.append(entry);
    }
    // The results are read back by position, so this relies on one match per text, in the given
    // order.
    const std::vector<EntryMatch> fresh = matcher_->Match(unknown);
    for (qsizetype i = 0; i < unknown.size(); ++i)
        known.insert(unknown[i], fresh[std::size_t(i)]);
    std::vector<EntryMatch> matches;
    matches.reserve(std::size_t(entries.size()));
    for (const QString &entry : entries)
        matches.push_back(known.value(entry));
    return matches;
}

QString UnpackListModel::MatchHint(const EntryMatch &match) const
{
    if (match.files == 0)
        return sEntryMatchesNothing;
    const QLocale locale;
    // Presence is tested, not the value, so a known total of 0 bytes is still shown.
    if (match.bytes)
        return sEntryMatchesFilesAndBytes.arg(locale.toString(match.files), locale.toString(*match.bytes));
    return sEntryMatchesFiles.arg(locale.toString(match.files));
}

void UnpackListModel::SetEntries(QStringList entries)
{
    // Must run before entries_ is replaced: it pairs the old texts with the old matches to reuse
    // them.
    std::vector<EntryMatch> matches = MatchesFor(entries);
    beginResetModel();
    entries_ = std::move(entries);
    matches_ = std::move(matches);
    endResetModel();
}

void UnpackListModel::Append(const QString &entry)
{
    const int row = int(entries_.size());
    beginInsertRows({}, row, row);
    entries_.append(entry);
    if (HasContents())
        matches_.push_back(matcher_->Match({entry}).front());
    endInsertRows();
}

void UnpackListModel::Clear() { SetEntries({}); }

void UnpackListModel::RemoveRows(QList<int> rows)
{
    // The single pass below needs ascending, distinct rows: {3, 1, 3} becomes {1, 3}, and of A, B,
    // C, D it keeps A and C. A repeated row would hold up the cursor, and the rows after it would
    // stay.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    // The entries that stay keep what they matched: nothing is matched again.
    QStringList kept;
    std::vector<EntryMatch> keptMatches;
    kept.reserve(entries_.size() - rows.size());
    auto removed = rows.cbegin();
    for (int row = 0; row < entries_.size(); ++row) {
        if (removed != rows.cend() && *removed == row) {
            ++removed;
            continue;
        }
        kept.append(entries_[row]);
        if (std::size_t(row) < matches_.size())
            keptMatches.push_back(matches_[std::size_t(row)]);
    }
    beginResetModel();
    entries_ = std::move(kept);
    matches_ = std::move(keptMatches);
    endResetModel();
}

// Looks anywhere in the text: "maps\*.*" is a folder entry, "maps\*.txt" is not.
bool UnpackListModel::IsFolderEntry(QStringView entry) { return entry.contains(u"*.*"); }

} // namespace zelq
