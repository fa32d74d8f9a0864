/*
 * Searches node names in two ways, both walking the tree in pre-order through First and Next.
 * FindNextMatch looks for a text anywhere in a name by comparing UTF-16 units, and SearchCursor
 * repeats it from the last hit. FindIncrementalMatch compares only the beginnings of names,
 * through an IncrementalSearch that holds the typed text already converted to the ANSI code page.
 * That object is built once for each typed text and then asked about node after node, so its
 * Matches avoids converting names where it can.
 */
#include "core/tree/tree_search.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "core/text/code_page.h"

namespace zelq {

namespace {

// `lowerText` must be lower-cased already and not empty, since its first unit is read without a
// check. A name shorter than the text makes `last` negative, so the loop never runs.
bool ContainsFolded(QStringView name, QStringView lowerText)
{
    const qsizetype textSize = lowerText.size();
    const char16_t *units = name.utf16();
    const char16_t *text = lowerText.utf16();
    for (qsizetype at = 0, last = name.size() - textSize; at <= last; ++at) {
        if (LowerAscii(units[at]) != text[0])
            continue;
        qsizetype i = 1;
        while (i < textSize && LowerAscii(units[at + i]) == text[i])
            ++i;
        if (i == textSize)
            return true;
    }
    return false;
}

// Byte `i` of a text, 0 beyond its end as after a C string.
unsigned ByteAt(const QByteArray &text, qsizetype i) { return i < text.size() ? quint8(text[i]) : 0u; }

// Whether two converted beginnings agree byte by byte up to the longer one's end, stopping
// early at a NUL byte, with a-z folded to A-Z.
bool AgreeFolded(const QByteArray &typed, const QByteArray &name)
{
    // Running to the longer length makes a leftover byte meet the 0 from ByteAt and fail: "ab"
    // against "a" differs at index 1.
    for (qsizetype i = 0, length = std::max(typed.size(), name.size()); i < length; ++i) {
        const unsigned typedByte = FoldAscii(ByteAt(typed, i));
        if (typedByte != FoldAscii(ByteAt(name, i)))
            return false;
        if (typedByte == 0)
            break;
    }
    return true;
}

// A surrogate without its partner is no pair, so the callers count it as one character.
bool IsSurrogatePairAt(QStringView text, qsizetype at)
{
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
}

qsizetype CharacterCount(QStringView text)
{
    qsizetype characters = 0;
    for (qsizetype at = 0; at < text.size(); at += IsSurrogatePairAt(text, at) ? 2 : 1)
        ++characters;
    return characters;
}

// The first `characters` whole characters of `text` in the ANSI code page.
QByteArray ConvertedBeginning(QStringView text, qsizetype characters)
{
    qsizetype units = 0;
    for (; characters > 0 && units < text.size(); --characters)
        units += IsSurrogatePairAt(text, units) ? 2 : 1;
    return CodePage::ToAnsi(text.first(units));
}

// Tells whether Matches may compare ASCII units directly, without converting them. NUL is left out
// of the test.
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
                   LowerAscii<char16_t>);
    // After a hit on the last node nothing would follow, so the search begins again at the first
    // node.
    const bool fromTop = start == RootNode || start == NoNode || start == tree.Last();
    for (NodeId node = fromTop ? tree.First() : tree.Next(start); node != NoNode; node = tree.Next(node)) {
        if (ContainsFolded(tree.Name(node), lowerText))
            return node;
    }
    return NoNode;
}

NodeId SearchCursor::FindNext(const ContentTree &tree, QStringView text)
{
    const NodeId found = FindNextMatch(tree, lastHit_, text);
    // A miss puts the cursor back at the top, so repeating the same search finds the first match
    // again.
    lastHit_ = found == NoNode ? RootNode : found;
    return found;
}

IncrementalSearch::IncrementalSearch(QStringView searchText)
    : text_(searchText.toString()), ansiKeepsAscii_(AnsiKeepsAscii())
{
    const qsizetype characters = CharacterCount(searchText);
    typedBeginnings_.reserve(std::size_t(characters) + 1);
    // Entry 0 is the empty beginning, hence one entry more than there are characters; Matches
    // picks an entry by the number of characters it compares.
    for (qsizetype count = 0; count <= characters; ++count)
        typedBeginnings_.push_back(ConvertedBeginning(searchText, count));
}

bool IncrementalSearch::Matches(QStringView nodeName) const
{
    if (ansiKeepsAscii_) {
        // While both sides are ASCII, a character is its own byte: most names differ at the
        // first one, and need no conversion.
        const qsizetype length = std::min(text_.size(), nodeName.size());
        qsizetype i = 0;
        for (; i < length; ++i) {
            const char16_t typed = text_[i].unicode();
            const char16_t name = nodeName[i].unicode();
            // The first unit outside ASCII ends the shortcut without a verdict, and the converted
            // beginnings are then compared from the start.
            if (typed >= 0x80 || name >= 0x80)
                break;
            if (FoldAscii(typed) != FoldAscii(name))
                return false;
            // Both units are NUL here, which ends the comparison as a match, just as in
            // AgreeFolded.
            if (typed == 0)
                return true;
        }
        // The shorter text ran out with no difference, so one is a beginning of the other; an
        // empty text or name matches too.
        if (i == length)
            return true;
    }
    // With "gui" typed and a node "gu", this is 2, so both sides are cut to "gu" and agree.
    const qsizetype characters = std::min(qsizetype(typedBeginnings_.size()) - 1, CharacterCount(nodeName));
    return AgreeFolded(typedBeginnings_[std::size_t(characters)], ConvertedBeginning(nodeName, characters));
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
    // Each node is tried at most once, `start` first. With nodes A, B, C and `from` B not
    // included, the order is C, A, B, so B itself can still be found last.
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
