#pragma once

#include <QWidget>

#include "core/changes/loaded_contents.h"
#include "core/jobs/unpack_job.h"
#include "core/settings/own_files_place.h"
#include "core/settings/program_paths.h"
#include "core/tree/tree_search.h"
#include "core/unpack_list/unpack_list.h"

class QAction;
class QListView;
class QMenu;

namespace Ui {
class TF_Main;
}

namespace zelq {

class TF_Changes;
class TF_Details;
class TF_Settings;

// The main window: start-up, busy mode, shortcuts, and the jobs its buttons start.
class TF_Main : public QWidget {
    Q_OBJECT
public:
    // `executablePath` is the program's full path; the program's files lie beside it, or in the
    // user's data folder when its folder can't take them.
    explicit TF_Main(const QString &executablePath, QWidget *parent = nullptr);
    ~TF_Main() override;

    // The start-up sequence. Returns false when the program must end (no unpacker).
    bool FormCreate();

    void SetBusy(QObject *sender, bool enable);
    void UpdateUnpackButton(const QListView *list);
    void Localization();

    // "Load contents": the listing and the tree (LoadJob).
    void Btn_GetContentsClick(QObject *sender);
    // The unpack (UnpackJob), with the options of this moment.
    void Btn_UnpackClick(QObject *sender);
    void MenuItem0Click();

    // The unpack list.
    void Btn_AddUserPathClick();
    void LB_UnpackEntriesChanged(bool rebuilt);
    void LB_UnpackDblClick();
    void SaveUnpackList();
    void RestoreUnpackList();
    void Btn_SettingsClick();
    void Btn_CancelClick();
    void VTClick();
    void AddSelectionToList();
    // Enter in the search box: the next node whose name holds the box's text.
    void LEdit_SearchKeyDown();

    // What changed when the packages last changed, after a load of contents: the toggle, the
    // button and the "what changed" window show the comparison; without one nothing of it shows.
    void ShowChanges();
    void Chb_OnlyChangedClick();
    void Btn_ChangesClick();
    // Puts exactly the new and changed files into the unpack list, merged as additions are.
    void AddChangedFilesToList();
    // Forgets the changes shown, in the tree and the "what changed" window, until the next.
    void ClearChanges();

    const ProgramPaths &Paths() const { return paths_; }

    TF_Settings *F_Settings = nullptr;
    TF_Details *F_Details = nullptr;
    TF_Changes *F_Changes = nullptr;
    QMenu *PopupMenu1;
    QAction *MenuItem0;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::TF_Main *ui;

    class MainJobWindow;

    void AddShortcuts();
    void FormDestroy();
    UnpackInputs UnpackInputsNow() const;
    // Merges `additions` into the unpack list as the tree's additions are merged: sorted,
    // without duplicates, the scroll extent widened to the widest addition.
    void MergeIntoList(const QStringList &additions);
    void LocalizeChanges(int language);

    QString executablePath_;
    OwnFilesPlace ownFiles_;
    ProgramPaths paths_;
    SearchCursor search_;
    RememberedList rememberedList_{QString()};
    // The contents VT shows, its model included. As the window goes, its members go before
    // its controls; VT, asked nothing more by then, shows Qt's empty model.
    LoadedContents contents_;
};

} // namespace zelq
