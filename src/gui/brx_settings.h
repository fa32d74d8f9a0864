#pragma once

#include <QWidget>

#include "program_paths.h"
#include "ui_brx_settings.h"

namespace zelq {

// The settings window: its controls are the program's options, read by the other windows
// when they act.
class TF_Settings : public QWidget {
    Q_OBJECT
public:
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

    Ui::TF_Settings *ui;

Q_SIGNALS:
    // The language in CB_Lang was chosen: the windows are to be relabelled.
    void LanguageChosen();
    // Chb_CheckCRC changed: the main window's comparison command follows it.
    void CompareOptionChanged(bool checked);

private:
    ProgramPaths paths_;
};

} // namespace zelq
