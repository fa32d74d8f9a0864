#pragma once

#include <QAbstractItemModel>

#include <vector>

#include "core/tree/change_marks.h"
#include "core/tree/content_tree.h"

namespace zelq {

// The texts that name the change marks: a short mark after the node's name, and its hint.
struct ChangeMarkTexts {
    QString newMark, changedMark, holdsChangesMark;
    QString newHint, changedHint, holdsChangesHint;
};

// The content tree as an item model for the tree control: one column whose display text is the
// node's Name. Rows are made on demand from the tree; nothing is stored per row. Items can be
// dragged (copy only) as data of MimeType(), which holds the dragged nodes' numbers.
//
// With change marks, a new or changed file and a folder that holds changes show their short
// mark after the name, tell their mark by ChangeMarkRole and name it in their hint. Shown with
// only the changes, the model leaves out every node without a mark: a parent's shown children
// are the marked nodes among its children, found in one sorted list of the marked nodes (a
// parent's children have consecutive numbers), so nothing of the tree is copied and nothing is
// walked when rows are asked for.
class ContentTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The node's ChangeMark bits (an unsigned number); 0 for a node without a change.
    static constexpr int ChangeMarkRole = Qt::UserRole + 1;

    explicit ContentTreeModel(QObject *parent = nullptr);

    const ContentTree &Tree() const { return tree_; }
    // Replaces the whole tree, without change marks (a model reset: views forget expansion and
    // selection).
    void SetTree(ContentTree tree);
    // Marks the tree's nodes (a model reset); made for the tree the model holds.
    void SetChangeMarks(ChangeMarks marks);
    const ChangeMarks &Marks() const { return marks_; }

    // Shows only the nodes that are or hold changes (a model reset), or the whole tree again.
    void SetOnlyChanged(bool onlyChanged);
    bool OnlyChanged() const { return onlyChanged_; }
    // The texts of the marks in the current language; views repaint to show them.
    void SetMarkTexts(ChangeMarkTexts texts) { markTexts_ = std::move(texts); }

    // The item of a node; invalid for RootNode and NoNode.
    QModelIndex IndexOf(NodeId node) const;
    // The node of an item; RootNode for an invalid index.
    NodeId NodeOf(const QModelIndex &index) const;

    // The type of the data that a drag from the content tree carries. The data is empty: the
    // unpack list takes a drop by its source, the tree, and adds the tree's selection.
    static QString MimeType();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    // The node's position among the children its parent shows.
    int ShownRow(NodeId node) const;
    // The children of `parent` that are shown, as a range of marked_ (only with only changes).
    std::pair<std::size_t, std::size_t> MarkedChildren(NodeId parent) const;
    QString MarkText(quint8 mark) const;
    QString MarkHint(quint8 mark) const;

    ContentTree tree_;
    ChangeMarks marks_;
    std::vector<NodeId> marked_; // every node with a mark, in ascending number
    bool onlyChanged_ = false;
    ChangeMarkTexts markTexts_;
};

} // namespace zelq
