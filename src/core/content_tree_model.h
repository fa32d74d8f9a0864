#pragma once

#include <QAbstractItemModel>

#include "content_tree.h"

namespace zelq {

// The content tree as an item model for the tree control: one column whose display text is the
// node's Name. Rows are made on demand from the tree; nothing is stored per row. Items can be
// dragged (copy only) as data of MimeType(), which holds the dragged nodes' numbers.
class ContentTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ContentTreeModel(QObject *parent = nullptr);

    const ContentTree &Tree() const { return tree_; }
    // Replaces the whole tree (a model reset: views forget expansion and selection).
    void SetTree(ContentTree tree);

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
    ContentTree tree_;
};

} // namespace zelq
