#include "brx_main.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include "atomic_file.h"
#include "brx_detail.h"
#include "brx_settings.h"
#include "changes_window.h"
#include "compare_step.h"
#include "content_tree_model.h"
#include "interface_texts.h"
#include "list_box_tools.h"
#include "listing_loader.h"
#include "listing_script.h"
#include "path_check.h"
#include "process_runner.h"
#include "program_state.h"
#include "qt_translation.h"
#include "system_error.h"
#include "temporary_names.h"
#include "tree_search.h"
#include "unpack_filters.h"
#include "user_prompts.h"
#include "version_resource.h"
#include "window_look.h"
#include "window_mover.h"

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
    connect(ui->Btn_AddUserPath, &QPushButton::clicked, this, &TF_Main::Btn_AddUserPathClick);
    connect(MenuItem0, &QAction::triggered, this, &TF_Main::MenuItem0Click);
    connect(ui->LB_Unpack, &UnpackListBox::KeyDown, this, &TF_Main::LB_UnpackKeyDown);
    connect(ui->LB_Unpack, &UnpackListBox::DoubleClicked, this, &TF_Main::LB_UnpackDblClick);
    connect(ui->LEdit_Search, &QLineEdit::returnPressed, this, &TF_Main::LEdit_SearchKeyDown);
    connect(ui->Btn_AddToList, &QPushButton::clicked, this, &TF_Main::AddSelectionToList);
    connect(ui->LB_Unpack, &UnpackListBox::DroppedFromSource, this, &TF_Main::AddSelectionToList);
    ui->LB_Unpack->SetDragSource(ui->VT);
    connect(ui->Chb_OnlyChanged, &QCheckBox::clicked, this, &TF_Main::Chb_OnlyChangedClick);
    connect(ui->Btn_Changes, &QPushButton::clicked, this, &TF_Main::Btn_ChangesClick);
    WindowMover::MoveByDragging(this, {this, ui->L_ContentTree, ui->L_UnpackList, ui->L_Search, ui->Panel_Progress});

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
    F_Changes = new TF_Changes(this);
    connect(F_Changes, &TF_Changes::AddChangedRequested, this, &TF_Main::AddChangedFilesToList);
    connect(F_Settings, &TF_Settings::LanguageChosen, this, &TF_Main::Localization);
    connect(F_Settings, &TF_Settings::CompareOptionChanged, MenuItem0, &QAction::setEnabled);

    paths_ = ProgramPaths::ForExecutable(executablePath_);
    rememberedList_ = RememberedList(paths_.UnpackListFile);
    F_Settings->GetSettings(paths_);
    MenuItem0->setEnabled(F_Settings->Options().checkCRC);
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
    // What a run that was stopped left behind goes now, in the background.
    RemoveLeftoverTemporaryFolders(UnpackDir);
    if (F_Settings->Options().autoTree)
        Btn_GetContentsClick(this);
    // The window was closed during the listing: the program ends, nothing further starts.
    if (!QuitRequested)
        RestoreUnpackList();
    UpdateUnpackButton(ui->LB_Unpack);
    Starting = false;
    return true;
}

