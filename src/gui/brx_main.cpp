#include "brx_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include "brx_detail.h"
#include "brx_settings.h"
#include "interface_texts.h"
#include "process_runner.h"
#include "program_state.h"
#include "system_error.h"
#include "user_prompts.h"
#include "version_resource.h"
#include "window_look.h"

namespace zelq {

TF_Main::TF_Main(const QString &executablePath, QWidget *parent)
    : QWidget(parent), ui(new Ui::TF_Main), executablePath_(executablePath)
{
    ui->setupUi(this);
    ApplyWindowLook(this, Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    PopupMenu1 = new QMenu(this);
    MenuItem0 = PopupMenu1->addAction(QStringLiteral("... and compare with alternative folder"));

    connect(ui->Btn_GetContents, &QPushButton::clicked, this, [this] { Btn_GetContentsClick(ui->Btn_GetContents); });
    connect(ui->Btn_Unpack, &QPushButton::clicked, this, [this] { Btn_UnpackClick(ui->Btn_Unpack); });
    connect(ui->Btn_Unpack, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ui->Btn_Unpack->mapToGlobal(at)); });
    connect(ui->Btn_Settings, &QPushButton::clicked, this, &TF_Main::Btn_SettingsClick);
    connect(ui->Btn_Cancel, &QPushButton::clicked, this, &TF_Main::Btn_CancelClick);

    qApp->installEventFilter(this);
}

TF_Main::~TF_Main()
{
    FormDestroy();
    delete ui;
}

bool TF_Main::FormCreate()
{
    Starting = true;
    F_Settings = new TF_Settings(this);
    F_Details = new TF_Details(this);
    connect(F_Settings, &TF_Settings::LanguageChosen, this, &TF_Main::Localization);
    connect(F_Settings, &TF_Settings::CompareOptionChanged, MenuItem0, &QAction::setEnabled);

    paths_ = ProgramPaths::ForExecutable(executablePath_);
    F_Settings->GetSettings(paths_);
    MenuItem0->setEnabled(F_Settings->ui->Chb_CheckCRC->isChecked());
    F_Settings->CB_LangChange();
    setWindowTitle(windowTitle() + QStringLiteral(" v.") + VersionResource::FileVersion(executablePath_) + QStringLiteral(" by Morvane"));

    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    show();

    const QString unpackerMissing = MissingPathError(paths_.UnpackerExe);
    if (!unpackerMissing.isEmpty()) {
        Prompts().ShowMessage(this, unpackerMissing + u' ' + paths_.UnpackerExe);
        Starting = false;
        return false;
    }

    ChooseDirectories();
    if (F_Settings->ui->Chb_AutoTree->isChecked())
        Btn_GetContentsClick(this);
    UpdateUnpackButton(ui->LB_Unpack);
    Starting = false;
    return true;
}

void TF_Main::ChooseDirectories()
{
    if (F_Settings->ui->Chb_UserPath->isChecked()) {
        PackDir = F_Settings->ui->LEdit_PackPath->text();
        UnpackDir = F_Settings->ui->LEdit_UnpackPath->text();
    } else {
        PackDir = paths_.DefaultPackDir;
        UnpackDir = paths_.DefaultUnpackDir;
    }
}

void TF_Main::SetBusy(QObject *sender, bool enable)
{
    Busy = !enable;
    for (QObject *child : children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control && control != ui->Panel_Progress && !control->isWindow())
            control->setEnabled(enable);
    }

    const bool unpacking = sender && sender->objectName() == u"Btn_Unpack";
    ui->Lbl_Progress->setAlignment(unpacking ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    ui->Lbl_Progress->setText(unpacking ? sUnpacking : sBuildingTree);

    if (enable) {
        UpdateUnpackButton(ui->LB_Unpack);
        VTClick();
    }
    ui->Btn_AddUserPath->setEnabled(enable);
    ui->Lbl_Progress->setEnabled(!enable);
    ui->Btn_Cancel->setEnabled(!enable);
    ui->Panel_Progress->setVisible(!enable);
    ui->PBar1->setValue(0);
}

void TF_Main::UpdateUnpackButton(QListWidget *list) { ui->Btn_Unpack->setEnabled(list->count() > 0); }

void TF_Main::VTClick()
{
    const QItemSelectionModel *selection = ui->VT->selectionModel();
    ui->Btn_AddToList->setEnabled(selection && selection->hasSelection());
    ui->LEdit_Search->setEnabled(ui->Btn_AddToList->isEnabled());
}

void TF_Main::Localization() { ApplyProgramTexts(F_Settings->ui->CB_Lang->currentIndex()); }

void TF_Main::Btn_GetContentsClick(QObject *) {}

void TF_Main::Btn_UnpackClick(QObject *) {}

void TF_Main::Btn_SettingsClick()
{
    if (F_Settings->isVisible()) {
        F_Settings->raise();
        F_Settings->activateWindow();
        return;
    }
    F_Settings->setWindowModality(Qt::ApplicationModal);
    F_Settings->move(geometry().center() - F_Settings->rect().center());
    F_Settings->show();
}

void TF_Main::Btn_CancelClick() { CancelRequested = true; }

void TF_Main::MyShellEx(const QString &executeFile, const QStringList &arguments, ShowState show)
{
    if (const auto failure = Services().RunAndWait(executeFile, arguments, show))
        Prompts().ShowMessage(this, *failure);
}

bool TF_Main::IsKeyPreviewTarget(QObject *watched) const
{
    // A key event travels from the focus widget up to its parents; it is looked at once, where
    // it starts.
    QWidget *focus = QApplication::focusWidget();
    return watched == (focus ? static_cast<QObject *>(focus) : static_cast<const QObject *>(this))
           && (!focus || focus->window() == this);
}

bool TF_Main::IsDragSurface(QObject *watched) const
{
    return watched == ui->L_ContentTree || watched == ui->L_UnpackList || watched == ui->L_Search
           || watched == ui->Panel_Progress;
}

bool TF_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && IsKeyPreviewTarget(watched))
        FormKeyDown(static_cast<const QKeyEvent &>(*event));
    else if (event->type() == QEvent::MouseButtonPress && IsDragSurface(watched))
        FormMouseDown();
    return false;
}

void TF_Main::FormKeyDown(const QKeyEvent &event)
{
    if (!event.modifiers().testFlag(Qt::ControlModifier))
        return;
    const int key = event.key();
    if (Busy) {
        if (key == Qt::Key_C && ui->Btn_Cancel->isEnabled())
            Btn_CancelClick();
        return;
    }
    if (key == Qt::Key_S && ui->Btn_GetContents->isEnabled())
        Btn_GetContentsClick(this);
    else if (key == Qt::Key_U && ui->Btn_Unpack->isEnabled())
        Btn_UnpackClick(this);
    else if (key == Qt::Key_X)
        close();
}

void TF_Main::mousePressEvent(QMouseEvent *) { FormMouseDown(); }

void TF_Main::FormMouseDown()
{
    if (QWindow *window = windowHandle())
        window->startSystemMove();
}

void TF_Main::closeEvent(QCloseEvent *event)
{
    if (Busy) {
        // A job waits for a child: it stops waiting and starts nothing more.
        QuitRequested = true;
        CancelRequested = true;
        ProcessRunner::InterruptWaits();
    }
    event->accept();
}

void TF_Main::FormDestroy()
{
    ui->LB_Unpack->clear();
    ui->VT->setModel(nullptr);
}

} // namespace zelq
