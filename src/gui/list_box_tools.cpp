#include "gui/list_box_tools.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/base/job_progress.h"
#include "core/unpack_list/unpack_list.h"
#include "gui/program_state.h"
#include "gui/unpack_list_model.h"

namespace zelq {

namespace {

const char *const kExtentProperty = "zelqHorizontalExtent";

int ExtentRangeMaximum(const QListView *list)
{
    return std::max(0, HorizontalExtent(list) - list->viewport()->width());
}

// The unpack list draws its folder entries bold.
bool DrawnBold(const QListView *list, const QString &entry)
{
    return qobject_cast<const UnpackListModel *>(list->model()) && UnpackListModel::IsFolderEntry(entry);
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

void MyHScroll(QListView *list, int &maxItemWidth)
{
    QPointer<QListView> guard(list);
    int widest = 0;
    // Events are handled before the first entry and then now and then.
    QApplication::processEvents();
    if (!guard)
        return;
    EventThrottle throttle([] { QApplication::processEvents(); });
    for (int row = list->model()->rowCount() - 1; row >= 0; --row) {
        if (throttle.Step()) {
            if (!guard)
                return;
            // Entries may have gone while events were handled.
            row = std::min(row, list->model()->rowCount() - 1);
            if (row < 0)
                break;
        }
        widest = std::max(widest, EntryWidth(list, EntryAt(list, row)));
    }
    maxItemWidth = std::min(maxItemWidth, widest);
    SetHorizontalExtent(list, maxItemWidth + 10);
}

void SetHorizontalExtent(QListView *list, int pixels)
{
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const QVariant previous = list->property(kExtentProperty);
    list->setProperty(kExtentProperty, pixels);
    QScrollBar *bar = list->horizontalScrollBar();
    if (!previous.isValid()) {
        // The view recomputes its range from its items at every layout; keep ours instead.
        QObject::connect(bar, &QScrollBar::rangeChanged, list, [list, bar](int, int maximum) {
            const int wanted = ExtentRangeMaximum(list);
            if (maximum != wanted)
                bar->setRange(0, wanted);
        });
    }
    // Rows span the extent (ListEntryDelegate): they are laid out again for a new one.
    if (previous.toInt() != pixels)
        list->doItemsLayout();
    bar->setRange(0, ExtentRangeMaximum(list));
}

int HorizontalExtent(const QListView *list) { return list->property(kExtentProperty).toInt(); }

QFont EntryFont(const QListView *list, const QString &entry)
{
    QFont font = list->font();
    font.setBold(DrawnBold(list, entry));
    return font;
}

int EntryWidth(const QListView *list, const QString &entry)
{
    // The sum of the characters' advances, as the lists draw a single line of text without
    // kerning. A table of advances per font (a list's regular and its bold one) keeps
    // measuring a long list cheap.
    struct AdvanceTable {
        QFont listFont;
        bool bold = false;
        std::vector<int> advances;
    };
    static AdvanceTable tables[2];
    static int replacedNext = 0;
    const bool bold = DrawnBold(list, entry);
    AdvanceTable *table = nullptr;
    for (AdvanceTable &candidate : tables) {
        if (!candidate.advances.empty() && candidate.bold == bold && candidate.listFont == list->font())
            table = &candidate;
    }
    if (!table) {
        table = &tables[replacedNext];
        replacedNext = 1 - replacedNext;
        *table = {list->font(), bold, std::vector<int>(0x10000, -1)};
    }
    std::optional<QFontMetrics> metrics;
    const auto measure = [&](const auto &text) {
        if (!metrics)
            metrics.emplace(EntryFont(list, entry));
        return metrics->horizontalAdvance(text);
    };
    int width = 0;
    for (QChar c : entry) {
        if (c.isSurrogate())
            return measure(entry);
        int &advance = table->advances[c.unicode()];
        if (advance < 0)
            advance = measure(c);
        width += advance;
    }
    return width;
}

QString EntryHint(const QModelIndex &index, bool cutByEdge)
{
    if (!index.isValid())
        return {};
    QStringList lines;
    if (cutByEdge)
        lines.append(index.data(Qt::DisplayRole).toString());
    if (const QString own = index.data(Qt::ToolTipRole).toString(); !own.isEmpty())
        lines.append(own);
    return lines.join(u'\n');
}

void ShowEntryHint(QAbstractItemView *view, const QHelpEvent &request, const QString &hint)
{
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(request.globalPos(), hint, view);
}

} // namespace zelq
