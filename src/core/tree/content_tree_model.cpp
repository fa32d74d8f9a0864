/*
 * Presents a ContentTree to Qt views without keeping anything per row. An index carries its node's
 * number, scrambled, as internal id, so every question about an item starts by turning the id back
 * into a node and then asks the tree or the marks. Showing only changes swaps the tree's rows for
 * ranges of one sorted list of marked nodes, and the same items keep the same ids in both modes.
 * SetTree drops marks and filter, so marks have to be set after the tree they belong to.
 */
#include "core/tree/content_tree_model.h"

#include <QMimeData>

#include <algorithm>

namespace zelq {

namespace {

// Views hash an item as (row << 4) + column + internal id. Plain node numbers make that hash
// collide for whole folders (a child's row and number grow together), which turned expanding
// everything into minutes; an odd multiplier spreads the numbers and can be undone.
constexpr quintptr IdSpread = sizeof(quintptr) == 8 ? quintptr(0x9E3779B97F4A7C15ull) : quintptr(0x9E3779B1u);

constexpr quintptr InverseOf(quintptr odd)
{
    // Any odd number is its own inverse modulo 8, hence the 3 bits. They grow 3, 6, 12, 24, 48,
    // 96, so five steps cover 64 bits and a further one changes nothing.
    quintptr inverse = odd; // correct to 3 bits; each step doubles the correct bits
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - odd * inverse;
    return inverse;
}

constexpr quintptr IdUnspread = InverseOf(IdSpread);
static_assert(IdSpread * IdUnspread == 1);

quintptr InternalIdOf(NodeId node) { return quintptr(node) * IdSpread; }
// The product wraps back to the node number, which fits the 32 bits kept by the cast.
NodeId NodeOfInternalId(quintptr id) { return NodeId(id * IdUnspread); }

} // namespace

ContentTreeModel::ContentTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void ContentTreeModel::SetTree(ContentTree tree)
{
    beginResetModel();
    tree_ = std::move(tree);
    // Marks and marked_ go by node number, and numbers mean nothing in another tree.
    marks_ = ChangeMarks();
    marked_.clear();
    onlyChanged_ = false;
    endResetModel();
}

void ContentTreeModel::SetChangeMarks(ChangeMarks marks)
{
    beginResetModel();
    marks_ = std::move(marks);
    marked_.clear();
    if (!marks_.IsEmpty()) {
        // Ascending order keeps marked_ sorted, which the binary searches in MarkedChildren and
        // ShownRow rely on. The root, 0, is skipped as it is never an item.
        for (NodeId node = 1; node < NodeId(tree_.NodeCount()); ++node) {
            if (marks_.Of(node) != NoChange)
                marked_.push_back(node);
        }
    }
    endResetModel();
}

void ContentTreeModel::SetOnlyChanged(bool onlyChanged)
{
    // Without a real change there is no reset, so views keep their expansion and selection.
    if (onlyChanged_ == onlyChanged)
        return;
    beginResetModel();
    onlyChanged_ = onlyChanged;
    endResetModel();
}

// Positions in marked_, the second one past the end. With children 10 to 14 and marked_ {3, 11,
// 13, 20} the result is {1, 3}, the places of 11 and 13.
std::pair<std::size_t, std::size_t> ContentTreeModel::MarkedChildren(NodeId parent) const
{
    if (!tree_.HasChildren(parent))
        return {0, 0};
    const NodeId first = tree_.Child(parent, 0);
    const NodeId end = first + NodeId(tree_.ChildCount(parent));
    const auto from = std::lower_bound(marked_.cbegin(), marked_.cend(), first);
    const auto to = std::lower_bound(from, marked_.cend(), end);
    return {std::size_t(from - marked_.cbegin()), std::size_t(to - marked_.cbegin())};
}

int ContentTreeModel::ShownRow(NodeId node) const
{
    if (!onlyChanged_)
        return int(tree_.Row(node));
    // An unmarked node has no row while only changes are shown; -1 makes IndexOf return an invalid
    // index.
    const auto found = std::lower_bound(marked_.cbegin(), marked_.cend(), node);
    if (found == marked_.cend() || *found != node)
        return -1;
    // With the marked_ of the example above, node 13 is at 2 and its parent's range starts at 1,
    // so its row is 1.
    return int(std::size_t(found - marked_.cbegin()) - MarkedChildren(tree_.Parent(node)).first);
}

QModelIndex ContentTreeModel::IndexOf(NodeId node) const
{
    if (node == RootNode || node == NoNode)
        return {};
    const int row = ShownRow(node);
    if (row < 0)
        return {};
    return createIndex(row, 0, InternalIdOf(node));
}

NodeId ContentTreeModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? NodeOfInternalId(index.internalId()) : RootNode;
}

