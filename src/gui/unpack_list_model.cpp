#include "unpack_list_model.h"

#include <QFont>

#include <algorithm>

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
    default:
        return {};
    }
}

void UnpackListModel::SetEntries(QStringList entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void UnpackListModel::Append(const QString &entry)
{
    const int row = int(entries_.size());
    beginInsertRows({}, row, row);
    entries_.append(entry);
    endInsertRows();
}

void UnpackListModel::Clear() { SetEntries({}); }

void UnpackListModel::RemoveRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    QStringList kept;
    kept.reserve(entries_.size() - rows.size());
    auto removed = rows.cbegin();
    for (int row = 0; row < entries_.size(); ++row) {
        if (removed != rows.cend() && *removed == row)
            ++removed;
        else
            kept.append(entries_[row]);
    }
    SetEntries(std::move(kept));
}

bool UnpackListModel::IsFolderEntry(QStringView entry) { return entry.contains(u"*.*"); }

} // namespace zelq
