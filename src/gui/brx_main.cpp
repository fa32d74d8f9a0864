/*
 * Runs the main window: it fills the content tree by a listing job, turns selected nodes into
 * unpack list entries and hands these to an unpack job. The constructor wires the controls;
 * FormCreate() then makes the child windows, reads the settings, picks the directories and may
 * start listing and unpacking by itself. Both jobs run inside the handler that starts them and
 * reach the window through MainJobWindow, which switches busy mode. Cancel and closing act on a
 * running job through shared flags and the system runner. After a load ShowChanges() brings the
 * controls in line with contents_.
 */
#include "gui/brx_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>

#include <utility>

#include "core/base/step_trace.h"
#include "core/base/system_error.h"
#include "core/jobs/load_job.h"
#include "core/jobs/unpack_job.h"
#include "core/merge/leftover_folders.h"
#include "core/merge/temporary_names.h"
#include "core/text/interface_texts.h"
#include "gui/brx_detail.h"
#include "gui/brx_settings.h"
#include "gui/changes_window.h"
#include "gui/list_box_tools.h"
#include "gui/merge_result_view.h"
#include "gui/program_state.h"
#include "gui/progress_panel.h"
#include "gui/qt_translation.h"
#include "gui/user_prompts.h"
#include "gui/window_look.h"
#include "gui/window_mover.h"
#include "gui/window_placement.h"
#include "platform/system_services.h"
#include "platform/version_resource.h"
#include "ui_brx_main.h"

namespace zelq {

namespace {

// Ctrl+`key` as a shortcut of the window of `owner`: it acts while that window is the active
// one and `owner` is shown and enabled. Shift and Alt held as well change nothing.
QShortcut *CtrlShortcut(Qt::Key key, QWidget *owner)
{
    // Each combination has to be listed, as a key sequence matches its exact modifiers: for Key_S
    // these are Ctrl+S, Ctrl+Shift+S, Ctrl+Alt+S and Ctrl+Shift+Alt+S.
    QList<QKeySequence> keys;
    for (const Qt::KeyboardModifiers also :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::ShiftModifier | Qt::AltModifier})
        keys.append(QKeySequence(QKeyCombination(also | Qt::ControlModifier, key)));
    auto *shortcut = new QShortcut(owner);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    return shortcut;
}

} // namespace

// contents_ is built from ownFiles_, so ownFiles_ has to be declared before it: members are
// initialised in the order of their declaration.
TF_Main::TF_Main(const QString &executablePath, QWidget *parent)
    : QWidget(parent), ui(new Ui::TF_Main), executablePath_(executablePath),
      ownFiles_(PlaceOwnFiles(executablePath, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))),
      contents_(ownFiles_.paths.FilesBase)
{
    ui->setupUi(this);
    ui->VT->ShowModel(&contents_.Model());
    ApplyWindowLook(this, Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    PopupMenu1 = new QMenu(this);
    MenuItem0 = PopupMenu1->addAction(QStringLiteral("... and compare with alternative folder"));

    // The button passes itself as the sender, because SetBusy() chooses the progress line by the
    // sender's name.
    connect(ui->Btn_GetContents, &QPushButton::clicked, this, [this] { Btn_GetContentsClick(ui->Btn_GetContents); });
    connect(ui->Btn_Unpack, &QPushButton::clicked, this, [this] { Btn_UnpackClick(ui->Btn_Unpack); });
    // The position comes in the button's own coordinates, while popup() wants screen coordinates.
    connect(ui->Btn_Unpack, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(ui->Btn_Unpack->mapToGlobal(at)); });
    connect(ui->Btn_Settings, &QPushButton::clicked, this, &TF_Main::Btn_SettingsClick);
    connect(ui->Btn_Cancel, &QPushButton::clicked, this, &TF_Main::Btn_CancelClick);
    connect(ui->Btn_AddUserPath, &QPushButton::clicked, this, &TF_Main::Btn_AddUserPathClick);
    connect(MenuItem0, &QAction::triggered, this, &TF_Main::MenuItem0Click);
    connect(ui->LB_Unpack, &UnpackListBox::EntriesChanged, this, &TF_Main::LB_UnpackEntriesChanged);
    connect(ui->LB_Unpack, &UnpackListBox::DoubleClicked, this, &TF_Main::LB_UnpackDblClick);
    connect(ui->LEdit_Search, &QLineEdit::returnPressed, this, &TF_Main::LEdit_SearchKeyDown);
    connect(ui->Btn_AddToList, &QPushButton::clicked, this, &TF_Main::AddSelectionToList);
    // A drop from the tree adds the tree's selection, just as the button does; the drop itself
    // carries no entries to this handler.
    connect(ui->LB_Unpack, &UnpackListBox::DroppedFromSource, this, &TF_Main::AddSelectionToList);
    ui->LB_Unpack->SetDragSource(ui->VT);
    connect(ui->VT, &ContentTreeView::MouseReleased, this, &TF_Main::VTClick);
    connect(ui->Chb_OnlyChanged, &QCheckBox::clicked, this, &TF_Main::Chb_OnlyChangedClick);
    connect(ui->Btn_Changes, &QPushButton::clicked, this, &TF_Main::Btn_ChangesClick);
    WindowMover::MoveByDragging(this, {this, ui->L_ContentTree, ui->L_UnpackList, ui->L_Search, ui->Panel_Progress});
    AddShortcuts();
}

