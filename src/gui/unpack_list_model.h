#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <memory>
#include <vector>

#include "core/changes/entry_matches.h"
#include "core/changes/package_snapshot.h"
#include "core/tree/content_tree.h"

namespace zelq {

// The entries of the unpack list. Entries holding "*.*" (folder entries) are shown bold.
//
// Once contents are loaded, each entry knows what it extracts from them: its hint tells how
// many files (and, with a snapshot, how many bytes) and NoMatchRole is true for an entry that
// extracts nothing. That is worked out when the entries or the contents change, never while
// the list is drawn. A load costs only the entries the list holds (EntryMatcher walks the tree
// per entry), and an entry the list held before keeps its match: a change costs only the
// entries it brings.
class UnpackListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // True for an entry that matches no file of the loaded contents.
    static constexpr int NoMatchRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // The contents entries are matched against: the tree, and the snapshot it was loaded from
    // when there is one. Both must stay as they are until this is called again, which a load
    // that replaces the tree does at once; null or an empty tree matches nothing and gives no
    // hints.
    void SetContents(const ContentTree *tree, const PackageSnapshot *snapshot);
    // What the entry at `row` extracts; nothing without loaded contents.
    std::optional<EntryMatch> MatchOf(int row) const;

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
    bool HasContents() const { return matcher_ != nullptr; }
    // The matches of `entries`, taken from the current entries where they hold the same text.
    std::vector<EntryMatch> MatchesFor(const QStringList &entries) const;
    QString MatchHint(const EntryMatch &match) const;

    QStringList entries_;
    std::unique_ptr<EntryMatcher> matcher_; // none without loaded contents
    std::vector<EntryMatch> matches_;       // one per entry while there are contents, else empty
};

} // namespace zelq
