/*
 * Presents a ContentTree to Qt's views without keeping anything per item. Each index carries its
 * node's number, spread by a multiplication, as the internal id; NodeOf undoes that, and the other
 * methods then ask the tree. The invalid index stands for the root, which is therefore not an item
 * itself.
 */
#include "content_tree_model.h"

#include <QMimeData>

namespace zelq {

namespace {

// Views hash an item as (row << 4) + column + internal id. Plain node numbers make that hash
// collide for whole folders (a child's row and number grow together), which turned expanding
// everything into minutes; an odd multiplier spreads the numbers and can be undone.
constexpr quintptr IdSpread = sizeof(quintptr) == 8 ? quintptr(0x9E3779B97F4A7C15ull) : quintptr(0x9E3779B1u);

constexpr quintptr InverseOf(quintptr odd)
{
    // An odd number squared is 1 modulo 8, hence the 3 bits. For 3, one step gives 3 * (2 - 9) =
    // -21, and 3 * -21 = -63 is 1 modulo 64. Five steps reach 96 bits, so six cover both pointer
    // sizes.
    quintptr inverse = odd;  // correct to 3 bits; each step doubles the correct bits
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - odd * inverse;
    return inverse;
}

constexpr quintptr IdUnspread = InverseOf(IdSpread);
static_assert(IdSpread * IdUnspread == 1);

quintptr InternalIdOf(NodeId node) { return quintptr(node) * IdSpread; }
NodeId NodeOfInternalId(quintptr id) { return NodeId(id * IdUnspread); }

} // namespace

ContentTreeModel::ContentTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void ContentTreeModel::SetTree(ContentTree tree)
{
    // Indexes hold node numbers of the old tree, so views must drop them around the swap.
    beginResetModel();
    tree_ = std::move(tree);
    endResetModel();
}

QModelIndex ContentTreeModel::IndexOf(NodeId node) const
{
    if (node == RootNode || node == NoNode)
        return {};
    return createIndex(int(tree_.Row(node)), 0, InternalIdOf(node));
}

NodeId ContentTreeModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? NodeOfInternalId(index.internalId()) : RootNode;
}

QString ContentTreeModel::MimeType() { return QStringLiteral("application/x-zelq-content-nodes"); }

QModelIndex ContentTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks against rowCount and columnCount, so Child gets only rows that exist.
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, InternalIdOf(tree_.Child(NodeOf(parent), row)));
}

QModelIndex ContentTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return IndexOf(tree_.Parent(NodeOf(child)));
}

int ContentTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children. An invalid parent has column -1 and passes, giving the root's
    // children.
    if (parent.column() > 0)
        return 0;
    return int(tree_.ChildCount(NodeOf(parent)));
}

int ContentTreeModel::columnCount(const QModelIndex &) const { return 1; }

bool ContentTreeModel::hasChildren(const QModelIndex &parent) const
{
    return parent.column() <= 0 && tree_.HasChildren(NodeOf(parent));
}

QVariant ContentTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return tree_.Name(NodeOf(index)).toString();
}

Qt::ItemFlags ContentTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Lets a view skip asking leaves for children.
    if (!tree_.HasChildren(NodeOf(index)))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QStringList ContentTreeModel::mimeTypes() const { return {MimeType()}; }

// The dragged indexes are ignored, and the caller takes ownership of the object.
QMimeData *ContentTreeModel::mimeData(const QModelIndexList &) const
{
    auto *data = new QMimeData;
    data->setData(MimeType(), QByteArray());
    return data;
}

Qt::DropActions ContentTreeModel::supportedDragActions() const { return Qt::CopyAction; }

} // namespace zelq
