#include "list_box_tools.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

#include "program_state.h"

namespace zelq {

namespace {

const char *const kExtentProperty = "zelqHorizontalExtent";

int ExtentRangeMaximum(const QListView *list)
{
    const int extent = list->property(kExtentProperty).toInt();
    return std::max(0, extent - list->viewport()->width());
}

QString EntryAt(const QListView *list, int row)
{
    return list->model()->index(row, 0).data(Qt::DisplayRole).toString();
}

} // namespace

QStringList SelectedEntries(const QListView *list)
{
    QModelIndexList selected = list->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList entries;
    entries.reserve(selected.size());
    for (const QModelIndex &index : selected)
        entries.append(index.data(Qt::DisplayRole).toString());
    return entries;
}

void CopySelectionToClipboard(const QListView *list)
{
    const QStringList entries = SelectedEntries(list);
    if (entries.isEmpty())
        return;
    QString text;
    for (const QString &entry : entries)
        text += entry + u'\r';
    QApplication::clipboard()->setText(text);
}

void MyHScroll(QListView *list)
{
    QPointer<QListView> guard(list);
    int widest = 0;
    QElapsedTimer sincePump;
    sincePump.start();
    for (int row = list->model()->rowCount() - 1; row >= 0; --row) {
        if (sincePump.elapsed() >= 30) {
            QApplication::processEvents();
            sincePump.restart();
            if (!guard)
                return;
            // Entries may have gone while events were handled.
            row = std::min(row, list->model()->rowCount() - 1);
            if (row < 0)
                break;
        }
        widest = std::max(widest, EntryWidth(list, EntryAt(list, row)));
    }
    MaxItemWidth = std::min(MaxItemWidth, widest);
    SetHorizontalExtent(list, MaxItemWidth + 10);
}

void SetHorizontalExtent(QListView *list, int pixels)
{
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const bool firstTime = !list->property(kExtentProperty).isValid();
    list->setProperty(kExtentProperty, pixels);
    QScrollBar *bar = list->horizontalScrollBar();
    if (firstTime) {
        // The view recomputes its range from its items at every layout; keep ours instead.
        QObject::connect(bar, &QScrollBar::rangeChanged, list, [list, bar](int, int maximum) {
            const int wanted = ExtentRangeMaximum(list);
            if (maximum != wanted)
                bar->setRange(0, wanted);
        });
    }
    bar->setRange(0, ExtentRangeMaximum(list));
}

int EntryWidth(const QListView *list, const QString &entry) { return list->fontMetrics().horizontalAdvance(entry); }

} // namespace zelq
