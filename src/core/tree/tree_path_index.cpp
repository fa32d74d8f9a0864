/*
 * Resolves slash-separated paths to nodes through one hash table over the whole tree, filled in
 * the constructor. Each lookup starts at `top_` and goes down part by part, with ForEachChild
 * giving the children that match apart from ASCII case. The exact lookup then keeps the child with
 * the same spelling, while the other follows all candidates at once. The tree is held by reference
 * and must outlive the index; nodes added to it later are not found.
 */
#include "core/tree/tree_path_index.h"

#include <algorithm>
#include <bit>

#include "common/ascii_case.h"

namespace zelq {

namespace {

bool SameIgnoringAsciiCase(QStringView a, QStringView b)
{
    return EqualsIgnoringAsciiCase(std::u16string_view(a.utf16(), std::size_t(a.size())),
                                   std::u16string_view(b.utf16(), std::size_t(b.size())));
}

quint64 Hash(NodeId parent, QStringView name)
{
    // FNV-1a over the folded name, started from the parent.
    quint64 hash = 0xcbf29ce484222325ull ^ (quint64(parent) * 0x9E3779B97F4A7C15ull);
    for (const QChar c : name)
        hash = (hash ^ FoldAscii(c.unicode())) * 0x100000001b3ull;
    // A product's low bits depend only on the low bits of its factors, and FirstSlot uses just the
    // low bits, so higher bits are mixed back in.
    return hash ^ (hash >> 29);
}

// Calls `visit` with each part of `path`, split at '/' as the tree was built.
template <typename Visit>
void ForEachPart(QStringView path, Visit &&visit)
{
    // An empty path still gives one empty part, and "a//b" gives "a", "" and "b".
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = path.indexOf(u'/', start);
        if (slash < 0) {
            visit(path.sliced(start));
            return;
        }
        visit(path.sliced(start, slash - start));
        start = slash + 1;
    }
}

} // namespace

TreePathIndex::TreePathIndex(const ContentTree &tree) : tree_(tree)
{
    const auto stored = std::size_t(tree.NodeCount() - 1);
    // At most half the slots are taken, so every probe reaches a free one and ends: 20 stored
    // nodes give 64 slots.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(stored * 2, 16));
    slots_.assign(size, RootNode);
    mask_ = size - 1;
    for (NodeId node = 1; node < NodeId(tree.NodeCount()); ++node) {
        std::size_t slot = FirstSlot(Hash(tree.Parent(node), tree.Name(node)));
        while (slots_[slot] != RootNode)
            slot = (slot + 1) & mask_;
        slots_[slot] = node;
    }
    for (qsizetype row = 0; row < tree.ChildCount(RootNode); ++row) {
        if (tree.Name(tree.Child(RootNode, row)) == u"res") {
            top_ = tree.Child(RootNode, row);
            break;
        }
    }
}

template <typename Visit>
void TreePathIndex::ForEachChild(NodeId parent, QStringView name, Visit &&visit) const
{
    for (std::size_t slot = FirstSlot(Hash(parent, name)); slots_[slot] != RootNode; slot = (slot + 1) & mask_) {
        const NodeId node = slots_[slot];
        // Other nodes can lie on the same run of slots, so parent and name are both checked.
        if (tree_.Parent(node) == parent && SameIgnoringAsciiCase(tree_.Name(node), name))
            visit(node);
    }
}

NodeId TreePathIndex::FindExact(QStringView path) const
{
    NodeId node = top_;
    ForEachPart(path, [&](QStringView part) {
        // A missing part leaves NoNode, and the parts after it are passed over, since ForEachPart
        // has no early stop.
        if (node == NoNode)
            return;
        const NodeId parent = node;
        node = NoNode;
        ForEachChild(parent, part, [&](NodeId child) {
            if (tree_.Name(child) == part)
                node = child;
        });
    });
    return node;
}

std::vector<NodeId> TreePathIndex::FindIgnoringAsciiCase(QStringView path) const
{
    std::vector<NodeId> nodes;
    if (top_ == NoNode)
        return nodes;
    nodes.push_back(top_);
    if (path.isEmpty())
        return nodes;
    std::vector<NodeId> next;
    ForEachPart(path, [&](QStringView part) {
        next.clear();
        // With siblings "Data" and "data" both stay candidates, and the next part is looked for
        // below each.
        for (const NodeId parent : nodes)
            ForEachChild(parent, part, [&](NodeId child) { next.push_back(child); });
        nodes.swap(next);
    });
    return nodes;
}

} // namespace zelq
