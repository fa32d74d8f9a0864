#include "list_box_tools.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <vector>

#include "program_state.h"
#include "unpack_list.h"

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

QList<int> SelectedRows(const QListView *list)
{
    // From the selection's ranges: selectedRows() tests every row against every range, which
    // is quadratic in the number of separately selected entries.
    QList<int> rows;
    for (const QItemSelectionRange &range : list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QStringList SelectedEntries(const QListView *list)
{
    QStringList entries;
    for (int row : SelectedRows(list))
        entries.append(EntryAt(list, row));
    return entries;
}

void CopySelectionToClipboard(const QListView *list)
{
    const QStringList entries = SelectedEntries(list);
    if (!entries.isEmpty())
        QApplication::clipboard()->setText(ClipboardText(entries));
}

void MyHScroll(QListView *list)
{
    QPointer<QListView> guard(list);
    int widest = 0;
    QElapsedTimer sincePump;
    sincePump.start();
    const int last = list->model()->rowCount() - 1;
    for (int row = last; row >= 0; --row) {
        // Events are handled before the first entry and then every few milliseconds.
        if (row == last || sincePump.elapsed() >= 30) {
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

int EntryWidth(const QListView *list, const QString &entry)
{
    // The sum of the characters' advances, as the list draws a single line of text without
    // kerning; one table per font keeps measuring a long list cheap.
    static QString cachedFont;
    static std::vector<int> advances;
    const QFontMetrics metrics = list->fontMetrics();
    if (const QString key = list->font().key(); key != cachedFont) {
        cachedFont = key;
        advances.assign(0x10000, -1);
    }
    int width = 0;
    for (QChar c : entry) {
        if (c.isSurrogate())
            return metrics.horizontalAdvance(entry);
        int &advance = advances[c.unicode()];
        if (advance < 0)
            advance = metrics.horizontalAdvance(c);
        width += advance;
    }
    return width;
}

} // namespace zelq
