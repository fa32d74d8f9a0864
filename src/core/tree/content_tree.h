#pragma once

#include <QStringList>
#include <QStringView>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace zelq {

// A node of the content tree, by number. Numbers are valid for one ContentTree only.
using NodeId = quint32;
// The invisible root: the parent of the top-level nodes. It has no name.
inline constexpr NodeId RootNode = 0;
// "No node": what a search returns when it finds nothing.
inline constexpr NodeId NoNode = 0xFFFFFFFFu;

// The tree of the packed content: one node per path part below the invisible root. Each node
// keeps its own part, its Name; a node with children is a folder. Children keep the order in
// which they were added. A finished tree never changes; ContentTreeBuilder makes one.
//
// The children of a node have consecutive numbers in their order, so a node's row and the
// child at a row are found at once, and stepping through the tree in pre-order needs no search.
class ContentTree {
public:
    // An empty tree: the invisible root alone.
    ContentTree();

    // Number of nodes, the invisible root included.
    qsizetype NodeCount() const { return qsizetype(nodes_.size()); }
    // True when there is no top-level node.
    bool IsEmpty() const { return nodes_[RootNode].childCount == 0; }

    QStringView Name(NodeId node) const
    {
        const Node &n = nodes_[node];
        return QStringView(names_.data() + n.nameOffset, qsizetype(n.nameLength));
    }
    // The parent; RootNode for a top-level node, NoNode for the root itself.
    NodeId Parent(NodeId node) const { return nodes_[node].parent; }
    qsizetype ChildCount(NodeId node) const { return nodes_[node].childCount; }
    bool HasChildren(NodeId node) const { return nodes_[node].childCount > 0; }
    // The child at `row` (0 ≤ row < ChildCount(parent)).
    NodeId Child(NodeId parent, qsizetype row) const { return nodes_[parent].firstChild + NodeId(row); }
    // The node's position among its siblings; 0 for the root.
    qsizetype Row(NodeId node) const;
    // The names from the top-level node down to `node` itself; empty for the root.
    QStringList PathParts(NodeId node) const;
    // Number of ancestors below the root: 0 for the root, 1 for a top-level node.
    int Depth(NodeId node) const;

    // Pre-order over all nodes, collapsed or not: a node, then each child with its whole
    // subtree, then the next sibling. The root comes before every node but is not part of the
    // order: First() is the first top-level node, Next(RootNode) == First(). NoNode when the
    // tree is empty or after the last node.
    NodeId First() const { return Next(RootNode); }
    NodeId Next(NodeId node) const;
    // The last node in pre-order: the last top-level node, followed down by last children.
    NodeId Last() const;
    // True when `a` comes before `b` in pre-order.
    bool PreOrderLess(NodeId a, NodeId b) const;

private:
    friend class ContentTreeBuilder;
    struct Node {
        NodeId parent;
        NodeId firstChild;
        quint32 childCount;
        quint32 nameOffset;
        quint32 nameLength;
    };
    std::vector<Node> nodes_;
    std::vector<char16_t> names_; // every node's name, one after another
};

// Grows a content tree path by path and hands it over finished. Node numbers given out by the
// builder are its own; the finished tree numbers its nodes afresh.
//
// A part is looked up among the children by exact name through a hash over (parent, name),
// and first against the node the previous path had at the same depth: sorted paths mostly
// repeat their predecessor's folders. Both give the same node as a walk over the siblings
// would, since a parent never has two children of one name. Below a node made for the same
// path nothing is looked up: a new node has no children yet.
class ContentTreeBuilder {
public:
    // `maxNodes` is the most nodes the tree will get: the index is made big enough for them at
    // once, so that it never has to grow in one long step (a wrong figure costs only time).
    // Both figures only reserve room; memory is touched only as the tree grows.
    explicit ContentTreeBuilder(qsizetype maxNodes = 0, qsizetype expectedNameUnits = 0);

    // Splits `path` at every '/' (n slashes give n + 1 parts, empty parts included; nothing
    // else separates and nothing is trimmed) and walks down from `parent`, appending a new
    // last child for each part that has no node yet. Returns the node of the last part.
    NodeId AddPath(NodeId parent, QStringView path);

    // Hands over the tree built so far; the builder is spent afterwards. `step` is called for
    // each node renumbered, so that a caller can handle window events meanwhile.
    ContentTree Finish(const std::function<void()> &step = {}) &&;

private:
    struct Node {
        NodeId parent;
        quint32 nameOffset;
        quint32 nameLength;
    };
    // A place in the index: a node's number in the low `indexBits_` bits (every node number is
    // below the index's size, which is kept over 4/3 of the node count) and bits of its hash
    // above them, which spare most visits to the node. The root is never in the index, so a
    // zero marks a free place: a fresh index is all zero and costs no memory until places are
    // taken.
    using IndexSlot = quint32;
    struct FreeMemory {
        void operator()(IndexSlot *memory) const { std::free(memory); }
    };
    QStringView Name(NodeId node) const;
    // `created` tells that `parent` was made for the current path, and is set when a node is made.
    NodeId FindOrAddChild(NodeId parent, QStringView name, qsizetype depth, bool &created);
    static quint64 Hash(NodeId parent, QStringView name);
    // The first free slot for a node of this hash, for a node known to be new.
    std::size_t FreeSlot(quint64 hash) const;
    // The slot holding the child, or the free slot where it would go.
    std::size_t FindSlot(NodeId parent, QStringView name, quint64 hash) const;
    std::size_t FirstSlot(quint64 hash) const { return std::size_t(hash >> (64 - indexBits_)); }
    std::size_t IndexSize() const { return std::size_t(1) << indexBits_; }
    // The hash bits kept beside a node number, in their place in a slot.
    quint32 TagOf(quint64 hash) const { return quint32(quint64(quint32(hash)) << indexBits_); }
    NodeId NodeOf(IndexSlot slot) const { return slot & quint32(IndexSize() - 1); }
    void SetIndexSize(int bits);

    std::vector<Node> nodes_;
    std::vector<quint32> childCounts_;
    std::vector<char16_t> names_;
    std::unique_ptr<IndexSlot[], FreeMemory> index_; // open addressing over (parent, name)
    int indexBits_ = 0;
    std::vector<NodeId> previousPath_; // the nodes of the previous AddPath, by depth
};

// The resolved selection in tree order: `selected` sorted in pre-order without duplicates,
// leaving out every node that lies below another selected node. Collapsed nodes count like
// all others.
std::vector<NodeId> ResolveSelection(const ContentTree &tree, std::vector<NodeId> selected);

} // namespace zelq
