#pragma once

#include <QTreeView>

namespace zelq {

// The content tree control VT.
class ContentTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ContentTreeView(QWidget *parent = nullptr);
};

} // namespace zelq
