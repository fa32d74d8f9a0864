#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTreeView>

#include <vector>

#include "core/tree/content_tree.h"

namespace zelq {

class ContentTreeModel;

// The content tree control VT: a tree view over a ContentTreeModel, with several nodes
// selectable at once, no editing, double-click toggling a folder, drags (copy) towards the
// unpack list, tree lines and buttons, and no header.
//
// Names are never elided: the tree scrolls horizontally over the widest row drawn so far (rows
// are measured as they are drawn, never all at once: a tree holds millions of nodes), and a
// name that the box's edge cuts shows whole in its hint, as in the list boxes. A new tree starts
// narrow again.
//
// Typed characters search over all nodes, collapsed ones too, from the last hit on, with the
// comparison of IncrementalSearch; the typed text is forgotten after 1,000 ms without a key.
// A hit becomes the focused and only selected node, revealed without centring.
//
// A folder that gets the focus from the keyboard (arrow keys, Page Up/Down, type-ahead)
// expands. A mouse click leaves it as it is, so a double-click still toggles it.
//
// The search box's hit is shown by a highlight: the node is drawn as selected without being in
// the selection. Any change of the focused node removes the highlight.
//
// How the main window drives it:
//   Start-up:       ui->VT->ShowModel(&contents_.Model()), the model of its LoadedContents.
//   Load contents:  LoadJob(inputs, runner, window, progress, contents_.Model()).Run();
//                   when it ends with TreeReplaced, contents_.TakeLoad(job.TakeSnapshot(), PackDir).
//   Search box:     const NodeId found = search_.FindNext(ui->VT->Tree(), text);
//                   found != NoNode: ui->VT->ShowSearchHit(found); otherwise the
//                   end-of-search message.
//   ">>" and drops: ui->VT->SelectedNodes(), and for each node Tree().PathParts(node) and
//                   Tree().HasChildren(node).
//   Drag over:      accept when the drag's source is the tree, whatever its data.
//   Clicks:         MouseReleased, once the click has changed the selection: VTClick.
class ContentTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ContentTreeView(QWidget *parent = nullptr);

    // Shows `model`, which the view does not own. A view is given its model once, before
    // anything else is asked of it; should the model go first, the view shows nothing (Qt's
    // empty model) and must be asked nothing more.
    void ShowModel(ContentTreeModel *model);
    // The model the view shows; load trees into it (see LoadContentTree).
    ContentTreeModel *Model() const { return model_; }
    const ContentTree &Tree() const;

    // The selected nodes resolved: in tree order, without nodes below another selected node.
    std::vector<NodeId> SelectedNodes() const;

    // Expands the node's collapsed ancestors and scrolls it into view without centring it.
    void RevealNode(NodeId node);
    // A search-box hit: clears the selection, makes `node` the focused node (not selected),
    // reveals it and highlights it.
    void ShowSearchHit(NodeId node);
    // Draws `node` like a selected node; NoNode for none. Only one node is highlighted.
    void SetHighlightedNode(NodeId node);
    NodeId HighlightedNode() const { return highlighted_; }

    // The colour of a node's text by its change mark (ChangeMark bits); invalid for no mark.
    static QColor MarkColour(quint8 mark);
    // Shows only the branches that hold changes, or the whole tree; keeps the focused node in
    // view where it is still shown.
    void ShowOnlyChanged(bool onlyChanged);
    // What the tree says in place of rows when it shows only changes and there are none.
    void SetNoChangesNote(const QString &note);
    // The note the tree shows now; empty while it shows rows or the whole tree.
    QString ShownNote() const;

    // The hint for the point of the tree (viewport coordinates): the whole name when the box's
    // edge cuts it, then its change mark's hint; empty for none.
    QString HintAt(const QPoint &point) const;
    // Rows span the widest drawn row; like a list box, becoming current scrolls only vertically.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // How long typed characters add up to one search text.
    static constexpr qint64 TypeAheadTimeoutMs = 1000;
    void keyboardSearch(const QString &search) override;
    // Whether a character typed now adds to the last search text rather than starting anew.
    bool TypingGoesOn() const { return sinceLastKey_.isValid() && !sinceLastKey_.hasExpired(TypeAheadTimeoutMs); }

Q_SIGNALS:
    // A mouse button was let go over the tree, after the click has changed the selection.
    void MouseReleased();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void ForgetSearches();
    void ForgetWidths();
    // The right end of the row's text in content coordinates (scrolling aside).
    int RowEnd(const QModelIndex &index) const;
    // Makes the column as wide as the widest row drawn, at least as wide as the box.
    void ApplyWidth();

    ContentTreeModel *model_ = nullptr;
    NodeId highlighted_ = NoNode;
    bool handlingKey_ = false;
    QString typed_;
    QElapsedTimer sinceLastKey_;
    int widestRow_ = 0;
    // The widest row of the paint under way; drawRow is const, paintEvent takes it over.
    mutable int widestDrawn_ = 0;
    QString noChangesNote_;
};

} // namespace zelq
