#include "unpack_list_model.h"

#include <QFont>
#include <QLocale>

#include <algorithm>

#include "interface_texts.h"

namespace zelq {

int UnpackListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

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
        return match && match->files == 0;
    }
    default:
        return {};
    }
}

void UnpackListModel::SetContents(const ContentTree *tree, const PackageSnapshot *snapshot)
{
    tree_ = tree;
    snapshot_ = snapshot;
    MatchAll();
    if (!entries_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(entries_.size()) - 1), {Qt::ToolTipRole, NoMatchRole});
}

std::optional<EntryMatch> UnpackListModel::MatchOf(int row) const
{
    if (row < 0 || std::size_t(row) >= matches_.size())
        return std::nullopt;
    return matches_[std::size_t(row)];
}

void UnpackListModel::MatchAll()
{
    matches_.clear();
    if (HasContents())
        matches_ = MatchEntries(*tree_, snapshot_, entries_);
}

QString UnpackListModel::MatchHint(const EntryMatch &match) const
{
    if (match.files == 0)
        return sEntryMatchesNothing;
    const QLocale locale;
    if (match.bytes)
        return sEntryMatchesFilesAndBytes.arg(locale.toString(match.files), locale.toString(*match.bytes));
    return sEntryMatchesFiles.arg(locale.toString(match.files));
}

void UnpackListModel::SetEntries(QStringList entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    MatchAll();
    endResetModel();
}

void UnpackListModel::Append(const QString &entry)
{
    const int row = int(entries_.size());
    beginInsertRows({}, row, row);
    entries_.append(entry);
    if (HasContents()) {
        const std::vector<EntryMatch> match = MatchEntries(*tree_, snapshot_, {entry});
        matches_.push_back(match.empty() ? EntryMatch() : match.front());
    }
    endInsertRows();
}

void UnpackListModel::Clear() { SetEntries({}); }

void UnpackListModel::RemoveRows(QList<int> rows)
{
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

bool UnpackListModel::IsFolderEntry(QStringView entry) { return entry.contains(u"*.*"); }

} // namespace zelq