QString ContentTreeModel::MimeType() { return QStringLiteral("application/x-zelq-content-nodes"); }

QModelIndex ContentTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks the row against rowCount, which keeps the access to marked_ below within the
    // parent's range.
    if (!hasIndex(row, column, parent))
        return {};
    const NodeId parentNode = NodeOf(parent);
    const NodeId node =
        onlyChanged_ ? marked_[MarkedChildren(parentNode).first + std::size_t(row)] : tree_.Child(parentNode, row);
    return createIndex(row, column, InternalIdOf(node));
}

QModelIndex ContentTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // A top-level node's parent is RootNode, which IndexOf turns into the invalid index that views
    // expect. While only changes are shown, a marked node's folder must be marked too, or the node
    // would appear to be top-level.
    return IndexOf(tree_.Parent(NodeOf(child)));
}

int ContentTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (onlyChanged_) {
        const auto [from, to] = MarkedChildren(NodeOf(parent));
        return int(to - from);
    }
    return int(tree_.ChildCount(NodeOf(parent)));
}

int ContentTreeModel::columnCount(const QModelIndex &) const { return 1; }

bool ContentTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    return onlyChanged_ ? rowCount(parent) > 0 : tree_.HasChildren(NodeOf(parent));
}

QVariant ContentTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const NodeId node = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole: {
        const QString mark = MarkText(marks_.Of(node));
        const QString name = tree_.Name(node).toString();
        return mark.isEmpty() ? name : name + u' ' + mark;
    }
    case Qt::ToolTipRole: {
        const QString hint = MarkHint(marks_.Of(node));
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case ChangeMarkRole:
        return uint(marks_.Of(node));
    default:
        return {};
    }
}

// The order of the tests decides when several bits are set: new wins over changed, and changed
// over holding changes. MarkHint must keep the same order so that mark and hint agree.
QString ContentTreeModel::MarkText(quint8 mark) const
{
    if (mark & NewFile)
        return markTexts_.newMark;
    if (mark & ChangedContent)
        return markTexts_.changedMark;
    if (mark & HoldsChanges)
        return markTexts_.holdsChangesMark;
    return {};
}

QString ContentTreeModel::MarkHint(quint8 mark) const
{
    if (mark & NewFile)
        return markTexts_.newHint;
    if (mark & ChangedContent)
        return markTexts_.changedHint;
    if (mark & HoldsChanges)
        return markTexts_.holdsChangesHint;
    return {};
}

Qt::ItemFlags ContentTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Judged by the whole tree, so a folder whose children are all filtered out does not get this
    // flag.
    if (!tree_.HasChildren(NodeOf(index)))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QStringList ContentTreeModel::mimeTypes() const { return {MimeType()}; }

QMimeData *ContentTreeModel::mimeData(const QModelIndexList &) const
{
    // The caller takes ownership. The type is listed even with no bytes behind it, so a drop
    // target can still recognise the drag.
    auto *data = new QMimeData;
    data->setData(MimeType(), QByteArray());
    return data;
}

Qt::DropActions ContentTreeModel::supportedDragActions() const { return Qt::CopyAction; }

} // namespace zelq
