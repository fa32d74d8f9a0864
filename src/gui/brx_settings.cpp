/*
 * Holds the program's options in the controls of one window and moves them between there and an
 * INI file. GetSettings has to run before SetSettings, because it stores the paths that tell
 * SetSettings where to write. Options reads the controls at the moment of the call, so a change
 * counts before it is saved. Loading sets the controls through the same signals as the user's
 * clicks, so dependent controls and the followed path variables are brought up to date then too.
 */
#include "gui/brx_settings.h"

#include <algorithm>

#include "core/settings/ini_file.h"
#include "core/text/default_language.h"
#include "core/text/interface_texts.h"
#include "gui/folder_picker.h"
#include "gui/program_state.h"
#include "gui/user_prompts.h"
#include "gui/window_look.h"
#include "gui/window_mover.h"
#include "ui_brx_settings.h"

namespace zelq {

namespace {

// The check boxes have no constants here, as CheckBoxKey derives their keys. If one of these names
// is changed, values stored under the old name are no longer found and the defaults come back.
const QString kSection = QStringLiteral("Settings");
const QString kUserLangKey = QStringLiteral("UserLang");
const QString kPackDirKey = QStringLiteral("PackDir");
const QString kUnpackDirKey = QStringLiteral("UnpackDir");
const QString kCompDirKey = QStringLiteral("CompDir");

// An edit and the label above it are enabled together, as one control.
void SetLabelledEditEnabled(QLabel *label, QLineEdit *edit, bool enabled)
{
    edit->setEnabled(enabled);
    label->setEnabled(enabled);
}

// A path box shows the start of its path, where a path says the most, not its end.
void SetPathText(QLineEdit *edit, const QString &path)
{
    edit->setText(path);
    // setText leaves the cursor at the end, so this has to come after it.
    edit->setCursorPosition(0);
}

// The connection keeps a reference, so `target` must live as long as `edit`. textChanged also
// reports text set by code, which is how loading and the folder dialogs reach `target`.
void FollowText(QLineEdit *edit, QString &target)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [&target](const QString &text) { target = text; });
}

} // namespace

// "Chb_AutoTree" gives "AutoTree", and a name without the prefix is returned unchanged. The result
// is the stored key, so renaming a check box in the form loses its saved state.
QString CheckBoxKey(const QString &controlName)
{
    QString key = controlName;
    const qsizetype prefix = key.indexOf(QStringLiteral("Chb_"), 0, Qt::CaseInsensitive);
    // 4 is the length of "Chb_".
    if (prefix >= 0)
        key.remove(prefix, 4);
    return key;
}

TF_Settings::TF_Settings(QWidget *owner) : QWidget(owner), ui(new Ui::TF_Settings)
{
    ui->setupUi(this);
    ApplyWindowLook(this, Qt::WindowCloseButtonHint);
    KeepAboveProgramWindows(this);

    // `activated` reports the user's choice but not setCurrentIndex, so GetSettings can set the
    // language without emitting LanguageChosen.
    connect(ui->CB_Lang, &QComboBox::activated, this, &TF_Settings::CB_LangChange);
    // A box's handler runs whenever its state changes, also when loading sets it.
    connect(ui->Chb_UserPath, &QCheckBox::toggled, this, &TF_Settings::Chb_UserPathClick);
    connect(ui->Chb_SaveChoice, &QCheckBox::toggled, this, &TF_Settings::Chb_SaveChoiceClick);
    connect(ui->Chb_CheckCRC, &QCheckBox::toggled, this, &TF_Settings::Chb_CheckCRCClick);
    FollowText(ui->LEdit_PackPath, PackDir);
    FollowText(ui->LEdit_UnpackPath, UnpackDir);
    FollowText(ui->LEdit_CompareFolder, CompDir);
    // Both folder buttons share one handler, which needs the button itself to tell which path is
    // meant.
    connect(ui->Btn_SelPackDir, &QPushButton::clicked, this, [this] { Btn_SelPackDirClick(ui->Btn_SelPackDir); });
    connect(ui->Btn_SelUnpackDir, &QPushButton::clicked, this, [this] { Btn_SelPackDirClick(ui->Btn_SelUnpackDir); });
    connect(ui->Btn_SelCompDir, &QPushButton::clicked, this, &TF_Settings::Btn_SelCompDirClick);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TF_Settings::Btn_OKClick);
    // The window moves by dragging its bare surface.
    WindowMover::MoveByDragging(this, {this});
}

