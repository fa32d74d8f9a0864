#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace zelq {

// The entries of the unpack list. Entries holding "*.*" (folder entries) are shown bold.
class UnpackListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QStringList &Entries() const { return entries_; }
    void SetEntries(QStringList entries);
    void Append(const QString &entry);
    void Clear();
    // Removes the given rows (any order, duplicates allowed) in one step.
    void RemoveRows(QList<int> rows);

    static bool IsFolderEntry(QStringView entry);

private:
    QStringList entries_;
};

} // namespace zelq
