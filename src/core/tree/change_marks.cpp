#include "core/tree/change_marks.h"

namespace zelq {

ChangeMarks::ChangeMarks(const ContentTree &tree) : marks_(std::size_t(tree.NodeCount()), NoChange) {}

void ChangeMarks::MarkFile(const ContentTree &tree, NodeId node, ChangeMark change)
{
    quint8 &mark = marks_[node];
    if (!(mark & (NewFile | ChangedContent)))
        ++changedFiles_;
    mark |= change;
    // Stops at the first folder already marked: its ancestors are too.
    for (NodeId folder = tree.Parent(node); folder != RootNode && !(marks_[folder] & HoldsChanges);
         folder = tree.Parent(folder))
        marks_[folder] |= HoldsChanges;
}

} // namespace zelq
