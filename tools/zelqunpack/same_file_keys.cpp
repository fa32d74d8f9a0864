#include "same_file_keys.h"

#include <windows.h>

#include <string>

namespace zelq {

namespace {

// The path in UTF-16, or nothing when it is not valid UTF-8.
std::wstring Utf16FromUtf8(std::string_view text)
{
    const int length = static_cast<int>(text.size());
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), size);
    return wide;
}

} // namespace

// Upper case without a language's rules is how the file system itself compares names
// (Cyrillic letters included), so the key is the path in upper case, kept as UTF-16 bytes.
// A path that is not valid UTF-8 is its own key; the first byte keeps the two kinds apart.
std::string_view SameFileKeys::Of(std::string_view path)
{
    std::string &key = folded_.emplace_back();
    const std::wstring wide = Utf16FromUtf8(path);
    if (wide.empty()) {
        key.reserve(path.size() + 1);
        key += 'b';
        key += path;
        return key;
    }
    std::wstring upper(wide.size(), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()), upper.data(),
                    static_cast<int>(upper.size()), nullptr, nullptr, 0);
    key.reserve(upper.size() * sizeof(wchar_t) + 1);
    key += 'u';
    key.append(reinterpret_cast<const char *>(upper.data()), upper.size() * sizeof(wchar_t));
    return key;
}

} // namespace zelq
