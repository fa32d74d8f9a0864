#pragma once

#include <cstddef>
#include <string_view>

namespace zelq {

// Case folding of the letters A-Z only, as the unpacker's filters, the tree's searches and
// Windows' reserved names use it; every other character stays as it is. One set for narrow
// text (the unpacker's UTF-8 and the system's 8-bit bytes) and UTF-16 alike.

template <typename Char>
constexpr bool IsAsciiLetter(Char c)
{
    const auto code = static_cast<unsigned>(c);
    return code - 'A' < 26u || code - 'a' < 26u;
}

template <typename Char>
constexpr Char FoldAscii(Char c)
{
    return static_cast<unsigned>(c) - 'a' < 26u ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char>
constexpr Char LowerAscii(Char c)
{
    return static_cast<unsigned>(c) - 'A' < 26u ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return EqualsIgnoringAsciiCase<char>(a, b);
}

inline bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

inline bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace zelq
