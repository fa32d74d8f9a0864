#pragma once

#include <QtGlobal>

#include <vector>

#include "core/tree/content_tree.h"

namespace zelq {

// How a node of the content tree changed since the baseline; a node can hold several bits
// (a file listed as both a file and a folder).
enum ChangeMark : quint8 {
    NoChange = 0,
    NewFile = 1,        // a file that the baseline did not have
    ChangedContent = 2, // a file whose size or CRC-32 differs from the baseline's
    HoldsChanges = 4,   // a folder with a new or changed file somewhere below it
};

// One mark per node of a ContentTree. Removed files have no node, so they mark nothing.
class ChangeMarks {
public:
    ChangeMarks() = default;
    // No change yet for any node of `tree`.
    explicit ChangeMarks(const ContentTree &tree);

    // Marks the file `node` as `change` (NewFile or ChangedContent) and every folder above it
    // as holding changes.
    void MarkFile(const ContentTree &tree, NodeId node, ChangeMark change);

    // NoChange for nodes it does not know.
    quint8 Of(NodeId node) const { return node < marks_.size() ? marks_[node] : quint8(NoChange); }
    // No new or changed file at all.
    bool IsEmpty() const { return changedFiles_ == 0; }
    // How many nodes are marked new or changed files.
    qsizetype ChangedFileCount() const { return changedFiles_; }

private:
    std::vector<quint8> marks_;
    qsizetype changedFiles_ = 0;
};

} // namespace zelq
