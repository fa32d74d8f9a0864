#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

#include "core/tree/content_tree.h"

namespace zelq {

// The search box's search: the first node after `start` in pre-order (all nodes, collapsed
// ones too) whose name contains `text`, the letters A-Z matching a-z and nothing else folded.
// A start at RootNode or at the last node begins with the first node; otherwise the search
// begins with the node after `start` and ends at the last node, without wrapping around.
// An empty text is contained in no name. NoNode when nothing matches.
NodeId FindNextMatch(const ContentTree &tree, NodeId start, QStringView text);

// The search box's searches one after another: each finds the next match after the last hit
// (FindNextMatch); when none is left the search is done, and the next one starts at the top.
class SearchCursor {
public:
    // The next match of `text`, which the cursor then stays at; NoNode when the search is
    // done, the cursor back at the top.
    NodeId FindNext(const ContentTree &tree, QStringView text);
    // The next search starts at the top: the tree was replaced.
    void Restart() { lastHit_ = RootNode; }

private:
    NodeId lastHit_ = RootNode; // RootNode: the top
};

// The type-ahead comparison of node names with the text typed so far. m is the shorter of the
// two lengths in characters; the first m characters of each text are taken in the ANSI code
// page and compared byte by byte, stopping early at a NUL byte, with a-z folded to A-Z and
// every other byte exact. They match when they agree: "gu" typed matches "gui", and a node
// named "gu" matches "gui" typed. Whole characters are compared whatever the code page: with
// UTF-8 as the 8-bit encoding one typed Cyrillic letter compares both of its bytes.
//
// The typed text is converted once, and a name whose compared beginning is plain ASCII needs
// no conversion at all.
class IncrementalSearch {
public:
    explicit IncrementalSearch(QStringView searchText);
    bool Matches(QStringView nodeName) const;

private:
    QString text_;
    std::vector<QByteArray> typedBeginnings_; // [k]: the first k typed characters, converted
    bool ansiKeepsAscii_;                     // the ANSI code page encodes ASCII as itself
};

// Type-ahead over all nodes in pre-order: the first node from `from` on (`from` itself only
// when `includeFrom`) that `search` matches, wrapping around to the first node once. A
// `from` of RootNode or NoNode starts at the first node. NoNode when nothing matches.
NodeId FindIncrementalMatch(const ContentTree &tree, NodeId from, bool includeFrom, const IncrementalSearch &search);

} // namespace zelq