void TF_Main::ChooseDirectories()
{
    if (const ProgramOptions options = F_Settings->Options(); options.userPath) {
        PackDir = options.packPath;
        UnpackDir = options.unpackPath;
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

void TF_Main::UpdateUnpackButton(const QListView *list) { ui->Btn_Unpack->setEnabled(list->model()->rowCount() > 0); }

void TF_Main::VTClick()
{
    const QItemSelectionModel *selection = ui->VT->selectionModel();
    ui->Btn_AddToList->setEnabled(selection && selection->hasSelection());
    ui->LEdit_Search->setEnabled(ui->Btn_AddToList->isEnabled());
}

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
    ui->VT->Model()->SetMarkTexts({text(TextId::MarkNew), text(TextId::MarkChanged), text(TextId::MarkHoldsChanges),
                                   text(TextId::MarkNewHint), text(TextId::MarkChangedHint),
                                   text(TextId::MarkHoldsChangesHint)});
    ui->VT->viewport()->update();
    F_Changes->Localize(language);
}

bool TF_Main::UnpackPathsAreUsable()
{
    if (HasBadPathChars(PackDir) || HasBadPathChars(UnpackDir)) {
        Prompts().ShowMessage(this, sPathError);
        return false;
    }
    if (const QString error = NotADirectoryError(PackDir); !error.isEmpty()) {
        Prompts().ShowMessage(this, error + u' ' + PackDir);
        return false;
    }
    return true;
}

void TF_Main::Btn_GetContentsClick(QObject *sender)
{
    if (!UnpackPathsAreUsable())
        return;
    SetBusy(sender, false);
    std::optional<PackageSnapshot> snapshot = RunLongListing();
    if (QuitRequested)
        return;
    if (snapshot) {
        LoadContent(this, std::move(snapshot));
        return;
    }
    const ListingCommand command =
        ListingScript::Command(paths_.UnpackerExe, PackDir, paths_.ContentsFile, paths_.ListingScript);
    if (!command.script.isEmpty() && !WriteListingScript(command.script)) {
        SetBusy(sender, true);
        return;
    }
    const QString failure = Services().RunToFile(command.program, command.arguments, command.outputFile);
    if (QuitRequested)
        return;
    // A failed run keeps the old tree, unless the unpacker said why in its listing's first line.
    if (!failure.isEmpty() && !ListingFileReportsError(paths_.ContentsFile)) {
        Prompts().ShowMessage(this, failure);
        QFile::remove(paths_.ContentsFile);
        SetBusy(sender, true);
        return;
    }
    if (const QString missing = MissingPathError(paths_.ContentsFile); !missing.isEmpty()) {
        Prompts().ShowMessage(this, missing + u' ' + paths_.ContentsFile);
        SetBusy(sender, true);
        return;
    }
    LoadContent(this);
}

bool TF_Main::WriteListingScript(const QByteArray &script)
{
    const Result<> written = WriteFileAtomically(paths_.ListingScript, script);
    if (written.Ok())
        return true;
    Prompts().ShowMessage(this, written.Error());
    QFile::remove(paths_.ListingScript);
    return false;
}

std::optional<PackageSnapshot> TF_Main::RunLongListing()
{
    // Silent: whatever goes wrong here, the short listing runs next as always and reports it.
    const ListingCommand command = ListingScript::Command(paths_.UnpackerExe, PackDir, paths_.ContentsFile,
                                                          paths_.ListingScript, QStringLiteral("-L"));
    if (!command.script.isEmpty() && !WriteFileAtomically(paths_.ListingScript, command.script).Ok())
        return std::nullopt;
    if (!Services().RunToFile(command.program, command.arguments, command.outputFile).isEmpty() || QuitRequested) {
        QFile::remove(paths_.ContentsFile);
        return std::nullopt;
    }
    return TakeLongListing(paths_.ContentsFile);
}

void TF_Main::LoadContent(QObject *sender, std::optional<PackageSnapshot> snapshot)
{
    CancelRequested = false;
    SetBusy(sender, false);
    ProgressBarLoadObserver observer(ui->PBar1);
    const ContentLoadResult result = LoadContentTree(paths_.ContentsFile, *ui->VT->Model(), observer);
    if (!result.message.isEmpty())
        Prompts().ShowMessage(this, result.message);
    if (result.outcome == ContentLoadResult::Outcome::Loaded) {
        searchNode_ = RootNode;
        LoadedChanges changes;
        if (snapshot)
            changes = CompareWithBaseline(PackageSnapshot::FileBeside(executablePath_), *snapshot, ui->VT->Tree());
        ShowChanges(std::move(snapshot), std::move(changes));
    }
    SetBusy(sender, true);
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

void TF_Main::MergeIntoList(const QStringList &additions)
{
    UnpackListBox *list = ui->LB_Unpack;
    int widest = 0;
    for (const QString &addition : additions)
        widest = std::max(widest, EntryWidth(list, addition));
    ReplaceListEntries(MergeSorted(list->Entries().Entries(), additions));
    MaxItemWidth = std::max(MaxItemWidth, widest);
    SetHorizontalExtent(list, MaxItemWidth + 10);
    UpdateUnpackButton(list);
}

void TF_Main::ShowChanges(std::optional<PackageSnapshot> snapshot, LoadedChanges changes)
{
    snapshot_ = std::move(snapshot);
    const bool compared = snapshot_ && changes.compared;
    if (compared)
        ui->VT->Model()->SetChangeMarks(std::move(changes.marks));
    ui->Chb_OnlyChanged->setVisible(compared);
    ui->Btn_Changes->setVisible(compared);
    if (compared && ui->Chb_OnlyChanged->isChecked())
        ui->VT->ShowOnlyChanged(true);
    else
        ui->Chb_OnlyChanged->setChecked(false);
    F_Changes->SetDifference(compared ? std::move(changes.difference) : SnapshotDifference());
    if (!compared)
        F_Changes->close();
    ui->LB_Unpack->Entries().SetContents(&ui->VT->Tree(), snapshot_ ? &*snapshot_ : nullptr);
}

void TF_Main::Chb_OnlyChangedClick()
{
    ui->VT->ShowOnlyChanged(ui->Chb_OnlyChanged->isChecked());
    // The tree shown afresh has no selection.
    VTClick();
}

void TF_Main::Btn_ChangesClick() { F_Changes->ShowWindow(); }

void TF_Main::AddChangedFilesToList()
{
    const ContentTreeModel &model = *ui->VT->Model();
    MergeIntoList(ChangedFilesUnpackList(model.Tree(), model.Marks()));
}

void TF_Main::LEdit_SearchKeyDown()
{
    const ContentTree &tree = ui->VT->Tree();
    if (tree.IsEmpty())
        return;
    const NodeId found = FindNextMatch(tree, searchNode_, ui->LEdit_Search->text());
    if (found == NoNode) {
        searchNode_ = RootNode;
        Prompts().ShowMessage(this, sSearchDone);
        return;
    }
    ui->VT->ShowSearchHit(found);
    searchNode_ = found;
}

void TF_Main::MenuItem0Click()
{
    CompareMode = true;
    Btn_UnpackClick(this);
}

void TF_Main::Btn_UnpackClick(QObject *sender)
{
    if (ui->LB_Unpack->Entries().rowCount() == 0)
        return;
    if (F_Settings->Options().saveChoice)
        SaveUnpackList();
    if (!UnpackPathsAreUsable()) {
        // A stopped job must not turn the next one into a comparison with the other folder.
        CompareMode = false;
        return;
    }
    // An unpack with comparison writes into a folder made for it alone, which the comparison
    // empties and removes: nothing of the user's is ever in it.
    QString temporaryFolder;
    if (F_Settings->Options().checkCRC && !CompareMode) {
        const TemporaryOutputFolder made = CreateTemporaryOutputFolder(UnpackDir);
        if (made.failure) {
            Prompts().ShowMessage(this, *made.failure);
            CompareMode = false;
            return;
        }
        temporaryFolder = made.path;
    }
    CancelRequested = false;
    SetBusy(sender, false);
    RunUnpacker(ReduceToFilters(ui->LB_Unpack->Entries().Entries()), temporaryFolder.isEmpty() ? UnpackDir : temporaryFolder);
    if (QuitRequested)
        return;
    FinishUnpack(sender, temporaryFolder);
}

void TF_Main::RunUnpacker(const QStringList &filters, const QString &outputDir)
{
    const int count = int(filters.size());
    ui->PBar1->setMaximum(count);
    ui->Lbl_Progress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < count; ++i) {
        ui->PBar1->setValue(i);
        ui->Lbl_Progress->setText(FitLabelLine(
            ui->Lbl_Progress, sUnpacking + QStringLiteral(" (%1 %2 %3): ").arg(i + 1).arg(sOf).arg(count), filters[i]));
        MyShellEx(paths_.UnpackerExe, ExtractionArguments(PackDir, outputDir, filters[i]), ShowState::Hidden);
        if (QuitRequested || CancelRequested)
            break;
    }
    ui->PBar1->setValue(ui->PBar1->maximum());
}

void TF_Main::FinishUnpack(QObject *sender, const QString &temporaryFolder)
{
    if (F_Settings->Options().checkCRC) {
        ui->Btn_Cancel->setEnabled(false);
        RunCompareAndMerge(ui->Lbl_Progress, ui->PBar1, F_Details, F_Settings->Options().backupFiles,
                           temporaryFolder);
    }
    CompareMode = false;
    CancelRequested = false;
    // Leaving busy mode empties the bar; entering it for the next job enables Cancel again.
    SetBusy(sender, true);
    if (F_Settings->Options().openFolder)
        ShowFileManagerFailure(Services().OpenFolder(UnpackDir));
}

void TF_Main::ReplaceListEntries(QStringList entries)
{
    ui->LB_Unpack->Entries().SetEntries(std::move(entries));
    rememberedList_.ForgetEncoding();
}

void TF_Main::Btn_AddUserPathClick()
{
    const QString typed = Prompts().AskText(this, sAddPathCaption, sAddPathPrompt, QString());
    if (!typed.isEmpty())
        ui->LB_Unpack->Entries().Append(typed);
    UpdateUnpackButton(ui->LB_Unpack);
}

void TF_Main::LB_UnpackKeyDown(const QKeyEvent &event)
{
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
    UnpackListBox *list = ui->LB_Unpack;
    if (event.key() == Qt::Key_Delete) {
        list->Entries().RemoveRows(SelectedRows(list));
        MyHScroll(list);
        UpdateUnpackButton(list);
    } else if (ctrl && event.key() == Qt::Key_A) {
        list->selectAll();
    } else if (ctrl && event.key() == Qt::Key_C && list->selectionModel()->hasSelection()) {
        CopySelectionToClipboard(list);
    } else if (ctrl && event.key() == Qt::Key_V) {
        PasteClipboardToList();
        UpdateUnpackButton(list);
    }
}

void TF_Main::PasteClipboardToList()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    ReplaceListEntries(MergeSorted(ui->LB_Unpack->Entries().Entries(), SplitPastedText(text)));
}