// `ui` merely points at the controls; they are children of the window and are destroyed with it.
TF_Settings::~TF_Settings() { delete ui; }

// children() gives direct children, so a box inside a group box would be neither loaded nor saved.
// A check box added directly to the window becomes a stored option without further code.
QList<QCheckBox *> TF_Settings::OptionBoxes() const
{
    QList<QCheckBox *> boxes;
    for (QObject *child : children()) {
        if (auto *box = qobject_cast<QCheckBox *>(child))
            boxes.append(box);
    }
    return boxes;
}

void TF_Settings::GetSettings(const ProgramPaths &paths)
{
    paths_ = paths;
    const IniFile ini = IniFile::Load(paths.ConfigFile);

    const int language = ini.ReadInteger(kSection, kUserLangKey, GetDefaultLang());
    // The box has entries for 0 and 1 here; another stored number, such as 5, becomes -1, which
    // leaves no language chosen.
    ui->CB_Lang->setCurrentIndex(language == 0 || language == 1 ? language : -1);

    // Each new text also passes through FollowText, so PackDir, UnpackDir and CompDir take the
    // loaded paths at once.
    SetPathText(ui->LEdit_PackPath, ini.ReadString(kSection, kPackDirKey, paths.DefaultPackDir));
    SetPathText(ui->LEdit_UnpackPath, ini.ReadString(kSection, kUnpackDirKey, paths.DefaultUnpackDir));
    SetPathText(ui->LEdit_CompareFolder, ini.ReadString(kSection, kCompDirKey, paths.DefaultCompDir));

    // A key that is absent unticks its box. A box whose state does not change emits no `toggled`,
    // and its dependent controls then stay as they were.
    for (QCheckBox *box : OptionBoxes())
        box->setChecked(ini.ReadBool(kSection, CheckBoxKey(box->objectName()), false));
}

bool TF_Settings::SetSettings()
{
    // The file is read again so that the values are written over its present content, not into an
    // empty configuration.
    IniFile ini = IniFile::Load(paths_.ConfigFile);
    ini.WriteInteger(kSection, kUserLangKey, ui->CB_Lang->currentIndex());
    ini.WriteString(kSection, kPackDirKey, ui->LEdit_PackPath->text());
    ini.WriteString(kSection, kUnpackDirKey, ui->LEdit_UnpackPath->text());
    ini.WriteString(kSection, kCompDirKey, ui->LEdit_CompareFolder->text());
    for (const QCheckBox *box : OptionBoxes())
        ini.WriteBool(kSection, CheckBoxKey(box->objectName()), box->isChecked());

    const Result<> saved = ini.Save();
    // The result goes back to Btn_OKClick, which keeps the window open after a failure.
    if (!saved.Ok())
        Prompts().ShowError(this, saved.Error());
    return saved.Ok();
}

// The tool tip set here is also the warning that Chb_CheckCRCClick shows, so a change of language
// changes both.
void TF_Settings::Localize(int language)
{
    const auto text = [language](TextId id) { return InterfaceText(id, language); };
    ui->L_Lang->setText(text(TextId::SettingsLang));
    ui->L_PackPath->setText(text(TextId::SettingsPackPath));
    ui->L_UnpackPath->setText(text(TextId::SettingsUnpackPath));
    ui->L_CompareFolder->setText(text(TextId::SettingsCompareFolder));
    ui->Chb_UserPath->setText(text(TextId::SettingsUserPath));
    ui->Chb_SaveChoice->setText(text(TextId::SettingsSaveChoice));
    ui->Chb_CheckCRC->setText(text(TextId::SettingsCheckCRC));
    // Qt breaks lines at LF; the warning's CR starts its second line.
    ui->Chb_CheckCRC->setToolTip(text(TextId::SettingsCheckCRCHint).replace(u'\r', u'\n'));
    ui->Chb_BackupFiles->setText(text(TextId::SettingsBackupFiles));
    ui->Chb_AutoTree->setText(text(TextId::SettingsAutoTree));
    ui->Chb_AutoUnpack->setText(text(TextId::SettingsAutoUnpack));
    ui->Chb_OpenFolder->setText(text(TextId::SettingsOpenFolder));
    // Wide enough for each language's name in whatever font the system gave.
    ui->CB_Lang->resize(std::max(ui->CB_Lang->width(), ui->CB_Lang->sizeHint().width()), ui->CB_Lang->height());
}

