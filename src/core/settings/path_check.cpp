/*
 * Tests each UTF-16 code unit of a path against a table of allowed codes, which the first call
 * builds and later calls share.
 */
#include "core/settings/path_check.h"

#include <bitset>

namespace zelq {

namespace {

std::bitset<256> MakeAllowedSet()
{
    std::bitset<256> allowed;
    const auto allowRange = [&allowed](int first, int last) {
        for (int c = first; c <= last; ++c)
            allowed.set(c);
    };
    allowRange(32, 33);
    allowRange(35, 41);
    allowRange(43, 59);
    allowRange(61, 61);
    allowRange(64, 123);
    allowRange(125, 126);
    allowRange(185, 185);
    return allowed;
}

} // namespace

bool HasBadPathChars(QStringView path)
{
    static const std::bitset<256> allowed = MakeAllowedSet();
    for (QChar c : path) {
        // The range test must come first: std::bitset::test throws for a position above 255.
        if (c.unicode() > 255 || !allowed.test(c.unicode()))
            return true;
    }
    return false;
}

} // namespace zelq
