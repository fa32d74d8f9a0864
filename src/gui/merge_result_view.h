#pragma once

class QWidget;

namespace zelq {

class TF_Details;
struct MergeResult;

// What the comparison that ends an unpack shows: its failures in one message box, with the
// folder that keeps what could not be put in place, then its new files in `details`, or a
// message when nothing was new.
void ShowMergeResult(QWidget *window, TF_Details *details, const MergeResult &result);

} // namespace zelq
