/*
 * Searches a content tree by node name in two ways, both folding only ASCII letters.
 * FindNextMatch() looks for a text anywhere in a name, by UTF-16 units, and goes from the start
 * node to the end of the tree. FindIncrementalMatch() compares the beginnings of names as ANSI
 * bytes through an IncrementalSearch, which converts the typed text once, and wraps round the
 * tree. VTIncrementalSearch() makes the same byte comparison for a single name.
 */
#include "tree_search.h"

#include <algorithm>

#include "code_page.h"

namespace zelq {

namespace {

// The only case folding of both searches: A-Z to a-z (or a-z to A-Z), nothing else.
constexpr char16_t LowerAsciiLetter(char16_t c) { return char16_t(unsigned(c) - u'A' < 26u ? c + 32 : c); }
// `c` is unsigned, so a value below 'a' wraps to a huge one and fails the test: 'k' gives 10 and
// becomes 'K', while '5' stays.
constexpr unsigned UpperAsciiLetter(unsigned c) { return c - 'a' < 26u ? c - 32 : c; }

// `lowerText` must be lowered already and not empty, as its first unit is read unchecked. For a
// name shorter than it `last` is negative and the loop doesn't run.
bool ContainsFolded(QStringView name, QStringView lowerText)
{
    const qsizetype textSize = lowerText.size();
    const char16_t *units = name.utf16();
    const char16_t *text = lowerText.utf16();
    for (qsizetype at = 0, last = name.size() - textSize; at <= last; ++at) {
        if (LowerAsciiLetter(units[at]) != text[0])
            continue;
        qsizetype i = 1;
        while (i < textSize && LowerAsciiLetter(units[at + i]) == text[i])
            ++i;
        if (i == textSize)
            return true;
    }
    return false;
}

// Byte `i` of a text, 0 beyond its end as after a C string.
unsigned ByteAt(const QByteArray &text, qsizetype i) { return i < text.size() ? quint8(text[i]) : 0u; }

int CompareFolded(const QByteArray &typed, const QByteArray &name, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned typedByte = UpperAsciiLetter(ByteAt(typed, i));
        const unsigned nameByte = UpperAsciiLetter(ByteAt(name, i));
        if (typedByte != nameByte)
            return int(typedByte) - int(nameByte);
        if (typedByte == 0)
            break;
    }
    return 0;
}

// Tells whether each of the units 1 to 0x7F converts to the same single byte, which the quick path
// of Matches() relies on.
bool AnsiKeepsAscii()
{
    QString ascii;
    for (char16_t c = 1; c < 0x80; ++c)
        ascii.append(QChar(c));
    return CodePage::ToAnsi(ascii) == ascii.toLatin1();
}

} // namespace

NodeId FindNextMatch(const ContentTree &tree, NodeId start, QStringView text)
{
    if (text.isEmpty())
        return NoNode;
    QString lowerText(text.size(), Qt::Uninitialized);
    std::transform(text.utf16(), text.utf16() + text.size(), reinterpret_cast<char16_t *>(lowerText.data()),
                   LowerAsciiLetter);
    // After the last node the search begins again at the top; from any other node it stops at the
    // end without wrapping.
    const bool fromTop = start == RootNode || start == NoNode || start == tree.Last();
    for (NodeId node = fromTop ? tree.First() : tree.Next(start); node != NoNode; node = tree.Next(node)) {
        if (ContainsFolded(tree.Name(node), lowerText))
            return node;
    }
    return NoNode;
}

int VTIncrementalSearch(QStringView nodeName, QStringView searchText)
{
    // Only the shorter length counts, so the name "re" equals the typed "res", and an empty name
    // equals anything.
    const qsizetype length = std::min(searchText.size(), nodeName.size());
    return CompareFolded(CodePage::ToAnsi(searchText), CodePage::ToAnsi(nodeName), length);
}

IncrementalSearch::IncrementalSearch(QStringView searchText)
    : text_(searchText.toString()), ansiText_(CodePage::ToAnsi(searchText)), ansiKeepsAscii_(AnsiKeepsAscii())
{
}

bool IncrementalSearch::Matches(QStringView nodeName) const
{
    const qsizetype length = std::min(text_.size(), nodeName.size());
    if (ansiKeepsAscii_) {
        // An ASCII unit of the name is its own ANSI byte: most names differ at the first one.
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t unit = nodeName[i].unicode();
            // From here on a unit need not be one byte, so the whole name is converted and
            // compared.
            if (unit >= 0x80)
                return CompareFolded(ansiText_, CodePage::ToAnsi(nodeName), length) == 0;
            const unsigned typedByte = UpperAsciiLetter(ByteAt(ansiText_, i));
            if (typedByte != UpperAsciiLetter(unit))
                return false;
            if (typedByte == 0)
                break;
        }
        return true;
    }
    return CompareFolded(ansiText_, CodePage::ToAnsi(nodeName), length) == 0;
}

NodeId FindIncrementalMatch(const ContentTree &tree, NodeId from, bool includeFrom, const IncrementalSearch &search)
{
    const NodeId first = tree.First();
    if (first == NoNode)
        return NoNode;
    NodeId start = first;
    if (from != RootNode && from != NoNode) {
        start = includeFrom ? from : tree.Next(from);
        if (start == NoNode)
            start = first;
    }
    NodeId node = start;
    // Next() from `first` must reach `start`, or the loop wouldn't end. Without `includeFrom` the
    // node `from` is tested last, so it is found again when nothing else matches.
    do {
        if (search.Matches(tree.Name(node)))
            return node;
        node = tree.Next(node);
        if (node == NoNode)
            node = first;
    } while (node != start);
    return NoNode;
}

} // namespace zelq
