#include "list_box_tools.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>

#include "program_state.h"

namespace zelq {

namespace {

constexpr char kExtentProperty[] = "zelqHorizontalExtent";

void ApplyHorizontalExtent(QListWidget *list)
{
    const int extent = list->property(kExtentProperty).toInt();
    const int maximum = qMax(0, extent - list->viewport()->width());
    QScrollBar *bar = list->horizontalScrollBar();
    if (bar->minimum() != 0 || bar->maximum() != maximum)
        bar->setRange(0, maximum);
}

} // namespace

void CopySelectionToClipboard(QListWidget *list)
{
    QString text;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        if (item->isSelected())
            text += item->text() + u'\r';
    }
    QGuiApplication::clipboard()->setText(text);
}

void MyHScroll(QListWidget *list)
{
    const QPointer<QListWidget> alive(list);
    int widest = 0;
    for (int row = list->count() - 1; row >= 0; --row) {
        QCoreApplication::processEvents();
        if (!alive)
            return;
        // Handlers that ran meanwhile may have removed entries.
        row = qMin(row, list->count() - 1);
        if (row < 0)
            break;
        widest = qMax(widest, QFontMetrics(list->font()).horizontalAdvance(list->item(row)->text()));
    }
    if (widest < MaxItemWidth)
        MaxItemWidth = widest;
    SetHorizontalExtent(list, MaxItemWidth + 10);
}

void SetHorizontalExtent(QListWidget *list, int extent)
{
    const bool kept = list->property(kExtentProperty).isValid();
    list->setProperty(kExtentProperty, extent);
    // The list recomputes its range from its entries whenever it lays them out.
    if (!kept)
        QObject::connect(list->horizontalScrollBar(), &QScrollBar::rangeChanged, list,
                         [list] { ApplyHorizontalExtent(list); });
    ApplyHorizontalExtent(list);
}

} // namespace zelq
