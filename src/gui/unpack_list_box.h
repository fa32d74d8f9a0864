#pragma once

#include <QListView>

#include "gui/unpack_list_model.h"

namespace zelq {

// The unpack list LB_Unpack: entries drawn one per 16-pixel row from the row's corner, each in
// full up to the horizontal scroll extent, folder entries bold; a hint with the whole text of an
// entry too wide for the box and, once contents are loaded, what the entry extracts of them
// (entries that extract nothing are greyed); drops accepted only from the content tree.
//
// Its own keys: Delete removes the selected entries, Ctrl+A selects all, Ctrl+C copies the
// selection and Ctrl+V pastes the clipboard's lines. Shift and Alt held with them change nothing.
class UnpackListBox : public QListView {
    Q_OBJECT
public:
    explicit UnpackListBox(QWidget *parent = nullptr);

    UnpackListModel &Entries() { return model_; }
    // The only widget whose drags the list accepts.
    void SetDragSource(const QWidget *source) { dragSource_ = source; }
    bool AcceptsDragFrom(const QObject *source) const { return dragSource_ && source == dragSource_; }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // The hint for the point of the list (viewport coordinates); empty for none.
    QString HintAt(const QPoint &point) const;

    // Merges `additions` into the entries: sorted, without duplicates (MergeSorted).
    void MergeEntries(const QStringList &additions);
    // Merges the clipboard's lines into the entries; nothing when it holds no text.
    void PasteClipboardToList();
    // Removes the selected entries and narrows the horizontal extent to the widest left.
    void RemoveSelectedEntries();

Q_SIGNALS:
    // Entries went or came by the list's own keys or by a merge; `rebuilt` when the whole list
    // was merged and sorted anew.
    void EntriesChanged(bool rebuilt);
    void DroppedFromSource();
    void DoubleClicked();

protected:
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    UnpackListModel model_;
    const QWidget *dragSource_ = nullptr;
};

} // namespace zelq