TF_Main::~TF_Main()
{
    // FormDestroy() works on the controls, so it must run before `ui` goes. contents_, whose model
    // the tree view shows, is destroyed only after this body.
    FormDestroy();
    delete ui;
}

// The second stage of the start, with Starting set for as long as it lasts. Returns false when the
// unpacker is missing; the directories are then not chosen and no job is started.
bool TF_Main::FormCreate()
{
    Starting = true;
    // The three windows are children of this one, so Qt deletes them with it. They are made and
    // connected before the settings are read, so that a signal sent during the reading finds its
    // receiver.
    F_Settings = new TF_Settings(this);
    F_Details = new TF_Details(this);
    F_Changes = new TF_Changes(this);
    connect(F_Changes, &TF_Changes::AddChangedRequested, this, &TF_Main::AddChangedFilesToList);
    connect(F_Changes, &TF_Changes::ClearRequested, this, &TF_Main::ClearChanges);
    connect(F_Settings, &TF_Settings::LanguageChosen, this, &TF_Main::Localization);
    connect(F_Settings, &TF_Settings::CompareOptionChanged, MenuItem0, &QAction::setEnabled);

    paths_ = ownFiles_.paths;
    rememberedList_ = RememberedList(paths_.UnpackListFile);
    F_Settings->GetSettings(paths_);
    // The connection above reports later changes only, so the menu item takes the option's present
    // value here.
    MenuItem0->setEnabled(F_Settings->Options().checkCRC);
    F_Settings->CB_LangChange();
    setWindowTitle(windowTitle() + QStringLiteral(" v.") + VersionResource::FileVersion(executablePath_)
                   + QStringLiteral(" by Morvane"));

    if (const QScreen *screen = this->screen())
        CentreOn(this, screen->availableGeometry());
    // Shown before the first message, so that the messages below have a visible owner.
    show();
    if (ownFiles_.firstUse)
        Prompts().ShowMessage(this, InterfaceText(TextId::OwnFilesMoved, F_Settings->Options().language)
                                        .arg(paths_.AppDir, ownFiles_.dataFolder));

    if (const Result<> unpacker = CheckExists(paths_.UnpackerExe); !unpacker.Ok()) {
        Prompts().ShowMessage(this, unpacker.Error());
        Starting = false;
        return false;
    }

    // Must come before the cleaning up and the listing below, which take their folders from
    // PackDir and UnpackDir.
    const JobDirectories directories = ChooseDirectories(F_Settings->Options(), paths_);
    PackDir = directories.packDir;
    UnpackDir = directories.unpackDir;
    // What a run that was stopped left behind goes now, in the background.
    RemoveLeftoverTemporaryFolders(UnpackDir);
    // The call returns only when the listing has ended, so the list is restored, and perhaps
    // unpacked, after the tree is in place.
    if (F_Settings->Options().autoTree)
        Btn_GetContentsClick(this);
    // The window was closed during the listing: the program ends, nothing further starts.
    if (!QuitRequested)
        RestoreUnpackList();
    // RestoreUnpackList() may have been skipped or have found nothing, so the button is set to
    // match the list in either case.
    UpdateUnpackButton(ui->LB_Unpack);
    Starting = false;
    return true;
}

