#pragma once

#include <QImage>
#include <QListView>
#include <QWidget>

namespace zelq::test {

// The list's viewport as it is drawn on the screen.
inline QImage DrawnViewport(QListView *list) { return list->viewport()->grab().toImage(); }

// The right-most column of the rows from `top` to `bottom` (inclusive) that holds a dark
// (text) pixel, or -1.
inline int RightmostInk(const QImage &image, int top, int bottom, int darkerThan = 128)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y) {
            if (qGray(image.pixel(x, y)) < darkerThan)
                return x;
        }
    }
    return -1;
}

// How many pixels of the line `y` from `left` to `right` are dark.
inline int DarkPixelsInLine(const QImage &image, int y, int left, int right)
{
    int dark = 0;
    for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x)
        dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

} // namespace zelq::test