void TF_Settings::CB_LangChange() { Q_EMIT LanguageChosen(); }

// The language is -1 when none is chosen. Paths are copied even while userPath is off, because a
// disabled edit keeps its text; the caller has to look at userPath as well.
ProgramOptions TF_Settings::Options() const
{
    ProgramOptions options;
    options.language = ui->CB_Lang->currentIndex();
    options.userPath = ui->Chb_UserPath->isChecked();
    options.packPath = ui->LEdit_PackPath->text();
    options.unpackPath = ui->LEdit_UnpackPath->text();
    options.compareFolder = ui->LEdit_CompareFolder->text();
    options.autoTree = ui->Chb_AutoTree->isChecked();
    options.saveChoice = ui->Chb_SaveChoice->isChecked();
    options.autoUnpack = ui->Chb_AutoUnpack->isChecked();
    options.checkCRC = ui->Chb_CheckCRC->isChecked();
    options.backupFiles = ui->Chb_BackupFiles->isChecked();
    options.openFolder = ui->Chb_OpenFolder->isChecked();
    return options;
}

// Disabling does not clear the paths, so they are back in use when the box is ticked again. The
// comparison folder is not touched here, as it depends on Chb_CheckCRC.
void TF_Settings::Chb_UserPathClick()
{
    const bool checked = ui->Chb_UserPath->isChecked();
    SetLabelledEditEnabled(ui->L_PackPath, ui->LEdit_PackPath, checked);
    SetLabelledEditEnabled(ui->L_UnpackPath, ui->LEdit_UnpackPath, checked);
    ui->Btn_SelPackDir->setEnabled(checked);
    ui->Btn_SelUnpackDir->setEnabled(checked);
}

// A disabled box keeps its tick, so Options can report autoUnpack as true while saveChoice is
// false.
void TF_Settings::Chb_SaveChoiceClick() { ui->Chb_AutoUnpack->setEnabled(ui->Chb_SaveChoice->isChecked()); }

void TF_Settings::Chb_CheckCRCClick()
{
    const bool checked = ui->Chb_CheckCRC->isChecked();
    // The box's hint warns what comparing costs; loading a stored choice needs no warning.
    if (checked && !Starting)
        Prompts().ShowMessage(this, ui->Chb_CheckCRC->toolTip());
    ui->Chb_BackupFiles->setEnabled(checked);
    Q_EMIT CompareOptionChanged(checked);
    SetLabelledEditEnabled(ui->L_CompareFolder, ui->LEdit_CompareFolder, checked);
    ui->Btn_SelCompDir->setEnabled(checked);
}

// `path` goes in as the starting folder and comes back as the choice. Putting it into the edit
// changes the followed variable at once, before OK is pressed.
void TF_Settings::PickFolderInto(QLineEdit *edit, bool allowNewFolder)
{
    const QString title = parentWidget() ? parentWidget()->windowTitle() : windowTitle();
    // The dialog starts at the folder in the box, when there is one.
    QString path = edit->text();
    if (PickFolder(this, title, QString(), path, allowNewFolder))
        SetPathText(edit, path);
}

// The button is recognised by its object name; a sender with another name is taken to mean the
// unpack folder.
void TF_Settings::Btn_SelPackDirClick(const QObject *sender)
{
    const bool packages = sender->objectName() == u"Btn_SelPackDir";
    // Packages are only read from, so their dialog offers no new folder.
    PickFolderInto(packages ? ui->LEdit_PackPath : ui->LEdit_UnpackPath, !packages);
}

void TF_Settings::Btn_SelCompDirClick() { PickFolderInto(ui->LEdit_CompareFolder, true); }

// Closing the window in another way saves nothing, yet the changes stay in the controls and remain
// in effect while the program runs.
void TF_Settings::Btn_OKClick()
{
    if (SetSettings())
        close();
}

} // namespace zelq
