/*
 * Shows a sorted list of files in a window of its own and lets the user open, copy or remove its
 * entries. ShowEntries() refills the list and measures the scroll width, which
 * DeleteSelectedEntries() hands on after a removal. The window filters the events of the list and
 * its viewport, so that eventFilter() passes key presses and double clicks to the handlers before
 * the list sees them.
 */
#include "gui/brx_detail.h"

#include <QKeyEvent>

#include <algorithm>

#include "core/text/collation.h"
#include "gui/list_box_tools.h"
#include "gui/list_entry_delegate.h"
#include "gui/program_state.h"
#include "gui/user_prompts.h"
#include "gui/window_look.h"
#include "gui/window_placement.h"
#include "platform/system_services.h"
#include "ui_brx_detail.h"

namespace zelq {

namespace {

constexpr int kRowHeight = 13;

// Keeps the list in the user locale's order that ignores letter case.
class DetailsItem final : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // sortItems() orders the items through this operator, as does the list while sorting is
    // enabled.
    bool operator<(const QListWidgetItem &other) const override { return Collation::Compare(text(), other.text()) < 0; }
};

} // namespace

TF_Details::TF_Details(QWidget *owner) : QWidget(owner), ui(new Ui::TF_Details)
{
    ui->setupUi(this);
    ApplyWindowLook(this, Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                              | Qt::WindowStaysOnTopHint);
    ui->LB_Details->setItemDelegate(new ListEntryDelegate(kRowHeight, ui->LB_Details));
    SetHorizontalExtent(ui->LB_Details, 0);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TF_Details::Btn_OKClick);
    // Key presses reach the list itself but mouse events its viewport, so both need the filter.
    ui->LB_Details->installEventFilter(this);
    ui->LB_Details->viewport()->installEventFilter(this);
}

TF_Details::~TF_Details() { delete ui; }

void TF_Details::ShowEntries(const QStringList &entries)
{
    QListWidget *list = ui->LB_Details;
    // Sorting once after filling is much quicker than sorting every entry in on its own.
    list->setSortingEnabled(false);
    list->clear();
    for (const QString &entry : entries)
        list->addItem(new DetailsItem(entry));
    list->sortItems();
    list->setSortingEnabled(true);
    // Each comparison's list scrolls over its own widest entry; deleting lowers that from here.
    maxItemWidth_ = 0;
    for (const QString &entry : entries)
        maxItemWidth_ = std::max(maxItemWidth_, EntryWidth(list, entry));
    SetHorizontalExtent(list, maxItemWidth_ + 10);

    if (!shownBefore_ && parentWidget())
        CentreOn(this, parentWidget()->geometry());
    shownBefore_ = true;
    show();
    raise();
    activateWindow();
}

void TF_Details::Btn_OKClick() { close(); }

void TF_Details::LB_DetailsDblClick()
{
    const QListWidgetItem *current = ui->LB_Details->currentItem();
    if (!current)
        return;
    // Directory and entry are joined as they stand, so one of them has to bring the separator.
    if (const Result<> revealed = SystemFileManager().RevealFile(UnpackDir + current->text()); !revealed.Ok())
        Prompts().ShowMessage(this, revealed.Error());
}

// Delete and Ctrl+A return false, so the list still gets these keys after the work done here. Only
// Ctrl+C is held back, even with nothing selected.
bool TF_Details::LB_DetailsKeyDown(const QKeyEvent &event)
{
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    if (event.key() == Qt::Key_Delete) {
        DeleteSelectedEntries();
    } else if (ctrl && event.key() == Qt::Key_A) {
        ui->LB_Details->selectAll();
    } else if (ctrl && event.key() == Qt::Key_C) {
        if (!ui->LB_Details->selectedItems().isEmpty())
            CopySelectionToClipboard(ui->LB_Details);
        // The list's own copy would put only the current entry on the clipboard.
        return true;
    }
    return false;
}

void TF_Details::DeleteSelectedEntries()
{
    QListWidget *list = ui->LB_Details;
    // Stops a repaint for every removed row; updates must be turned on again below or the list
    // stays frozen.
    list->setUpdatesEnabled(false);
    // Deleting an item also takes it out of its list. selectedItems() returned a separate list, so
    // the loop isn't disturbed. The files themselves stay.
    qDeleteAll(list->selectedItems());
    MyHScroll(list, maxItemWidth_);
    list->setUpdatesEnabled(true);
}

bool TF_Details::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LB_Details && event->type() == QEvent::KeyPress)
        return LB_DetailsKeyDown(static_cast<const QKeyEvent &>(*event));
    // The double click still goes on to the list afterwards, unlike a held back key.
    if (watched == ui->LB_Details->viewport() && event->type() == QEvent::MouseButtonDblClick)
        LB_DetailsDblClick();
    return QWidget::eventFilter(watched, event);
}

} // namespace zelq