// Switches between idle (`enable` true) and busy. The progress panel and its Cancel button work
// the opposite way to the other controls. `sender` may be null.
void TF_Main::SetBusy(QObject *sender, bool enable)
{
    Busy = !enable;
    for (QObject *child : children()) {
        auto *control = qobject_cast<QWidget *>(child);
        // Child windows such as the settings are QObject children too, but keep their state; the
        // loop reaches direct children only.
        if (control && control != ui->Panel_Progress && !control->isWindow())
            control->setEnabled(enable);
    }

    const bool unpacking = sender && sender->objectName() == u"Btn_Unpack";
    ui->Lbl_Progress->setAlignment(unpacking ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    ui->Lbl_Progress->setText(unpacking ? sUnpacking : sBuildingTree);

    // The loop has enabled everything, so the controls that depend on the list or the selection
    // are now set by their own rules. Done earlier, this would be undone by the loop.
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

void TF_Main::UpdateUnpackButton(const QListView *list) { ui->Btn_Unpack->setEnabled(list->model()->rowCount() > 0); }

// Adding and searching are both possible only with a selection in the tree. Also called wherever
// the selection may have been lost without a click. A view without a selection model counts as
// having no selection.
void TF_Main::VTClick()
{
    const QItemSelectionModel *selection = ui->VT->selectionModel();
    ui->Btn_AddToList->setEnabled(selection && selection->hasSelection());
    ui->LEdit_Search->setEnabled(ui->Btn_AddToList->isEnabled());
}

// Sets all texts of this window and its child windows in the chosen language; it can run again at
// each change of language.
void TF_Main::Localization()
{
    const int language = F_Settings->Options().language;
    const auto text = [language](TextId id) { return InterfaceText(id, language); };
    ApplyProgramTexts(language);

    ui->Btn_GetContents->setText(text(TextId::MainGetContents));
    ui->Btn_AddToList->setToolTip(text(TextId::MainAddToListHint));
    ui->Btn_Unpack->setText(text(TextId::MainUnpack));
    ui->Btn_Unpack->setToolTip(text(TextId::MainUnpackHint));
    ui->Btn_Cancel->setText(text(TextId::MainCancel));
    ui->Btn_Settings->setText(text(TextId::MainSettings));
    ui->L_Search->setText(text(TextId::MainSearchLabel));
    ui->L_UnpackList->setText(text(TextId::MainUnpackListLabel));
    ui->L_ContentTree->setText(text(TextId::MainContentTreeLabel));
    MenuItem0->setText(text(TextId::MainCompareMenuItem));
    // The heading labels size themselves to their text.
    for (QLabel *label : {ui->L_ContentTree, ui->L_UnpackList, ui->L_Search})
        label->adjustSize();
    ui->Btn_AddUserPath->setToolTip(sAddPathCaption);

    ApplyQtTranslation(language);
    F_Settings->Localize(language);
    // The caption is taken from the button, so the button's text must have been set before.
    F_Settings->setWindowTitle(ui->Btn_Settings->text());
    F_Details->setWindowTitle(text(TextId::DetailsCaption));
    LocalizeChanges(language);
}

void TF_Main::LocalizeChanges(int language)
{
    const auto text = [language](TextId id) { return InterfaceText(id, language); };
    ui->Chb_OnlyChanged->setText(text(TextId::MainOnlyChanged));
    ui->Chb_OnlyChanged->setToolTip(text(TextId::MainOnlyChangedHint));
    ui->Btn_Changes->setText(text(TextId::MainChanges));
    ui->Btn_Changes->setToolTip(text(TextId::MainChangesHint));
    // They sit at the right ends of the tree's and the list's headings, as wide as their texts,
    // which leaves the headings all the room there is.
    for (auto [control, column] : {std::pair<QWidget *, QWidget *>{ui->Chb_OnlyChanged, ui->VT},
                                   std::pair<QWidget *, QWidget *>{ui->Btn_Changes, ui->LB_Unpack}}) {
        // Measured after the texts were set, as the width depends on the language.
        const int width = control->sizeHint().width();
        // QRect::right() is the last column inside, hence the + 1: a column at 10 with width 200
        // has right() 209, and a control 60 wide goes to 150 and covers 150 to 209.
        control->setGeometry(column->geometry().right() + 1 - width, control->y(), width, control->height());
    }
    contents_.Model().SetMarkTexts({text(TextId::MarkNew), text(TextId::MarkChanged), text(TextId::MarkHoldsChanges),
                                    text(TextId::MarkNewHint), text(TextId::MarkChangedHint),
                                    text(TextId::MarkHoldsChangesHint)});
    ui->VT->SetNoChangesNote(text(TextId::MainNoChangesNote));
    ui->VT->viewport()->update();
    F_Changes->Localize(language);
}

// The main window's side of its jobs: busy mode, messages, the comparison's results.
class TF_Main::MainJobWindow final : public UnpackWindow {
public:
    // `sender`: what started the job, for busy mode's progress line.
    MainJobWindow(TF_Main &main, QObject *sender, Qt::Alignment progressAlignment)
        : main_(main), sender_(sender), progressAlignment_(progressAlignment)
    {
    }

    void ShowMessage(const QString &text) override { Prompts().ShowMessage(&main_, text); }
    void EnterBusy() override
    {
        // Cleared on entering and on leaving, so that a Cancel meant for one job doesn't stop the
        // next.
        CancelRequested = false;
        main_.SetBusy(sender_, false);
        // Must follow SetBusy(), which sets the alignment by the sender's name: an unpack started
        // by the menu or a key has the window as its sender and would be centred.
        main_.ui->Lbl_Progress->setAlignment(progressAlignment_);
    }
    void LeaveBusy() override
    {
        CancelRequested = false;
        // Leaving busy mode empties the bar; entering it for the next job enables Cancel again.
        main_.SetBusy(sender_, true);
    }
    // From here on the job can't be cancelled, by Ctrl+C neither, as that shortcut needs the
    // button enabled.
    void ComparisonBegins() override { main_.ui->Btn_Cancel->setEnabled(false); }
    void ShowMergeResult(const MergeResult &result) override
    {
        // Qualified, because the method's own name hides the free function inside the class.
        zelq::ShowMergeResult(&main_, main_.F_Details, result);
        TraceStep("merge-shown");
    }

private:
    TF_Main &main_;
    QObject *sender_;
    Qt::Alignment progressAlignment_;
};

void TF_Main::Btn_GetContentsClick(QObject *sender)
{
    // `side` and `progress` live on the stack: Run() returns only when the job has ended, so they
    // outlast it.
    MainJobWindow side(*this, sender, Qt::AlignCenter);
    ProgressPanel progress(ui->PBar1, ui->Lbl_Progress);
    LoadJob job({paths_.UnpackerExe, PackDir, UnpackDir, paths_.ContentsFile, paths_.ListingScript}, SystemRunner(),
                side, progress, contents_.Model());
    // After any other end the search position, the comparison and the controls stay as they were.
    if (job.Run() == LoadEnd::TreeReplaced) {
        // Node ids belong to the tree they came from, so a position in the old tree means nothing
        // in the new one.
        search_.Restart();
        // The result is looked at only after ShowChanges(), so that the window follows the new
        // tree even when there is an error to report.
        const Result<> kept = contents_.TakeLoad(job.TakeSnapshot(), PackDir);
        ShowChanges();
        if (!kept.Ok())
            Prompts().ShowMessage(this, kept.Error());
    }
    TraceStep("load-shown");
}

void TF_Main::AddSelectionToList()
{
    ui->Btn_AddToList->setEnabled(false);
    const ContentTree &tree = ui->VT->Tree();
    QStringList additions;
    for (NodeId node : ui->VT->SelectedNodes())
        additions.append(MakeListPath(tree.PathParts(node), tree.HasChildren(node)));
    MergeIntoList(additions);
    ui->Btn_AddToList->setEnabled(true);
}

// Only the additions are measured, as MaxItemWidth already covers what was there. With 300 so far,
// an addition of 220 leaves it at 300 and the scroll range at 310.
void TF_Main::MergeIntoList(const QStringList &additions)
{
    UnpackListBox *list = ui->LB_Unpack;
    int widest = 0;
    for (const QString &addition : additions)
        widest = std::max(widest, EntryWidth(list, addition));
    list->MergeEntries(additions);
    MaxItemWidth = std::max(MaxItemWidth, widest);
    SetHorizontalExtent(list, MaxItemWidth + 10);
}

void TF_Main::ShowChanges()
{
    const bool compared = contents_.Compared();
    ui->Chb_OnlyChanged->setVisible(compared);
    ui->Btn_Changes->setVisible(compared);
    // A box still ticked from the last tree applies to the new one as well. Without a comparison
    // the box is hidden, so it is unticked too, or a filter would be marked that nobody can see.
    if (compared && ui->Chb_OnlyChanged->isChecked())
        ui->VT->ShowOnlyChanged(true);
    else
        ui->Chb_OnlyChanged->setChecked(false);
    F_Changes->SetDifference(contents_.Difference(), contents_.DifferenceFound());
    if (!compared)
        F_Changes->close();
    // The list gets the tree and the snapshot anew after each load, so that it works from the same
    // contents as the window.
    ui->LB_Unpack->Entries().SetContents(&contents_.Tree(), contents_.Snapshot());
}

// Connected to clicked(), which setChecked() doesn't send, so unticking the box in ShowChanges()
// doesn't lead here.
void TF_Main::Chb_OnlyChangedClick()
{
    ui->VT->ShowOnlyChanged(ui->Chb_OnlyChanged->isChecked());
    // The tree shown afresh has no selection.
    VTClick();
}

void TF_Main::Btn_ChangesClick() { F_Changes->ShowWindow(); }

void TF_Main::AddChangedFilesToList() { MergeIntoList(contents_.ChangedFilesList()); }

void TF_Main::ClearChanges()
{
    // The message belongs to the changes window, where the request came from. The difference is
    // shown afresh below whether clearing worked or not.
    if (const Result<> cleared = contents_.ClearChanges(); !cleared.Ok())
        Prompts().ShowMessage(F_Changes, cleared.Error());
    F_Changes->SetDifference(contents_.Difference(), contents_.DifferenceFound());
    // The tree shown afresh has no selection.
    VTClick();
}

// Each Enter asks search_ for the next hit, so the object is kept between presses. With an empty
// tree Enter does nothing, not even report that the search is done.
void TF_Main::LEdit_SearchKeyDown()
{
    const ContentTree &tree = ui->VT->Tree();
    if (tree.IsEmpty())
        return;
    const NodeId found = search_.FindNext(tree, ui->LEdit_Search->text());
    if (found == NoNode) {
        Prompts().ShowMessage(this, sSearchDone);
        return;
    }
    ui->VT->ShowSearchHit(found);
}

void TF_Main::MenuItem0Click()
{
    // Must be set before the call, since UnpackInputsNow() reads it there; it is cleared again
    // once the job has run.
    CompareMode = true;
    Btn_UnpackClick(this);
}

// Collects what an unpack needs at the moment it starts: the entries, the folders and the options
// as they stand then.
UnpackInputs TF_Main::UnpackInputsNow() const
{
    UnpackInputs inputs;
    inputs.entries = ui->LB_Unpack->Entries().Entries();
    inputs.unpackerExe = paths_.UnpackerExe;
    inputs.packDir = PackDir;
    inputs.unpackDir = UnpackDir;
    inputs.compDir = CompDir;
    inputs.alternativeFolder = CompareMode;
    const ProgramOptions options = F_Settings->Options();
    inputs.checkCrc = options.checkCRC;
    inputs.keepBackups = options.backupFiles;
    inputs.openFolder = options.openFolder;
    return inputs;
}

void TF_Main::Btn_UnpackClick(QObject *sender)
{
    if (ui->LB_Unpack->Entries().rowCount() == 0)
        return;
    // Saved before the run, so that the list is kept even when the unpack is cancelled or the
    // window closed.
    if (F_Settings->Options().saveChoice)
        SaveUnpackList();
    MainJobWindow side(*this, sender, Qt::AlignLeft | Qt::AlignVCenter);
    ProgressPanel progress(ui->PBar1, ui->Lbl_Progress);
    UnpackJob(UnpackInputsNow(), SystemRunner(), SystemFileManager(), side, progress).Run();
    // However the job ended, the next one is no comparison with the other folder unless asked.
    CompareMode = false;
}

void TF_Main::Btn_AddUserPathClick()
{
    const QString typed = Prompts().AskText(this, sAddPathCaption, sAddPathPrompt, QString());
    // An empty answer adds nothing. "res/gui" is added as "res\gui".
    if (!typed.isEmpty())
        ui->LB_Unpack->Entries().Append(TypedEntry(typed));
    UpdateUnpackButton(ui->LB_Unpack);
}

void TF_Main::LB_UnpackEntriesChanged(bool rebuilt)
{
    // Saves keep a restored file's encoding only until the list is rebuilt.
    if (rebuilt)
        rememberedList_.ForgetEncoding();
    UpdateUnpackButton(ui->LB_Unpack);
}

// Opens the output directory itself, whichever entry was double-clicked.
void TF_Main::LB_UnpackDblClick()
{
    if (const Result<> opened = SystemFileManager().OpenFolder(UnpackDir); !opened.Ok())
        Prompts().ShowMessage(this, opened.Error());
}

void TF_Main::SaveUnpackList() { rememberedList_.Save(ui->LB_Unpack->Entries().Entries()); }

void TF_Main::RestoreUnpackList()
{
    if (!F_Settings->Options().saveChoice)
        return;
    Result<QStringList> entries = rememberedList_.Restore();
    // Without a readable file the start goes on silently with the list as it is, and nothing is
    // unpacked automatically.
    if (!entries.Ok())
        return;
    // The entries must be in the list before the unpack starts, because Btn_UnpackClick() reads
    // them from there.
    ui->LB_Unpack->Entries().SetEntries(std::move(entries.Value()));
    if (F_Settings->Options().autoUnpack)
        Btn_UnpackClick(this);
}

void TF_Main::Btn_SettingsClick()
{
    // A window already open only comes to the front and isn't centred again.
    if (F_Settings->isVisible()) {
        F_Settings->raise();
        F_Settings->activateWindow();
        return;
    }
    // Set before show(), as Qt applies a changed modality only when the window is shown next.
    // show() itself returns at once.
    F_Settings->setWindowModality(Qt::ApplicationModal);
    CentreOn(F_Settings, geometry());
    F_Settings->show();
}

void TF_Main::Btn_CancelClick()
{
    // Set before the runs are ended, so that code going on after a run already finds it set.
    CancelRequested = true;
    // A listing is thrown away on Cancel: its unpacker ends now, not when it is done.
    SystemRunner().CancelRuns();
}

void TF_Main::AddShortcuts()
{
    // Each key but Ctrl+X belongs to the button it stands for: while that button is disabled or
    // hidden the key is no shortcut and goes on to the control with the focus, as Ctrl+C goes
    // to the unpack list while idle. Qt delivers a shortcut once, also when busy mode takes the
    // focus from the control the key was pressed in.
    connect(CtrlShortcut(Qt::Key_S, ui->Btn_GetContents), &QShortcut::activated, this, [this] {
        // Busy is checked here as well, so that a second job can't start inside a running one.
        if (!Busy)
            Btn_GetContentsClick(this);
    });
    connect(CtrlShortcut(Qt::Key_U, ui->Btn_Unpack), &QShortcut::activated, this, [this] {
        if (!Busy)
            Btn_UnpackClick(this);
    });
    connect(CtrlShortcut(Qt::Key_C, ui->Btn_Cancel), &QShortcut::activated, this, [this] {
        if (Busy)
            Btn_CancelClick();
    });
    // In the search box Ctrl+X cuts: the box claims its Cut key before shortcuts are looked at.
    // With Shift or Alt held it claims nothing, and the key does nothing there.
    connect(CtrlShortcut(Qt::Key_X, this), &QShortcut::activated, this, [this] {
        // While a job runs Ctrl+X does nothing; closing the window by its frame still works and
        // goes through the busy branch of closeEvent().
        if (!Busy && QApplication::focusWidget() != ui->LEdit_Search)
            close();
    });
}

// Closing is accepted during a job too: the handler that started it is still on the call stack and
// returns once the job gives up.
void TF_Main::closeEvent(QCloseEvent *event)
{
    if (Busy) {
        // A job waits for a child: it stops waiting and starts nothing more.
        QuitRequested = true;
        // CancelRequested is cleared when busy mode is left, but QuitRequested stays set, which is
        // how FormCreate() learns after the listing that the window was closed.
        CancelRequested = true;
        SystemRunner().InterruptWaits();
    }
    event->accept();
}

void TF_Main::FormDestroy()
{
    // The entries go before the tree, since ShowChanges() gave them a pointer to the tree of
    // contents_.
    ui->LB_Unpack->Entries().Clear();
    contents_.Model().SetTree(ContentTree());
}

} // namespace zelq
