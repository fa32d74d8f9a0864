#include "brx_detail.h"

#include "window_look.h"

namespace zelq {

TF_Details::TF_Details(QWidget *owner)
    : QWidget(owner), ui(new Ui::TF_Details)
{
    ui->setupUi(this);
    ApplyWindowLook(this, Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                              | Qt::WindowStaysOnTopHint);
}

TF_Details::~TF_Details() { delete ui; }

} // namespace zelq
