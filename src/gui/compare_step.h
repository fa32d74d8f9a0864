#pragma once

class QLabel;
class QProgressBar;

namespace zelq {

class TF_Details;

// The comparison that ends an unpack with comparison on: brings the new and changed files
// into UnpackDir (from CompDir in CompareMode, else from the temporary tree UnpackDir/tmp,
// which is removed afterwards), with its progress on `progressLabel` and `progressBar`,
// failures in message boxes, and the result in `details`, or a message when nothing was new.
void RunCompareAndMerge(QLabel *progressLabel, QProgressBar *progressBar, TF_Details *details, bool keepBackups);

} // namespace zelq
