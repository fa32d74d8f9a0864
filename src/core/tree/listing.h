#pragma once

#include <QString>

#include <vector>

namespace zelq {

// The place of one line in a listing's text.
struct ListingLine {
    quint32 start;
    quint32 length;
};

// A listing held as one text and the places of its lines: a string per line would cost more
// than the tree made from them.
struct Listing {
    QString text;
    std::vector<ListingLine> lines;
    // The most nodes that BuildTree can make of the lines in their order, counted by
    // SortListing on its way; 0 when not counted.
    qsizetype maxNewNodes = 0;

    QStringView Line(std::size_t index) const
    {
        return QStringView(text).sliced(lines[index].start, lines[index].length);
    }
};

} // namespace zelq
