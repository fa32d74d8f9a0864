#pragma once

class QLabel;
class QProgressBar;
class QString;

namespace zelq {

class TF_Details;

// The comparison that ends an unpack with comparison on: brings the new and changed files
// into UnpackDir (from CompDir in CompareMode, else from `temporaryFolder`, the folder this
// unpack wrote into, which is removed afterwards), with its progress on `progressLabel` and
// `progressBar`, its failures in one message box, and the result in `details`, or a message
// when nothing was new. The files are compared off the window thread, so the windows go on
// handling their events however large the files.
void RunCompareAndMerge(QLabel *progressLabel, QProgressBar *progressBar, TF_Details *details, bool keepBackups,
                        const QString &temporaryFolder);

} // namespace zelq
