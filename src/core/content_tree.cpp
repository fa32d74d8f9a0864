/*
 * Builds a tree of names from slash-separated paths, then walks it and trims selections made in
 * it. The builder numbers nodes as they arrive and finds existing ones through a hash index;
 * Finish then renumbers them so that the children of a node stand side by side. Row, Next, Last
 * and PreOrderLess rest on that numbering. Names lie in one shared buffer that nodes point into by
 * offset and length.
 */
#include "content_tree.h"

#include <QHash>

#include <algorithm>

namespace zelq {

// A tree without content is still a lone root, so the walks below can read nodes_[RootNode]
// unchecked.
ContentTree::ContentTree() : nodes_{Node{NoNode, 1, 0, 0, 0}} {}

qsizetype ContentTree::Row(NodeId node) const
{
    if (node == RootNode)
        return 0;
    // Siblings have consecutive numbers, so the distance from the first is the row. The root has
    // no parent to look up, hence the check above.
    return node - nodes_[nodes_[node].parent].firstChild;
}

QStringList ContentTree::PathParts(NodeId node) const
{
    QStringList parts;
    for (; node != RootNode; node = Parent(node))
        parts.prepend(Name(node).toString());
    return parts;
}

int ContentTree::Depth(NodeId node) const
{
    int depth = 0;
    for (; node != RootNode; node = Parent(node))
        ++depth;
    return depth;
}

NodeId ContentTree::Next(NodeId node) const
{
    if (nodes_[node].childCount > 0)
        return nodes_[node].firstChild;
    // A node without children is followed by the next sibling of the nearest ancestor-or-self
    // that has one.
    while (node != RootNode) {
        const Node &parent = nodes_[nodes_[node].parent];
        // With a=1, c=2 below the root and b=3 below a, Next(3) finds 4 outside a's block, climbs
        // to 1 and returns 2.
        if (node + 1 < parent.firstChild + parent.childCount)
            return node + 1;
        node = nodes_[node].parent;
    }
    return NoNode;
}

NodeId ContentTree::Last() const
{
    NodeId node = RootNode;
    while (nodes_[node].childCount > 0)
        node = nodes_[node].firstChild + nodes_[node].childCount - 1;
    return node == RootNode ? NoNode : node;
}

bool ContentTree::PreOrderLess(NodeId a, NodeId b) const
{
    // std::sort needs a strict order, so a node is never less than itself.
    if (a == b)
        return false;
    NodeId x = a;
    NodeId y = b;
    int depthX = Depth(x);
    int depthY = Depth(y);
    for (; depthX > depthY; --depthX)
        x = Parent(x);
    for (; depthY > depthX; --depthY)
        y = Parent(y);
    if (x == y)  // one lies below the other: the ancestor comes first
        return x == a;
    // Both nodes are now different and equally deep, so the climb ends at a shared parent, at the
    // latest the root.
    while (Parent(x) != Parent(y)) {
        x = Parent(x);
        y = Parent(y);
    }
    return x < y;  // siblings are numbered in their order
}

ContentTreeBuilder::ContentTreeBuilder(qsizetype expectedNodes, qsizetype expectedNameUnits)
{
    nodes_.reserve(std::size_t(expectedNodes) + 1);
    childCounts_.reserve(std::size_t(expectedNodes) + 1);
    names_.reserve(std::size_t(expectedNameUnits));
    nodes_.push_back({NoNode, 0, 0});
    childCounts_.push_back(0);
    // The slot count must stay a power of two, because probing wraps with a mask. 100 expected
    // nodes give 256 slots.
    std::size_t slots = 16;
    while (slots < std::size_t(expectedNodes) * 2)
        slots *= 2;
    index_.assign(slots, NoNode);
}

QStringView ContentTreeBuilder::Name(NodeId node) const
{
    const Node &n = nodes_[node];
    return QStringView(names_.data() + n.nameOffset, qsizetype(n.nameLength));
}

std::size_t ContentTreeBuilder::Hash(NodeId parent, QStringView name) const
{
    // The parent is mixed in so that the same name in many folders doesn't pile up in one run of
    // slots.
    return std::size_t(qHash(name) ^ (quint64(parent) * 0x9E3779B97F4A7C15ull));
}

NodeId ContentTreeBuilder::FindChild(NodeId parent, QStringView name) const
{
    const std::size_t mask = index_.size() - 1;
    // Linear probing: the first free slot proves the child absent. The loop ends because
    // InsertIntoIndex keeps at least half of the slots free.
    for (std::size_t slot = Hash(parent, name) & mask;; slot = (slot + 1) & mask) {
        const NodeId node = index_[slot];
        if (node == NoNode)
            return NoNode;
        if (nodes_[node].parent == parent && Name(node) == name)
            return node;
    }
}

// Returns the node of the last part and creates what is missing on the way. Empty parts count as
// names: "a//b" puts a nameless node between a and b, and a trailing slash adds one at the end.
NodeId ContentTreeBuilder::AddPath(NodeId parent, QStringView path)
{
    NodeId node = parent;
    qsizetype depth = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = path.indexOf(u'/', start);
        const qsizetype end = slash < 0 ? path.size() : slash;
        node = FindOrAddChild(node, path.sliced(start, end - start), depth++);
        if (slash < 0)
            return node;
        start = slash + 1;
    }
}

