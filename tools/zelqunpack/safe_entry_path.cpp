#include "safe_entry_path.h"

#include "common/ascii_case.h"

#include <array>
#include <cstdint>

namespace zelq {

namespace {

// Length of the UTF-8 sequence starting at `at`, or 0 when it is malformed (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3Fu);
    }
    static constexpr std::array<std::uint32_t, 5> kSmallestOfLength{0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallestOfLength[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Reasons about single characters; multi-byte UTF-8 sequences are checked for being
// well-formed and for the C1 control range U+0080..U+009F.
std::string_view UnsafeCharacterReason(std::string_view path)
{
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t length = Utf8SequenceLength(path, at);
        if (length == 0)
            return "not valid UTF-8";
        const auto lead = static_cast<std::uint8_t>(path[at]);
        if (length == 2 && lead == 0xC2 && static_cast<std::uint8_t>(path[at + 1]) < 0xA0)
            return "control character";
        if (length == 1) {
            const char c = path[at];
            if (lead < 0x20 || lead == 0x7F)
                return "control character";
            if (c == '\\')
                return "backslash";
            if (c == ':')
                return "colon (drive prefix or stream name)";
            // Not allowed in Windows file names; '*' and '?' would also read as wildcards.
            if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
                return "character not allowed in file names";
        }
        at += length;
    }
    return {};
}

// Windows opens a device instead of a file for these names, whatever the extension and
// trailing blanks ("aux.txt", "COM1 .log").
bool IsDeviceName(std::string_view part)
{
    std::string_view base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> kPlainDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view device : kPlainDevices) {
        if (EqualsIgnoringAsciiCase(base, device))
            return true;
    }
    const std::string_view prefix = base.substr(0, 3);
    if (!EqualsIgnoringAsciiCase(prefix, "COM") && !EqualsIgnoringAsciiCase(prefix, "LPT"))
        return false;
    const std::string_view number = base.substr(3);
    // Digits 0-9 and the superscripts one, two and three, which Windows also accepts.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2"
           || number == "\xC2\xB3";
}

std::string_view UnsafePartReason(std::string_view part)
{
    if (part.empty())
        return "empty part";
    if (part == "..")
        return "parent folder part (..)";
    if (part.back() == '.' || part.back() == ' ')
        return "part ending in a dot or blank";
    if (IsDeviceName(part))
        return "device name";
    return {};
}

} // namespace

std::string_view UnsafePathReason(std::string_view path)
{
    if (path.empty())
        return "empty name";
    if (path.front() == '/')
        return "absolute path";
    if (path.starts_with("\\\\"))
        return "network or device prefix";
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':')
        return "drive prefix";
    if (const std::string_view reason = UnsafeCharacterReason(path); !reason.empty())
        return reason;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        if (const std::string_view reason = UnsafePartReason(path.substr(start, end - start)); !reason.empty())
            return reason;
        if (end == std::string_view::npos)
            return {};
        start = end + 1;
    }
}

std::string PrintablePath(std::string_view path)
{
    // A message stays readable even for a path thousands of levels deep.
    constexpr std::size_t kLongestShown = 240;
    if (path.size() > kLongestShown) {
        std::size_t cut = kLongestShown;
        while (cut > 0 && (static_cast<std::uint8_t>(path[cut]) & 0xC0u) == 0x80u)
            --cut;
        return PrintablePath(path.substr(0, cut)) + "... (" + std::to_string(path.size()) + " bytes)";
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string printable;
    printable.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            printable += "\\x";
            printable += kHex[byte >> 4];
            printable += kHex[byte & 0x0F];
        } else {
            printable += c;
        }
    }
    return printable;
}

} // namespace zelq
