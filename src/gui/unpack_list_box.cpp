#include "unpack_list_box.h"

namespace zelq {

UnpackListBox::UnpackListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
}

} // namespace zelq
