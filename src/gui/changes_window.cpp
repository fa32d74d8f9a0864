/*
 * Shows one comparison of package contents as a table with a summary line, and gives the same
 * comparison out as a text report. TF_Changes owns the difference and ChangesModel just points at
 * it, so each replacement has to be followed by Set, which resets the table. SetDifference and
 * Localize both call Set and then ShowSummary, which keeps rows, headings and summary in step.
 * Requests to add files to the list or to clear the changes leave as signals.
 */
#include "gui/changes_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>

#include "core/base/atomic_file.h"
#include "core/changes/change_report.h"
#include "core/text/interface_texts.h"
#include "gui/user_prompts.h"
#include "gui/window_look.h"
#include "gui/window_placement.h"
#include "ui_changes_window.h"

namespace zelq {

// The changed files as three columns: the change, the size in bytes and the path. Rows are
// made on demand from the difference.
class ChangesModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Keeps the pointer, not a copy, so the difference must outlive its use here. Names and
    // headings are looked up once per call, which is why a change of language needs another Set.
    void Set(const SnapshotDifference *difference, int language)
    {
        beginResetModel();
        difference_ = difference;
        for (FileChange change : {FileChange::New, FileChange::Changed, FileChange::Removed})
            names_[int(change)] = ChangeName(change, language);
        headers_ = {InterfaceText(TextId::ChangesColumnChange, language),
                    InterfaceText(TextId::ChangesColumnSize, language),
                    InterfaceText(TextId::ChangesColumnPath, language)};
        endResetModel();
    }

    // A valid parent is a cell, and cells of a table have no children, so with three files the
    // root has 3 rows and a cell has 0.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !difference_ ? 0 : int(difference_->files.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !difference_)
            return {};
        // The row is not checked against the list; this relies on the model being reset whenever
        // the difference changes.
        const ChangedFile &file = difference_->files[std::size_t(index.row())];
        // Sizes are aligned right so that their digits line up.
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return names_[int(file.change)];
        case 1:
            return QString::number(file.size);
        default:
            return ShownPath(file.path);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The headings are empty until the first Set, and the test against their count covers a
        // view that asks before then.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
            return {};
        return headers_[section];
    }

private:
    const SnapshotDifference *difference_ = nullptr;
    // Indexed by the value of FileChange, so New, Changed and Removed must lie within 0 to 2; a
    // further kind would need a larger array.
    QString names_[3];
    QStringList headers_;
};

namespace {

constexpr int kChangeColumnWidth = 90;
constexpr int kSizeColumnWidth = 90;

} // namespace

TF_Changes::TF_Changes(QWidget *owner) : QWidget(owner), ui(new Ui::TF_Changes), model_(new ChangesModel(this))
{
    ui->setupUi(this);
    ApplyWindowLook(this, Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->LV_Changes->setModel(model_);
    // The path column takes the width left over by the two fixed ones: in a view 600 wide, 600 -
    // 90 - 90 = 420.
    ui->LV_Changes->header()->setStretchLastSection(true);
    // columnCount is 3 even without a difference, so the widths can be set before the first Set.
    ui->LV_Changes->setColumnWidth(0, kChangeColumnWidth);
    ui->LV_Changes->setColumnWidth(1, kSizeColumnWidth);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->Btn_Copy, &QPushButton::clicked, this, &TF_Changes::Btn_CopyClick);
    connect(ui->Btn_Save, &QPushButton::clicked, this, &TF_Changes::Btn_SaveClick);
    // These two buttons change nothing in the window itself; its content is replaced through
    // SetDifference.
    connect(ui->Btn_AddChanged, &QPushButton::clicked, this, &TF_Changes::AddChangedRequested);
    connect(ui->Btn_Clear, &QPushButton::clicked, this, &TF_Changes::ClearRequested);
    model_->Set(&difference_, language_);
}

TF_Changes::~TF_Changes() { delete ui; }

void TF_Changes::SetDifference(SnapshotDifference difference, QDateTime found)
{
    // No events are handled between this move and Set, so the view cannot ask for rows of the old
    // list in the new one.
    difference_ = std::move(difference);
    found_ = std::move(found);
    model_->Set(&difference_, language_);
    ShowSummary();
}

void TF_Changes::ShowWindow()
{
    // Without an owner there is nothing to centre on, and the window system chooses the place.
    if (!shownBefore_ && parentWidget())
        CentreOn(this, parentWidget()->geometry());
    shownBefore_ = true;
    show();
    // show() does nothing for a window that is already visible, so these calls bring it forward
    // from behind others.
    raise();
    activateWindow();
}

void TF_Changes::Localize(int languageIndex)
{
    // Kept because later summaries, copies and saved reports use it too.
    language_ = languageIndex;
    const auto text = [languageIndex](TextId id) { return InterfaceText(id, languageIndex); };
    setWindowTitle(text(TextId::ChangesCaption));
    ui->Btn_AddChanged->setText(text(TextId::ChangesAddToList));
    ui->Btn_AddChanged->setToolTip(text(TextId::ChangesAddToListHint));
    ui->Btn_Clear->setText(text(TextId::ChangesClear));
    ui->Btn_Clear->setToolTip(text(TextId::ChangesClearHint));
    ui->Btn_Copy->setText(text(TextId::ChangesCopy));
    ui->Btn_Save->setText(text(TextId::ChangesSave));
    model_->Set(&difference_, language_);
    ShowSummary();
}

void TF_Changes::ShowSummary()
{
    QString summary = ChangeSummary(difference_, language_);
    if (found_.isValid()) {
        // The time is converted to the user's zone: 22:30 UTC reads 00:30 of the next day at
        // UTC+2.
        const QString when = found_.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        summary += InterfaceText(TextId::ChangesFoundAt, language_).arg(when);
    }
    ui->L_Summary->setText(summary);
    // With no differences there is nothing to forget.
    ui->Btn_Clear->setEnabled(!difference_.IsEmpty());
}

void TF_Changes::Btn_CopyClick() { QApplication::clipboard()->setText(ChangeReportText(difference_, language_)); }

void TF_Changes::Btn_SaveClick()
{
    const QString suggested = QDir::home().filePath(QStringLiteral("changes.txt"));
    const QString path = Prompts().PickSaveFile(this, InterfaceText(TextId::ChangesSaveCaption, language_), suggested);
    // An empty path means that no file was chosen, so nothing is written.
    if (path.isEmpty())
        return;
    // The leading mark lets text editors recognise UTF-8 where they would otherwise assume a local
    // code page.
    const QByteArray text = QByteArrayLiteral("\xEF\xBB\xBF") + ChangeReportText(difference_, language_).toUtf8();
    if (const Result<> written = WriteFileAtomicallyThroughLink(path, text); !written.Ok())
        Prompts().ShowMessage(this, written.Error());
}

} // namespace zelq
