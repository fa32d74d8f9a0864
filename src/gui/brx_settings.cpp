#include "brx_settings.h"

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

void TF_Settings::CB_LangChange() { Q_EMIT LanguageChosen(); }

} // namespace zelq
