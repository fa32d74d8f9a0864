#pragma once

#include <QStringList>
#include <QWidget>

class QKeyEvent;

namespace Ui {
class TF_Details;
}

namespace zelq {

// The new files window: what the last comparison moved or copied into the output directory.
// It is hidden, never destroyed, when closed.
class TF_Details : public QWidget {
    Q_OBJECT
public:
    explicit TF_Details(QWidget *owner);
    ~TF_Details() override;

    // Replaces the list by `entries` (relative paths) and shows the window without blocking
    // its owner: centred over the owner the first time, where the user left it later on.
    void ShowEntries(const QStringList &entries);

    void Btn_OKClick();
    // Shows the current entry's file, below the output directory of this moment, in the file
    // manager.
    void LB_DetailsDblClick();
    // Delete, Ctrl+A and Ctrl+C. Returns true when the list must not handle the key itself.
    bool LB_DetailsKeyDown(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TF_Details *ui;

    void DeleteSelectedEntries();

    bool shownBefore_ = false;
    // The width the list's horizontal scroll range is based on: its widest entry when filled,
    // lowered by deletions. The unpack list's MaxItemWidth is not this list's business.
    int maxItemWidth_ = 0;
};

} // namespace zelq
