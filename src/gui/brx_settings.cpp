#include "brx_settings.h"

#include "interface_texts.h"
#include "window_look.h"

namespace zelq {

TF_Settings::TF_Settings(QWidget *owner)
    : QWidget(owner), ui(new Ui::TF_Settings)
{
    ui->setupUi(this);
    ApplyWindowLook(this, Qt::WindowCloseButtonHint);
    connect(ui->CB_Lang, &QComboBox::activated, this, &TF_Settings::CB_LangChange);
    connect(ui->Chb_CheckCRC, &QCheckBox::toggled, this, &TF_Settings::CompareOptionChanged);
}

TF_Settings::~TF_Settings() { delete ui; }

void TF_Settings::GetSettings(const ProgramPaths &paths) { paths_ = paths; }

bool TF_Settings::SetSettings() { return true; }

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
}

void TF_Settings::CB_LangChange() { Q_EMIT LanguageChosen(); }

} // namespace zelq
