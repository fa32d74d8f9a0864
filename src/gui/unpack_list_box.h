#pragma once

#include <QListWidget>

namespace zelq {

// The unpack list LB_Unpack.
class UnpackListBox : public QListWidget {
    Q_OBJECT
public:
    explicit UnpackListBox(QWidget *parent = nullptr);
};

} // namespace zelq
