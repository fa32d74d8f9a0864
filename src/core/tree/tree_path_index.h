#pragma once

#include <QStringView>

#include <memory>
#include <vector>

#include "core/tree/content_tree.h"

namespace zelq {

// Finds the nodes of a content tree by the unpacker's paths: relative to the top-level node
// "res", with '/' between the parts. Names are looked up in a hash over (parent, name with
// the letters A-Z folded), so that the unpacker's own comparison (A-Z in either case) and the
// exact one both take one step per part, whatever the number of siblings.
class TreePathIndex {
public:
    explicit TreePathIndex(const ContentTree &tree);
    TreePathIndex(const TreePathIndex &) = delete;
    TreePathIndex &operator=(const TreePathIndex &) = delete;

    // The top-level node "res", or NoNode for an empty tree.
    NodeId Top() const { return top_; }
    // The node whose path is exactly `path` (letter case counts), or NoNode.
    NodeId FindExact(QStringView path) const;
    // Every node whose path equals `path` with the letters A-Z in either case, as the
    // unpacker matches a filter's folder or file; the empty path gives the top-level node.
    std::vector<NodeId> FindIgnoringAsciiCase(QStringView path) const;

private:
    // The children of `parent` whose name equals `name`, A-Z in either case.
    template <typename Visit>
    void ForEachChild(NodeId parent, QStringView name, Visit &&visit) const;
    std::size_t FirstSlot(quint64 hash) const { return std::size_t(hash) & mask_; }

    const ContentTree &tree_;
    NodeId top_ = NoNode;
    std::vector<NodeId> slots_; // open addressing; RootNode, which is never stored, marks a free slot
    std::size_t mask_ = 0;
};

} // namespace zelq
