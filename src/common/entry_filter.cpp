/*
 * Decides whether a path belongs to a filter, in two stages: the constructor splits the filter
 * text once into a folder or name and an optional wildcard pattern, and Matches tests each path
 * against those parts. The pattern meets just the name after the path's last slash, through
 * MatchesWildcard, which adds the ".*" rule to the plain matcher.
 */
#include "common/entry_filter.h"

#include "common/ascii_case.h"

#include <cstdint>

namespace zelq {

namespace {

// The offset after the UTF-8 character at `at`, so that '?' takes a whole character.
std::size_t NextCharacter(std::string_view text, std::size_t at)
{
    // Steps over the lead byte, then over continuation bytes (10xxxxxx): a two-byte character at 0
    // gives 2.
    ++at;
    while (at < text.size() && (static_cast<std::uint8_t>(text[at]) & 0xC0u) == 0x80u)
        ++at;
    return at;
}

// Going back to the latest star is enough, so no recursion is needed. "*ab" on "aab": the star
// first takes nothing, 'b' fails on the second 'a', the star takes one 'a', and "ab" fits.
bool MatchesPlainWildcard(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = NextCharacter(name, n);
        } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // Let the last star take one more character and try the rest again.
            p = starPattern + 1;
            starName = NextCharacter(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the name match nothing; any other leftover fails.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name)
{
    if (MatchesPlainWildcard(pattern, name))
        return true;
    return pattern.ends_with(".*") && MatchesPlainWildcard(pattern.substr(0, pattern.size() - 2), name);
}

bool MatchesEveryName(std::string_view pattern)
{
    const auto onlyStars = [](std::string_view text) {
        // Empty text is no star run, so ".*" doesn't count as taking every name.
        return !text.empty() && text.find_first_not_of('*') == std::string_view::npos;
    };
    return onlyStars(pattern) || (pattern.ends_with(".*") && onlyStars(pattern.substr(0, pattern.size() - 2)));
}

EntryFilter::EntryFilter(std::string_view text)
{
    // "gui/" names the same folder as "gui".
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    const std::size_t lastSlash = text.rfind('/');
    const std::size_t lastPartStart = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
    const std::string_view lastPart = text.substr(lastPartStart);
    // Wildcards count in the last part alone; a '*' in an earlier part stays a literal character
    // of the target.
    if (lastPart.find_first_of("*?") == std::string_view::npos) {
        target_ = text;
        return;
    }
    pattern_ = lastPart;
    target_ = text.substr(0, lastSlash == std::string_view::npos ? 0 : lastSlash);
}

bool EntryFilter::Matches(std::string_view path) const
{
    if (pattern_.empty()) {
        // The character after the target must be a slash or the end: "gui" takes "gui/a.xml" but
        // not "guide.xml". An empty filter takes nothing.
        return StartsWithIgnoringAsciiCase(path, target_) && !target_.empty()
               && (path.size() == target_.size() || path[target_.size()] == '/');
    }
    // The size test guards the index after it, and also keeps the folder's own path from matching.
    if (!target_.empty()
        && !(StartsWithIgnoringAsciiCase(path, target_) && path.size() > target_.size() && path[target_.size()] == '/'))
        return false;
    const std::size_t lastSlash = path.rfind('/');
    return MatchesWildcard(pattern_, lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1));
}

} // namespace zelq
