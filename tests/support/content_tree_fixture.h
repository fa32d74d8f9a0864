#pragma once

#include <QStringList>

#include "core/text/collation.h"
#include "core/tree/content_tree.h"
#include "core/tree/listing_loader.h"
#include "core/tree/listing_sort.h"
#include "test_doubles.h"

namespace zelq::test {

// A listing holding exactly these lines, empty ones included.
inline Listing ListingOf(const QStringList &lines)
{
    Listing listing;
    for (const QString &line : lines) {
        listing.lines.push_back({quint32(listing.text.size()), quint32(line.size())});
        listing.text += line;
    }
    return listing;
}

// The tree a load makes of these lines: sorted once, then built.
inline ContentTree TreeOf(const QStringList &lines)
{
    RecordingProgress observer;
    Listing listing = ListingOf(lines);
    SortListing(listing, observer);
    return BuildTree(std::move(listing), observer);
}

// Every node as its path from the top ("res/gui/a.xml"), in pre-order.
inline QStringList PreOrderPaths(const ContentTree &tree)
{
    QStringList paths;
    for (NodeId node = tree.First(); node != NoNode; node = tree.Next(node))
        paths.append(tree.PathParts(node).join(u'/'));
    return paths;
}

// The node at a path from the top, or NoNode.
inline NodeId NodeAtPath(const ContentTree &tree, const QString &path)
{
    for (NodeId node = tree.First(); node != NoNode; node = tree.Next(node)) {
        if (tree.PathParts(node).join(u'/') == path)
            return node;
    }
    return NoNode;
}

inline QString PathOf(const ContentTree &tree, NodeId node)
{
    return node == NoNode ? QStringLiteral("<none>") : tree.PathParts(node).join(u'/');
}

} // namespace zelq::test