NodeId ContentTreeBuilder::FindOrAddChild(NodeId parent, QStringView name, qsizetype depth)
{
    // Consecutive paths often share their leading folders, so the last node used at each depth is
    // tried before the index. Entries left from a longer path do no harm, since parent and name
    // are both compared.
    const bool remembered = depth < qsizetype(previousPath_.size());
    if (remembered) {
        const NodeId previous = previousPath_[depth];
        if (nodes_[previous].parent == parent && Name(previous) == name)
            return previous;
    }
    NodeId node = FindChild(parent, name);
    if (node == NoNode)
        node = AddChild(parent, name);
    if (remembered)
        previousPath_[depth] = node;
    else
        previousPath_.push_back(node);
    return node;
}

NodeId ContentTreeBuilder::AddChild(NodeId parent, QStringView name)
{
    const NodeId node = NodeId(nodes_.size());
    // The offset is taken before the name is appended. The name must not point into names_, which
    // may move as it grows.
    nodes_.push_back({parent, quint32(names_.size()), quint32(name.size())});
    names_.insert(names_.end(), name.utf16(), name.utf16() + name.size());
    childCounts_.push_back(0);
    ++childCounts_[parent];
    InsertIntoIndex(node);
    return node;
}

void ContentTreeBuilder::InsertIntoIndex(NodeId node)
{
    // The new node is already counted here: with 16 slots, the ninth node, root included, doubles
    // the table first.
    if (nodes_.size() * 2 > index_.size())
        GrowIndex();
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = Hash(nodes_[node].parent, Name(node)) & mask;
    while (index_[slot] != NoNode)
        slot = (slot + 1) & mask;
    index_[slot] = node;
}

void ContentTreeBuilder::GrowIndex()
{
    index_.assign(index_.size() * 2, NoNode);
    const NodeId last = NodeId(nodes_.size() - 1);  // the caller inserts this one itself
    const std::size_t mask = index_.size() - 1;
    // Slots depend on the mask, so the nodes are placed anew. The root is left out, as nobody
    // looks it up as a child.
    for (NodeId node = 1; node < last; ++node) {
        std::size_t slot = Hash(nodes_[node].parent, Name(node)) & mask;
        while (index_[slot] != NoNode)
            slot = (slot + 1) & mask;
        index_[slot] = node;
    }
}

// For the paths a/b and c the builder holds a=1, b=2, c=3. The root's block starts at 1 and a's at
// 3, so the result is a=1, c=2, b=3. Siblings keep the order in which they were added.
ContentTree ContentTreeBuilder::Finish() &&
{
    index_ = {};
    previousPath_ = {};
    const std::size_t count = nodes_.size();
    // The children of each node get one block of consecutive numbers, in the builder's order
    // of the parents; nextNumber holds the number the parent's next child gets.
    std::vector<NodeId> nextNumber(count);
    NodeId blockStart = 1;
    for (std::size_t node = 0; node < count; ++node) {
        nextNumber[node] = blockStart;
        blockStart += childCounts_[node];
    }
    ContentTree tree;
    tree.nodes_.resize(count);
    tree.nodes_[RootNode] = {NoNode, nextNumber[RootNode], childCounts_[RootNode], 0, 0};
    std::vector<NodeId> renumbered(count);
    // A parent is always added before its children, so its new number is known here, and a
    // node's own block is still untouched when the node is reached.
    for (std::size_t node = 1; node < count; ++node) {
        const Node &n = nodes_[node];
        const NodeId number = nextNumber[n.parent]++;
        renumbered[node] = number;
        tree.nodes_[number] = {renumbered[n.parent], nextNumber[node], childCounts_[node], n.nameOffset, n.nameLength};
    }
    // The buffer moves over whole, so the offsets copied above stay valid.
    tree.names_ = std::move(names_);
    nodes_ = {};
    childCounts_ = {};
    return tree;
}

// Keeps the topmost selected nodes, once each, in tree order. For a/b and c, the selection {b, c,
// a, a} loses b to a and becomes {a, c}. The numbers must belong to this tree, as they index
// isSelected unchecked.
std::vector<NodeId> ResolveSelection(const ContentTree &tree, std::vector<NodeId> selected)
{
    std::vector<bool> isSelected(std::size_t(tree.NodeCount()), false);
    for (NodeId node : selected)
        isSelected[node] = true;
    const auto belowAnotherSelected = [&](NodeId node) {
        // The walk runs past the root to NoNode, so a selected root swallows everything else.
        for (NodeId up = tree.Parent(node); up != NoNode; up = tree.Parent(up)) {
            if (isSelected[up])
                return true;
        }
        return false;
    };
    std::erase_if(selected, belowAnotherSelected);
    std::sort(selected.begin(), selected.end(), [&](NodeId a, NodeId b) { return tree.PreOrderLess(a, b); });
    // Duplicates survive the step above, and std::unique drops only neighbours, so the sort has to
    // come first.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

} // namespace zelq