void TF_Main::LB_UnpackDblClick() { ShowFileManagerFailure(Services().OpenFolder(UnpackDir)); }

void TF_Main::ShowFileManagerFailure(const QString &failure)
{
    if (!failure.isEmpty())
        Prompts().ShowMessage(this, failure);
}

void TF_Main::SaveUnpackList() { rememberedList_.Save(ui->LB_Unpack->Entries().Entries()); }

void TF_Main::RestoreUnpackList()
{
    if (!F_Settings->Options().saveChoice)
        return;
    Result<QStringList> entries = rememberedList_.Restore();
    if (!entries.Ok())
        return;
    ui->LB_Unpack->Entries().SetEntries(std::move(entries.Value()));
    if (F_Settings->Options().autoUnpack)
        Btn_UnpackClick(this);
}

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

bool TF_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && IsKeyPreviewTarget(watched)) {
        FormKeyDown(static_cast<const QKeyEvent &>(*event));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == ui->VT->viewport()) {
        VTClick();
    }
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
    else if (key == Qt::Key_X && QApplication::focusWidget() != ui->LEdit_Search)
        close(); // in the search box, Ctrl+X cuts its text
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
    ui->LB_Unpack->Entries().Clear();
    ui->VT->Model()->SetTree(ContentTree());
}

} // namespace zelq
