// Test data written the way the block's bytes are talked about:
// ␁ is 0x01, ␍ CR, ␊ LF, ␀ NUL; \xNN escapes give any other byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string Bytes(std::string_view text)
{
    static constexpr struct {
        std::string_view symbol;
        char byte;
    } kSymbols[] = {{"\u2401", '\x01'}, {"\u240D", '\r'}, {"\u240A", '\n'}, {"\u2400", '\0'}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& s : kSymbols) {
            if (text.substr(i, s.symbol.size()) == s.symbol) {
                out += s.byte;
                i += s.symbol.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// The reverse, so a failure shows the bytes readably.
inline std::string Shown(std::string_view bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
        case 0x01: out += "\u2401"; break;
        case '\r': out += "\u240D"; break;
        case '\n': out += "\u240A"; break;
        case 0: out += "\u2400"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                static const char hex[] = "0123456789ABCDEF";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    return out;
}
