/*
 * Builds a tree of named nodes from slash-separated paths and answers questions about its order.
 * ContentTreeBuilder numbers nodes as they arrive and finds existing children through a hash
 * index. Finish then renumbers them so that the children of a node stand side by side, and hands
 * the arrays to a ContentTree. The tree's methods rely on that layout: siblings are reached by
 * adding to a number, ancestors by following parents. Add all the paths first, then call Finish
 * once, as it empties the builder.
 */
#include "core/tree/content_tree.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <new>

#include "core/base/huge_pages.h"

namespace zelq {

// An empty tree still has its root, node 0.
ContentTree::ContentTree() : nodes_{Node{NoNode, 1, 0, 0, 0}} {}

// Siblings are numbered consecutively, so with a first child 5, node 7 is in row 2.
qsizetype ContentTree::Row(NodeId node) const
{
    if (node == RootNode)
        return 0;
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

// Steps through the tree in pre-order, a parent before its children, and gives NoNode after the
// last node.
NodeId ContentTree::Next(NodeId node) const
{
    if (nodes_[node].childCount > 0)
        return nodes_[node].firstChild;
    // A node without children is followed by the next sibling of the nearest ancestor-or-self
    // that has one.
    while (node != RootNode) {
        const Node &parent = nodes_[nodes_[node].parent];
        // With first child 5 and three children, node 6 is followed by 7, while 7 is the last and
        // the search climbs to the parent.
        if (node + 1 < parent.firstChild + parent.childCount)
            return node + 1;
        node = nodes_[node].parent;
    }
    return NoNode;
}

// The end of the pre-order: the last child of the last child, and so on down. A tree with nothing
// but its root gives NoNode.
NodeId ContentTree::Last() const
{
    NodeId node = RootNode;
    while (nodes_[node].childCount > 0)
        node = nodes_[node].firstChild + nodes_[node].childCount - 1;
    return node == RootNode ? NoNode : node;
}

// A strict order, as std::sort requires: a node is not less than itself.
bool ContentTree::PreOrderLess(NodeId a, NodeId b) const
{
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
    if (x == y) // one lies below the other: the ancestor comes first
        return x == a;
    // Both are equally deep here, so they climb in step until they are siblings, at the latest
    // just below the root.
    while (Parent(x) != Parent(y)) {
        x = Parent(x);
        y = Parent(y);
    }
    return x < y; // siblings are numbered in their order
}

ContentTreeBuilder::ContentTreeBuilder(qsizetype maxNodes, qsizetype expectedNameUnits)
{
    ReserveLarge(nodes_, std::size_t(maxNodes) + 1);
    ReserveLarge(childCounts_, std::size_t(maxNodes) + 1);
    ReserveLarge(names_, std::size_t(expectedNameUnits));
    nodes_.push_back({NoNode, 0, 0});
    childCounts_.push_back(0);
    int bits = 4;
    // The smallest power of two that stays at most three quarters full: 100 nodes and the root
    // need 256 slots, since 128 * 3 is less than 101 * 4.
    while ((std::size_t(1) << bits) * 3 < (std::size_t(maxNodes) + 1) * 4)
        ++bits;
    SetIndexSize(bits);
}

// The view points into names_, which may move when a node is added, so don't keep it beyond that.
QStringView ContentTreeBuilder::Name(NodeId node) const
{
    const Node &n = nodes_[node];
    return QStringView(names_.data() + n.nameOffset, qsizetype(n.nameLength));
}

// The parent is mixed in because equal names under different parents are different nodes.
quint64 ContentTreeBuilder::Hash(NodeId parent, QStringView name)
{
    return (quint64(qHash(name)) ^ (quint64(parent) * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
}

// For a child known to be absent: it compares nothing and takes the first empty slot. The load
// limit guarantees that there is one.
std::size_t ContentTreeBuilder::FreeSlot(quint64 hash) const
{
    const std::size_t mask = IndexSize() - 1;
    std::size_t slot = FirstSlot(hash);
    while (index_[slot] != 0)
        slot = (slot + 1) & mask;
    return slot;
}

// Returns the child's slot, or the empty one where it belongs. The bits above the slot count hold
// a part of the hash, so most other entries are rejected without reading their names.
std::size_t ContentTreeBuilder::FindSlot(NodeId parent, QStringView name, quint64 hash) const
{
    const std::size_t mask = IndexSize() - 1;
    const quint32 tag = TagOf(hash);
    const quint32 tagBits = ~quint32(IndexSize() - 1);
    for (std::size_t slot = FirstSlot(hash);; slot = (slot + 1) & mask) {
        const IndexSlot entry = index_[slot];
        if (entry == 0)
            return slot;
        const NodeId node = NodeOf(entry);
        if ((entry & tagBits) == tag && nodes_[node].parent == parent && Name(node) == name)
            return slot;
    }
}

// "a/b" adds or finds a, then b below it. Empty parts count as names: "a/" ends in a child with an
// empty name.
NodeId ContentTreeBuilder::AddPath(NodeId parent, QStringView path)
{
    const char16_t *units = path.utf16();
    const qsizetype size = path.size();
    NodeId node = parent;
    qsizetype depth = 0;
    bool created = false;
    for (qsizetype start = 0;; ++depth) {
        qsizetype end = start;
        while (end < size && units[end] != u'/')
            ++end;
        node = FindOrAddChild(node, QStringView(units + start, end - start), depth, created);
        if (end == size)
            return node;
        start = end + 1;
    }
}

// Paths that follow each other often share folders: after "a/b/c", the path "a/b/d" takes a and b
// from previousPath_ without hashing. Once a node is `created`, it has no children yet, so the
// rest of the path is added without looking for matches.
NodeId ContentTreeBuilder::FindOrAddChild(NodeId parent, QStringView name, qsizetype depth, bool &created)
{
    const bool remembered = depth < qsizetype(previousPath_.size());
    if (remembered && !created) {
        const NodeId previous = previousPath_[depth];
        if (nodes_[previous].parent == parent && Name(previous) == name)
            return previous;
    }
    const quint64 hash = Hash(parent, name);
    std::size_t slot = created ? FreeSlot(hash) : FindSlot(parent, name, hash);
    NodeId node = NodeOf(index_[slot]);
    // Zero marks an empty slot; the root is not in the index, so its number is free for this.
    if (node == RootNode) {
        created = true;
        if (nodes_.size() * 4 > IndexSize() * 3) { // a fuller index makes probes long
            // Growing moves the entries, so the slot found before is no longer valid.
            SetIndexSize(indexBits_ + 1);
            slot = FindSlot(parent, name, hash);
        }
        node = NodeId(nodes_.size());
        nodes_.push_back({parent, quint32(names_.size()), quint32(name.size())});
        names_.insert(names_.end(), name.utf16(), name.utf16() + name.size());
        childCounts_.push_back(0);
        ++childCounts_[parent];
        index_[slot] = TagOf(hash) | node;
    }
    if (remembered)
        previousPath_[depth] = node;
    else
        previousPath_.push_back(node);
    return node;
}

// Entries are rebuilt from the nodes, not copied, because both their slot and the split between
// hash bits and node number depend on the size. calloc's zeros make all slots empty.
void ContentTreeBuilder::SetIndexSize(int bits)
{
    indexBits_ = bits;
    index_.reset(static_cast<IndexSlot *>(std::calloc(IndexSize(), sizeof(IndexSlot))));
    if (!index_)
        throw std::bad_alloc();
    AskForHugePages(index_.get(), IndexSize() * sizeof(IndexSlot));
    const NodeId count = NodeId(nodes_.size());
    for (NodeId node = 1; node < count; ++node) {
        const quint64 hash = Hash(nodes_[node].parent, Name(node));
        index_[FreeSlot(hash)] = TagOf(hash) | node;
    }
}

ContentTree ContentTreeBuilder::Finish(const std::function<void()> &step) &&
{
    // The index and the remembered path are of no use from here on; freeing them first makes room
    // for the new arrays.
    index_.reset();
    previousPath_ = {};
    const auto stepDone = [&] {
        if (step)
            step();
    };
    const std::size_t count = nodes_.size();
    // The children of each node get one block of consecutive numbers, the blocks in the
    // builder's order of the parents. Memory is filled front to back, a page at a time between
    // steps, rather than cleared in one go.
    std::vector<NodeId> firstChild; // by builder number: the finished number of the first child
    ReserveLarge(firstChild, count);
    std::vector<NodeId> nextInBlock; // by builder number: the finished number of the next child
    ReserveLarge(nextInBlock, count);
    // Added in the order a, a/x, b, a/y, the nodes are 1 to 4. The root's block starts at 1 and
    // a's at 3, so they finish as a 1, b 2, a/x 3, a/y 4.
    NodeId blockStart = 1;
    for (std::size_t node = 0; node < count; ++node) {
        firstChild.push_back(blockStart);
        nextInBlock.push_back(blockStart);
        blockStart += childCounts_[node];
        stepDone();
    }
    // A parent is added before its children, so numbering the nodes in the builder's order
    // fills each block in the children's order.
    std::vector<NodeId> finished; // by builder number: the finished number
    ReserveLarge(finished, count);
    finished.push_back(RootNode);
    // By finished number: the builder number. Every place but the root's is written below;
    // left uncleared, its memory is taken a page at a time between steps.
    const auto builderNode = std::make_unique_for_overwrite<NodeId[]>(count);
    AskForHugePages(builderNode.get(), count * sizeof(NodeId));
    for (std::size_t node = 1; node < count; ++node) {
        const NodeId number = nextInBlock[nodes_[node].parent]++;
        finished.push_back(number);
        builderNode[number] = NodeId(node);
        stepDone();
    }
    nextInBlock = {};
    ContentTree tree;
    ReserveLarge(tree.nodes_, count);
    tree.nodes_[RootNode] = {NoNode, firstChild[RootNode], childCounts_[RootNode], 0, 0};
    for (std::size_t number = 1; number < count; ++number) {
        const NodeId node = builderNode[number];
        const Node &n = nodes_[node];
        tree.nodes_.push_back({finished[n.parent], firstChild[node], childCounts_[node], n.nameOffset, n.nameLength});
        stepDone();
    }
    // Names are moved unsorted; the offsets copied into the nodes still fit.
    tree.names_ = std::move(names_);
    nodes_ = {};
    childCounts_ = {};
    return tree;
}

// Reduces a selection to its topmost nodes in tree order, without duplicates. The numbers must
// belong to `tree`, as they index the flags directly.
std::vector<NodeId> ResolveSelection(const ContentTree &tree, std::vector<NodeId> selected)
{
    std::vector<bool> isSelected(std::size_t(tree.NodeCount()), false);
    for (NodeId node : selected)
        isSelected[node] = true;
    const auto belowAnotherSelected = [&](NodeId node) {
        // The walk includes the root, so a selected root removes all others.
        for (NodeId up = tree.Parent(node); up != NoNode; up = tree.Parent(up)) {
            if (isSelected[up])
                return true;
        }
        return false;
    };
    std::erase_if(selected, belowAnotherSelected);
    // Finished numbers aren't pre-order: in the example in Finish, a/x is 3 but comes before b,
    // which is 2. Sorting also brings duplicates together for std::unique.
    std::sort(selected.begin(), selected.end(), [&](NodeId a, NodeId b) { return tree.PreOrderLess(a, b); });
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

} // namespace zelq
