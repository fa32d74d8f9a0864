#pragma once

#include <QWidget>

#include "core/settings/program_options.h"
#include "core/settings/program_paths.h"

class QCheckBox;
class QLineEdit;

namespace Ui {
class TF_Settings;
}

namespace zelq {

// The settings window: its controls are the program's options, read by the other windows
// when they act. The three path edits are followed by PackDir, UnpackDir and CompDir at
// every change; OK only adds saving them to the configuration file.
class TF_Settings : public QWidget {
    Q_OBJECT
public:
    // `owner` is the main window, whose caption titles the folder dialogs.
    explicit TF_Settings(QWidget *owner);
    ~TF_Settings() override;

    // Loads the configuration file into the controls; never fails.
    void GetSettings(const ProgramPaths &paths);
    // Saves the controls into the configuration file; false (after showing the error) when
    // the file could not be written.
    bool SetSettings();

    // Writes the texts of `language` into the window's controls.
    void Localize(int language);

    // The language box's change handler; start-up calls it once directly.
    void CB_LangChange();

    // The options as the controls show them now.
    ProgramOptions Options() const;

Q_SIGNALS:
    // The language in CB_Lang was chosen: the windows are to be relabelled.
    void LanguageChosen();
    // Chb_CheckCRC changed: the main window's comparison command follows it.
    void CompareOptionChanged(bool checked);

private:
    Ui::TF_Settings *ui;

    void Chb_UserPathClick();
    void Chb_SaveChoiceClick();
    void Chb_CheckCRCClick();
    void Btn_SelPackDirClick(const QObject *sender);
    void Btn_SelCompDirClick();
    void Btn_OKClick();

    // Lets the user pick a folder for `edit`; a cancelled dialog leaves the edit as it is.
    void PickFolderInto(QLineEdit *edit, bool allowNewFolder);
    // The check boxes placed directly on the window, in the window's control order.
    QList<QCheckBox *> OptionBoxes() const;

    ProgramPaths paths_;
};

// The configuration key of an option check box: its control name without the first "Chb_"
// (in any letter case).
QString CheckBoxKey(const QString &controlName);

} // namespace zelq
