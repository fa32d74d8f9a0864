#pragma once

#include <QWidget>

#include "ui_brx_detail.h"

namespace zelq {

// The new files window: what the last comparison moved or copied into the output directory.
class TF_Details : public QWidget {
    Q_OBJECT
public:
    explicit TF_Details(QWidget *owner);
    ~TF_Details() override;

    Ui::TF_Details *ui;
};

} // namespace zelq
