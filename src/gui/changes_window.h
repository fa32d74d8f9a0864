#pragma once

#include <QDateTime>
#include <QWidget>

#include "core/changes/snapshot_difference.h"

namespace Ui {
class TF_Changes;
}

namespace zelq {

class ChangesModel;

// The "what changed" window: the files that were new, changed or removed when the packages last
// changed, each with its size, and when that was found; the whole report goes to the clipboard
// or into a text file, one button asks the main window to put the new and changed files into
// the unpack list and another to forget the changes. Paths show as every packed path does
// ("res\gui\a.png"). It is hidden, never destroyed, when closed, and does not block its owner.
class TF_Changes : public QWidget {
    Q_OBJECT
public:
    explicit TF_Changes(QWidget *owner);
    ~TF_Changes() override;

    // Shows `difference`, found at `found` (invalid: no time to tell), in place of what the
    // window showed; the window stays as it is.
    void SetDifference(SnapshotDifference difference, QDateTime found);
    const SnapshotDifference &Difference() const { return difference_; }
    // Shows the window: centred over its owner the first time, where the user left it later.
    void ShowWindow();
    void Localize(int languageIndex);

    void Btn_CopyClick();
    // Asks where to save the report and writes it there (UTF-8 with a byte-order mark).
    void Btn_SaveClick();

Q_SIGNALS:
    // The button that puts the new and changed files into the unpack list.
    void AddChangedRequested();
    // The button that forgets the changes shown.
    void ClearRequested();

private:
    void ShowSummary();

    Ui::TF_Changes *ui;
    ChangesModel *model_;
    SnapshotDifference difference_;
    QDateTime found_;
    int language_ = 1;
    bool shownBefore_ = false;
};

} // namespace zelq
